#pragma once

// libxml2's input for local files, opening regular files only: a named pipe,
// device or socket named as a schema or an import is refused at once instead
// of waiting for a writer. Registered in place of libxml2's own xmlFileOpen;
// reading and closing stay libxml2's (xmlFileRead, xmlFileClose).
namespace zv::xsd::detail {

void* RegularFileOpen(const char* filename);

}  // namespace zv::xsd::detail
