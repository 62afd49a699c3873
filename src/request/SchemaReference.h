#pragma once
#include <string>

#include "xmldocument/XmlDocument.h"

namespace zv {

// The schema a loaded document names for itself: the DOCTYPE's system
// identifier; else the XML Schema instance schemaLocation (any prefix) with
// its first namespace cut off; else noNamespaceSchemaLocation reduced the
// same way. Empty when it names none.
std::string SchemaReference(const xml::Document& document);

// A schema-instance location value without what precedes its first blank
// (a character with a code of 32 or below, not counting the last character),
// and without the blanks that follow it. A value with no earlier blank stays whole.
std::string AfterFirstBlank(const std::string& value);

}  // namespace zv
