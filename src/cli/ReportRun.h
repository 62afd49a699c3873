#pragma once
#include <string>

#include "FormState.h"

namespace zv::cli {

// One request as without a report (the same lines, the same exit status),
// then its PDF report written to `pdfPath`. Every error is collected for the
// report's groups. A report that cannot be written is said on stderr and
// gives exit status 2.
int RunWithReport(FormState& fields, bool json, bool allErrors, const std::string& pdfPath);

}  // namespace zv::cli
