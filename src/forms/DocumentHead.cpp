#include "DocumentHead.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <libxml/xmlreader.h>

#include "files/LibxmlStart.h"
#include "files/Utf8File.h"

namespace zv::forms {

namespace {

void IgnoreError(void*, xmlErrorPtr) {}

std::string Text(const xmlChar* text) { return text == nullptr ? std::string() : reinterpret_cast<const char*>(text); }

std::string AttributeOf(xmlTextReaderPtr reader, const char* name) {
    xmlChar* value = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
    std::string text = Text(value);
    xmlFree(value);
    return text;
}

}  // namespace

std::optional<DocumentHead> ReadDocumentHead(const std::string& path, std::size_t limit) {
    std::FILE* file = files::OpenForReading(path);
    if (file == nullptr) return std::nullopt;
    std::vector<char> bytes(limit);
    const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (size == 0) return std::nullopt;

    // No network, no external DTD or entity: only the bytes read here.
    files::StartLibxml();
    const std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForMemory(bytes.data(), static_cast<int>(size), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA),
        xmlFreeTextReader);
    if (!reader) return std::nullopt;
    xmlTextReaderSetStructuredErrorHandler(reader.get(), IgnoreError, nullptr);

    std::optional<DocumentHead> head;
    // KodFormularza opens the header, which is the first thing in every
    // form; an element far into the rows is not looked for.
    int elementsLeft = 200;
    while (elementsLeft > 0 && xmlTextReaderRead(reader.get()) == 1) {
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) continue;
        --elementsLeft;
        if (!head) {
            head.emplace();
            head->namespaceUri = Text(xmlTextReaderConstNamespaceUri(reader.get()));
            continue;
        }
        if (std::strcmp(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader.get())), "KodFormularza") != 0)
            continue;
        head->kodSystemowy = AttributeOf(reader.get(), "kodSystemowy");
        head->wersjaSchemy = AttributeOf(reader.get(), "wersjaSchemy");
        break;
    }
    return head;
}

std::optional<Identification> IdentifyDocument(const std::string& path) {
    const std::optional<DocumentHead> head = ReadDocumentHead(path);
    if (!head) return std::nullopt;
    return Identify(head->namespaceUri, head->kodSystemowy, head->wersjaSchemy);
}

}  // namespace zv::forms
