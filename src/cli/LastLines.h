#pragma once
#include <optional>

#include "ConsoleView.h"
#include "FormState.h"

namespace zv::cli {

// What ends the output of one file's check: the form the document is, when
// it tells anything of one, then the fields and the result.
void ShowLastLines(ConsoleView& view, const FormState& fields, std::optional<bool> result);

}  // namespace zv::cli
