/*
 * Walks the bytes with a libxml2 streaming reader and answers at the first element, so the rest of
 * the document is not walked.
 */
#include "XsdRoot.h"

#include <memory>

#include <libxml/xmlreader.h>

#include "files/LibxmlStart.h"

namespace zv::schemastore::detail {

namespace {
void SilentStructured(void*, xmlErrorPtr) {}
}  // namespace

bool IsXsdSchema(const std::string& bytes) {
    // The reader takes its length as an int, so a larger size must be turned away before the cast
    // below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    files::StartLibxml();
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeTextReader);
    if (!reader) return false;
    xmlTextReaderSetErrorHandler(reader.get(), nullptr, nullptr);
    xmlTextReaderSetStructuredErrorHandler(reader.get(), &SilentStructured, nullptr);
    // Comments and processing instructions before the root are skipped; end of input (0) or a
    // parse error (-1) ends the loop as false.
    while (xmlTextReaderRead(reader.get()) == 1) {
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) continue;
        const xmlChar* name = xmlTextReaderConstLocalName(reader.get());
        const xmlChar* uri = xmlTextReaderConstNamespaceUri(reader.get());
        // The prefix plays no part: xs:schema and xsd:schema both match, while a schema element
        // without a namespace fails.
        return name != nullptr && uri != nullptr && xmlStrEqual(name, BAD_CAST "schema") &&
               xmlStrEqual(uri, BAD_CAST "http://www.w3.org/2001/XMLSchema");
    }
    return false;
}

}  // namespace zv::schemastore::detail
