#pragma once
#include <string>

#include "runcontrol/ErrorList.h"

namespace zv {

// The details of a message box that reports a document's errors: a count,
// then one line per kept error (at most ErrorList::kKept) with its line,
// column and reason, then how many more were found. Empty for no errors.
std::string ErrorListText(const ErrorList& errors);

}  // namespace zv
