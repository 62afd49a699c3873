#include "DocumentHead.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "files/Utf8File.h"
#include "platform/LibxmlAttributeLimit.h"
#include "platform/LibxmlEncodings.h"

namespace zv::forms {

namespace {

const char* Text(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

void IgnoreError(void*, xmlErrorPtr) {}

// What one reading collects; reached from libxml2's callbacks through the
// parser's _private.
struct HeadReading {
    xmlParserCtxtPtr parser = nullptr;
    std::optional<DocumentHead> head;
    // KodFormularza opens the header, which is the first thing in every
    // form; an element far into the rows is not looked for.
    int elementsLeft = 200;
    platform::AttributeLimit* limit = nullptr;
};

// The value of the attribute written without a prefix as `name`, or
// defaulted under it; empty when absent.
std::string AttributeOf(xmlParserCtxtPtr parser, int count, const xmlChar** attributes, const char* name) {
    for (int i = 0; i < count; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        if (attribute[1] != nullptr || std::strcmp(Text(attribute[0]), name) != 0) continue;
        const auto length = static_cast<int>(attribute[4] - attribute[3]);
        // The parser hands over entity references as written.
        if (std::memchr(attribute[3], '&', static_cast<std::size_t>(length)) != nullptr) {
            if (xmlChar* expanded = xmlStringLenDecodeEntities(parser, attribute[3], length, XML_SUBSTITUTE_REF, 0, 0, 0)) {
                std::string text = Text(expanded);
                xmlFree(expanded);
                return text;
            }
        }
        return std::string(Text(attribute[3]), static_cast<std::size_t>(length));
    }
    return "";
}

void OnStartElement(void* context, const xmlChar* localName, const xmlChar*, const xmlChar* uri, int, const xmlChar**,
                    int attributeCount, int, const xmlChar** attributes) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto* reading = static_cast<HeadReading*>(parser->_private);
    // Elements of entity text come from a parser of their own: not the document's.
    if (reading == nullptr || reading->parser != parser) return;
    --reading->elementsLeft;
    if (!reading->head) {
        reading->head.emplace();
        if (uri != nullptr) reading->head->namespaceUri = Text(uri);
    } else if (std::strcmp(Text(localName), "KodFormularza") == 0) {
        reading->head->kodSystemowy = AttributeOf(parser, attributeCount, attributes, "kodSystemowy");
        reading->head->wersjaSchemy = AttributeOf(parser, attributeCount, attributes, "wersjaSchemy");
        reading->elementsLeft = 0;
    }
    if (reading->elementsLeft <= 0) xmlStopParser(parser);
}

// Too many defaults for one element end the reading, as they end the load.
void OnAttributeDecl(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                     const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    xmlSAX2AttributeDecl(context, element, name, type, def, defaultValue, tree);
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto* reading = static_cast<HeadReading*>(parser->_private);
    if (reading != nullptr && reading->limit != nullptr && reading->limit->RefusesDeclaration(element, def, defaultValue))
        xmlStopParser(parser);
}

struct ContextFree {
    void operator()(xmlParserCtxt* context) const {
        if (context->myDoc != nullptr) xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
        xmlFreeParserCtxt(context);
    }
};

}  // namespace

std::optional<DocumentHead> ReadDocumentHead(const std::string& path, std::size_t limit) {
    std::FILE* file = files::OpenForReading(path);
    if (file == nullptr) return std::nullopt;
    std::vector<char> bytes(limit);
    const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (size == 0) return std::nullopt;

    platform::InitLibxml2();
    // libxml2's SAX2 handlers keep the DTD (entities must be known), and
    // nothing of the content is kept but what the start tags say.
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    xmlSAXVersion(&handler, 2);
    handler.startElementNs = OnStartElement;
    handler.attributeDecl = OnAttributeDecl;
    handler.endElementNs = nullptr;
    handler.characters = nullptr;
    handler.ignorableWhitespace = nullptr;
    handler.cdataBlock = nullptr;
    handler.comment = nullptr;
    handler.processingInstruction = nullptr;
    handler.warning = nullptr;
    handler.error = nullptr;
    handler.fatalError = nullptr;
    handler.serror = IgnoreError;
    // The first bytes decide the encoding (byte order mark or "<?xm").
    const int head = size < 4 ? static_cast<int>(size) : 4;
    const std::unique_ptr<xmlParserCtxt, ContextFree> parser(
        xmlCreatePushParserCtxt(&handler, nullptr, bytes.data(), head, nullptr));
    if (!parser) return std::nullopt;
    HeadReading reading;
    reading.parser = parser.get();
    parser->_private = &reading;
    // No network, no external DTD or entity: only the bytes read here.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
    // A head of one start tag with thousands of attributes is refused as the
    // document is, before libxml2 compares them; what was read stays.
    platform::AttributeLimit attributeLimit(parser.get());
    reading.limit = &attributeLimit;
    platform::AttributeLimit::Watch watch(attributeLimit);
    xmlParseChunk(parser.get(), bytes.data() + head, static_cast<int>(size) - head, 1);
    return reading.head;
}

std::optional<Identification> IdentifyDocument(const std::string& path) {
    const std::optional<DocumentHead> head = ReadDocumentHead(path);
    if (!head) return std::nullopt;
    return Identify(head->namespaceUri, head->kodSystemowy, head->wersjaSchemy);
}

}  // namespace zv::forms
