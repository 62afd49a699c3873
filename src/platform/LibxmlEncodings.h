#pragma once
#include <vector>

#include "platform/CodePages.h"

// libxml2's process-wide start, and the encodings it cannot read by itself.
namespace zv::platform {

// Starts libxml2 (xmlInitParser) once for the process and, where libxml2 has
// no iconv (the Windows build), makes it read what libxml2 with iconv reads
// on Linux: the single-byte code pages of KnownCodePages() under all their
// names, windows-1250 and CP852 among them, decoded through the system's own
// tables and refusing the bytes iconv refuses; ISO-8859-x stay libxml2's own
// tables, under iconv's names too, with a writer that keeps within libxml2's
// buffer. Every reader of documents calls it before its first document.
void InitLibxml2();

// Makes libxml2 read the single-byte encoding named `names` (the first is the
// handler's name, the others its aliases; letter case ignored) through
// `table`, refusing a byte that stands for no character as iconv does. To be
// called before any document in that encoding is read; false when libxml2
// takes no more encodings or the names are taken.
bool AddLibxmlEncoding(const std::vector<const char*>& names, const ByteTable& table);

}  // namespace zv::platform
