#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace zv {

using FormatArg = std::variant<std::string, std::int64_t>;

// Fills a message template: "%s" takes a text, "%d" a signed decimal
// integer, "%%" is a percent sign. A "%s" given an integer prints it in
// decimal; a "%d" given a text prints the text. Missing values print nothing.
std::string Format(const std::string& pattern, const std::vector<FormatArg>& args);

}  // namespace zv
