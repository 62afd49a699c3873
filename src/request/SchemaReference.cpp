/*
 * Picks the schema a loaded document names by asking its sources in a fixed order and stopping at
 * the first that gives text.
 */
#include "SchemaReference.h"

namespace zv {

namespace {
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

std::string AfterFirstBlank(const std::string& value) {
    // Bytes of a multi-byte UTF-8 character are above 32, so bytes will do.
    std::size_t i = 0;
    while (i + 1 < value.size() && !IsBlank(value[i])) ++i;
    if (i + 1 >= value.size()) return value;
    while (i < value.size() && IsBlank(value[i])) ++i;
    return value.substr(i);
}

std::string SchemaReference(const xml::Document& document) {
    if (document.DocumentElement() == nullptr) return "";
    if (!document.DoctypeSystemId().empty()) return document.DoctypeSystemId();
    if (const auto& location = document.XsiSchemaLocation()) {
        std::string reference = AfterFirstBlank(*location);
        // A location such as "urn:a" followed by two blanks is cut down to nothing, and the next
        // source is then tried.
        if (!reference.empty()) return reference;
    }
    if (const auto& location = document.XsiNoNamespaceSchemaLocation()) return AfterFirstBlank(*location);
    return "";
}

}  // namespace zv
