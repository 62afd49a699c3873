#pragma once
#include <string>

#include "FormState.h"

namespace zv::batch {

// The name of the form a checked document is, as a summary and a report show
// it; until the form is recognised by name, its namespace stands for it.
std::string FormName(const FormState& fields);

}  // namespace zv::batch
