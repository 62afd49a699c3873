#pragma once
#include <string>

namespace zv::schemastore::detail {

// Whether the bytes are an XSD schema document: their first element is
// {http://www.w3.org/2001/XMLSchema}schema. Nothing outside them is read.
bool IsXsdSchema(const std::string& bytes);

}  // namespace zv::schemastore::detail
