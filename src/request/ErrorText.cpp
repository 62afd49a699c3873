#include "ErrorText.h"

#include "FormView.h"

namespace zv {

std::string WithFullStop(const std::string& text) {
    if (text.empty()) return text;
    // Compared as unsigned: the last byte of a multi-byte UTF-8 character is
    // above "." just as the character itself is.
    if (static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) return text + ".";
    return text;
}

void ShowUnhandledError(FormView& view, const std::exception& error) {
    view.ShowDefaultError(WithFullStop(error.what()));
}

}  // namespace zv
