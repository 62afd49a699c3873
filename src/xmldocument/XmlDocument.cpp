#include "XmlDocument.h"

namespace zv::xml {

// Placeholder until the streaming reader lands.
std::optional<std::string> Element::Attribute(std::string_view) const { return std::nullopt; }
void Document::LoadFromFile(const std::string&) { throw XmlLoadError("not available in this build"); }
const Element* Document::DocumentElement() const { return nullptr; }
const std::string& Document::DoctypeSystemId() const { static const std::string empty; return empty; }
const std::optional<std::string>& Document::XsiSchemaLocation() const { static const std::optional<std::string> none; return none; }
const std::optional<std::string>& Document::XsiNoNamespaceSchemaLocation() const { static const std::optional<std::string> none; return none; }
void Document::Release() { loaded_.reset(); }

}  // namespace zv::xml
