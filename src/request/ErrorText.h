#pragma once
#include <exception>
#include <string>

namespace zv {

class FormView;

// The default error display's rule: a full stop is appended when the last
// character's code is above that of "." (so ".", "!", ",", a blank or a line
// break at the end get none). An empty text stays empty.
std::string WithFullStop(const std::string& text);

// Shows an error that no handler caught, the way the application would.
void ShowUnhandledError(FormView& view, const std::exception& error);

}  // namespace zv
