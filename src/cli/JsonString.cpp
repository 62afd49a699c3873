/*
 * Builds a quoted JSON literal: the text is first made valid UTF-8, then escaped byte by byte.
 */
#include "JsonString.h"

#include <cstdio>
#include <limits>

#include "xmldocument/SourceLine.h"

namespace zv::cli {

std::string JsonString(const std::string& text) {
    // The largest possible limit means that the text is not cut short.
    const std::string valid = xml::Utf8Prefix(text, std::numeric_limits<std::size_t>::max());
    std::string out = "\"";
    for (char c : valid) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                // Without the cast, bytes of multi-byte characters could be negative where char is
                // signed and would be taken for control characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

}  // namespace zv::cli
