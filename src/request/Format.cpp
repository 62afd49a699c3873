/*
 * Builds message text in one left-to-right pass over the pattern, taking the values in order as
 * placeholders come up.
 */
#include "Format.h"

namespace zv {

namespace {
std::string ToText(const FormatArg& arg) {
    if (const auto* text = std::get_if<std::string>(&arg)) return *text;
    return std::to_string(std::get<std::int64_t>(arg));
}
}  // namespace

std::string Format(const std::string& pattern, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(pattern.size() + 64);
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            const char spec = pattern[i + 1];
            if (spec == 's' || spec == 'd') {
                if (next < args.size()) out += ToText(args[next]);
                ++next;
                ++i;
                continue;
            }
            if (spec == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        // A '%' before some other character, or at the very end, lands here as plain text: "%5d"
        // comes out unchanged and uses no value.
        out += c;
    }
    return out;
}

}  // namespace zv
