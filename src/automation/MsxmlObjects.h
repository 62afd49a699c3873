#pragma once
#include "Registry.h"

namespace zv::automation {

// Program identifiers of the objects this build offers.
inline const char* const SchemaCacheProgramId = "MSXML2.XMLSchemaCache.6.0";
inline const char* const DOMDocumentProgramId = "MSXML2.DOMDocument.6.0";

// Registers the schema cache and the DOM document of the XSD validator
// services under their program identifiers.
//
// Schema cache: "validateOnLoad" (Boolean), "add"(namespace, location),
// "length" (read-only).
// Document: "async", "validateOnParse", "resolveExternals" (Booleans),
// "schemas" (a schema cache object, or empty for none), "load"(path) giving a
// Boolean, "parseError" giving an object with "errorCode", "reason", "line",
// "linepos", "filepos", "srcText" and "url" of the last load.
void RegisterMsxmlObjects(Registry& registry);

}  // namespace zv::automation
