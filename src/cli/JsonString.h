#pragma once
#include <string>

namespace zv::cli {

// A JSON string literal for a UTF-8 text; malformed bytes become U+FFFD.
std::string JsonString(const std::string& text);

}  // namespace zv::cli
