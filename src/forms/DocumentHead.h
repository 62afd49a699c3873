#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "FormIdentification.h"

namespace zv::forms {

// What the first part of an XML document tells of its form: the document
// element's namespace and the kodSystemowy and wersjaSchemy attributes of
// the first KodFormularza element (empty when it has none there).
struct DocumentHead {
    std::string namespaceUri;
    std::string kodSystemowy;
    std::string wersjaSchemy;
};

// Reads at most `limit` bytes from the start of the file named by the
// UTF-8 path `path` (any encoding the document declares; malformation past
// what was needed does not matter). nullopt when the file cannot be read or
// no document element starts within them.
std::optional<DocumentHead> ReadDocumentHead(const std::string& path, std::size_t limit = 256 * 1024);

// ReadDocumentHead, then Identify.
std::optional<Identification> IdentifyDocument(const std::string& path);

}  // namespace zv::forms
