#pragma once
#include <string>

namespace zv {

// Byte offset of the first ".xsd" in the text, compared case-insensitively
// (ASCII), or npos.
std::size_t FindXsd(const std::string& text);

}  // namespace zv
