#pragma once
#include <string>

#include "FormState.h"

namespace zv::batch {

// The name of the form a checked document is, as a summary and a report show
// it: the known form its head names, else its namespace.
std::string FormName(const FormState& fields);

}  // namespace zv::batch
