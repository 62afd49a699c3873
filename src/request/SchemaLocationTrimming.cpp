#include "SchemaLocationTrimming.h"

#include <vector>

#include "SchemaPathText.h"

namespace zv {

bool IsPathCharacter(char32_t c) {
    return (c >= 46 && c <= 58) || (c >= 65 && c <= 90) || c == 92 || (c >= 97 && c <= 122);
}

std::string TrimSchemaLocation(const std::string& value) {
    std::string text = value;
    const std::size_t xsd = FindXsd(text);
    if (xsd != std::string::npos) text.erase(xsd + 4);

    // Where each character starts: every byte of a multi-byte UTF-8 character
    // is above 122, so only its lead byte needs to be told apart.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);

    for (std::size_t i = starts.size() >= 4 ? starts.size() - 4 : 0; i-- > 0;) {
        const auto lead = static_cast<unsigned char>(text[starts[i]]);
        if (lead < 0x80 && IsPathCharacter(lead)) continue;
        return text.substr(i + 1 < starts.size() ? starts[i + 1] : text.size());
    }
    return text;
}

}  // namespace zv
