/*
 * Finds the schema file ending by trying each byte offset in turn; text shorter than four bytes
 * gives npos.
 */
#include "SchemaPathText.h"

#include <cctype>

namespace zv {

std::size_t FindXsd(const std::string& text) {
    static const char Suffix[] = ".xsd";
    for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < 4 && std::tolower(static_cast<unsigned char>(text[i + k])) == Suffix[k]) ++k;
        if (k == 4) return i;
    }
    return std::string::npos;
}

}  // namespace zv
