#include "XmlDocument.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "EntityExpansion.h"
#include "EntityLoop.h"
#include "LibxmlErrorRoute.h"
#include "ElementPath.h"
#include "SourceLine.h"
#include "files/Utf8File.h"
#include "messages/Reasons.h"
#include "platform/LibxmlAttributeLimit.h"
#include "platform/LibxmlEncodings.h"
#include "runcontrol/DocumentEvents.h"
#include "runcontrol/RunControl.h"

namespace zv::xml {

namespace {

constexpr const char* XsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::size_t ChunkSize = 256 * 1024;
constexpr std::size_t SourceLineChars = 40;
// A failure past this column of its line is shown by the text around it.
constexpr long long LongLineColumn = 200;
// Entity text that references in content and attribute values may make the parser go through, in
// all: a fixed allowance plus a multiple of what has been read. libxml2 stops
// exponential expansion itself but, in SAX mode, parses an entity's text again
// at every reference, so a small file repeating one big entity would keep it
// busy for hours.
constexpr long long ExpansionAllowance = 64LL * 1024 * 1024;
constexpr long long ExpansionPerByteRead = 16;
// The deepest element nesting accepted (libxml2's limit for huge documents).
constexpr unsigned MaxDepth = 2048;
constexpr const char* DepthReason = "Zagnieżdżenie elementów przekracza dopuszczalne 2048 poziomów.";

const char* Text(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

struct ParseError {
    std::string reason;
    long line = 0;
    long long offset = -1;     // the byte of the file where the parser stood
    bool fromDecoder = false;  // the bytes could not be decoded; the parser never saw them
    std::string encoding;      // the decoder the parser used; empty for UTF-8
    std::string path;          // the elements open at the failure, if any
};

// What one load collects; reached from libxml2's callbacks through the
// parser context's _private.
struct Reader {
    xmlParserCtxtPtr context = nullptr;
    Document::Loaded kept;
    bool rootSeen = false;
    long long expanded = 0;           // bytes of entity text referenced in content and attribute values
    EntityExpansion expansion;
    long long bytesRead = 0;
    bool empty = true;                // no byte read so far
    bool startsWithText = false;      // the first byte after blanks is text, not '<' (no XML at all)
    bool terminating = false;         // the parser is told the input has ended
    std::optional<ParseError> error;  // the first error; later ones follow from it
    ElementPath open;                 // the elements open where the parser stands
    DocumentEvents* rules = nullptr;  // told of every event, when this load feeds the checks beyond the schema
    platform::AttributeLimit* limit = nullptr;  // the bound on the parser's start tags
};

// The reason for the parser's memory error when it is the bound on a start
// tag; empty otherwise.
std::string OverflowReason(const Reader& reader) {
    if (reader.limit == nullptr || !reader.limit->Overflow()) return "";
    return platform::ReasonFor(*reader.limit->Overflow());
}

std::string EncoderName(xmlParserCtxtPtr context) {
    if (context == nullptr || context->input == nullptr || context->input->buf == nullptr) return "";
    const xmlCharEncodingHandler* encoder = context->input->buf->encoder;
    return encoder != nullptr && encoder->name != nullptr ? encoder->name : "";
}

// The byte of the file where the parser stands; -1 when it cannot tell.
long long FileOffset(xmlParserCtxtPtr context) {
    if (context == nullptr || context->input == nullptr || context->input->buf == nullptr) return -1;
    return xmlByteConsumed(context);
}

std::string WithoutTrailingBlanks(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    return text;
}

// Reported at error level by libxml2, yet no well-formedness error: an entity
// that the unread external subset may declare, a namespace name that is not
// a plain ASCII URI (such as one with Polish letters), and the like.
bool IsOnlyAWarning(int code) {
    switch (code) {
        case XML_WAR_UNDECLARED_ENTITY:
        case XML_WAR_CATALOG_PI:
        case XML_WAR_UNKNOWN_VERSION:
        case XML_WAR_LANG_VALUE:
        case XML_WAR_NS_URI:
        case XML_WAR_NS_URI_RELATIVE:
        case XML_WAR_SPACE_VALUE:
        case XML_WAR_NS_COLUMN:
        case XML_WAR_ENTITY_REDEFINED:
            return true;
        default:
            return false;
    }
}

void Record(Reader& reader, const xmlError* error) {
    if (error == nullptr || error->level < XML_ERR_ERROR || reader.error) return;
    if (IsOnlyAWarning(error->code)) return;
    xmlParserCtxtPtr document = reader.context;
    ParseError recorded;
    messages::EngineError engine;
    engine.domain = error->domain;
    engine.code = error->code;
    engine.str1 = error->str1 != nullptr ? error->str1 : "";
    engine.str2 = error->str2 != nullptr ? error->str2 : "";
    engine.str3 = error->str3 != nullptr ? error->str3 : "";
    engine.int1 = error->int1;
    engine.message = WithoutTrailingBlanks(error->message);
    // libxml2's push parser calls a file that starts with plain text "empty";
    // its own reading of a whole file says what it is.
    if (error->code == XML_ERR_DOCUMENT_EMPTY && reader.startsWithText) engine.message = "Start tag expected, '<' not found";
    if (error->code == XML_ERR_ENTITY_LOOP) {
        const bool loop = DeclaredEntitiesLoop(reader.context != nullptr ? reader.context->myDoc : nullptr);
        engine = messages::EngineError{};
        engine.message = loop ? EntityLoopReason() : EntityBlowUpReason();
    }
    recorded.reason = messages::ReasonFor(engine);
    if (error->code == XML_ERR_NO_MEMORY) {
        if (std::string reason = OverflowReason(reader); !reason.empty()) recorded.reason = std::move(reason);
    }
    recorded.line = error->line;
    recorded.fromDecoder = error->domain == XML_FROM_I18N || error->code == XML_IO_ENCODER;
    // Errors inside entity text count lines from the entity's start; the
    // user needs the line of the document where the reference stands.
    const bool elsewhere = error->ctxt != nullptr && error->ctxt != document;
    // Taken now: the parser drops its input buffer when it halts.
    recorded.encoding = EncoderName(document);
    if (!recorded.fromDecoder) recorded.offset = FileOffset(document);
    recorded.path = reader.open.Path();
    if ((recorded.line <= 0 || elsewhere) && document != nullptr && document->input != nullptr)
        recorded.line = document->input->line;
    // At the end of input the push parser says "Extra content at the end of
    // the document" for any unfinished document; say what is really wrong.
    if (reader.terminating && error->code == XML_ERR_DOCUMENT_END && document != nullptr &&
        document->instate != XML_PARSER_EPILOG) {
        engine = messages::EngineError{};
        engine.domain = XML_FROM_PARSER;
        if (reader.empty) {
            engine.code = XML_ERR_DOCUMENT_EMPTY;
            engine.message = "Document is empty";
        } else if (reader.rootSeen && document->name != nullptr) {
            engine.code = XML_ERR_TAG_NOT_FINISHED;
            engine.str1 = Text(document->name);
            engine.message = "Premature end of data in tag " + engine.str1;
        } else {
            engine.code = XML_ERR_TAG_NOT_FINISHED;
            engine.message = "Premature end of data";
        }
        recorded.reason = messages::ReasonFor(engine);
    }
    reader.error = std::move(recorded);
}

Reader* ReaderOf(void* context) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto* reader = static_cast<Reader*>(parser->_private);
    // Entity content is parsed in contexts of its own; only the document's counts.
    if (reader == nullptr || reader->context != parser) return nullptr;
    return reader;
}

void OnParserError(void* context, xmlErrorPtr error) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    if (parser == nullptr || parser->_private == nullptr) return;
    Record(*static_cast<Reader*>(parser->_private), error);
}

// Errors libxml2 raises without a parser context (encoding conversion, I/O)
// would otherwise go to stderr.
void OnGlobalError(void* context, xmlErrorPtr error) {
    if (context != nullptr) Record(*static_cast<Reader*>(context), error);
}

std::string AttributeValue(xmlParserCtxtPtr parser, const xmlChar* value, const xmlChar* end) {
    const auto length = static_cast<int>(end - value);
    // Without entity replacement the parser hands over references as written
    // ("&#38;" for "&amp;"); expand them the way a DOM would.
    if (std::memchr(value, '&', static_cast<std::size_t>(length)) != nullptr) {
        xmlChar* expanded = xmlStringLenDecodeEntities(parser, value, length, XML_SUBSTITUTE_REF, 0, 0, 0);
        if (expanded != nullptr) {
            std::string text = Text(expanded);
            xmlFree(expanded);
            return text;
        }
    }
    return std::string(Text(value), static_cast<std::size_t>(length));
}

// Ends the load with one of the reader's own limits: `reason` at `line`,
// where the document's parser stands in the file. `parser` is the one
// running (the document's, or one for entity text), stopped with it.
void StopAtLimit(Reader& reader, xmlParserCtxtPtr parser, std::string reason, long line) {
    ParseError error;
    error.reason = std::move(reason);
    error.line = line;
    error.encoding = EncoderName(reader.context);
    error.offset = FileOffset(reader.context);
    reader.error = std::move(error);
    xmlStopParser(parser);
    if (parser != reader.context) xmlStopParser(reader.context);
}

long LineOf(xmlParserCtxtPtr parser) { return parser->input != nullptr ? parser->input->line : 0; }

void OnStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                    const xmlChar** attributes) {
    Reader* reader = ReaderOf(context);
    if (reader == nullptr) return;
    reader->open.Start(localName, prefix);
    if (reader->rules != nullptr)
        reader->rules->StartElement(Text(localName), Text(prefix), Text(uri), attributeCount,
                                    reinterpret_cast<const char* const*>(attributes), reader->context->input->line,
                                    reader->context->input->col);
    if (reader->rootSeen) {
        // The parser pushes the element's name after this call.
        if (static_cast<unsigned>(reader->context->nameNr) + 1 > MaxDepth && !reader->error) {
            StopAtLimit(*reader, reader->context, DepthReason, LineOf(reader->context));
        }
        return;
    }
    reader->rootSeen = true;

    Element root;
    root.localName = Text(localName);
    if (uri != nullptr) root.namespaceURI = Text(uri);
    for (int i = 0; i < namespaceCount; ++i) {
        const xmlChar* declared = namespaces[2 * i];
        const xmlChar* boundTo = namespaces[2 * i + 1];
        root.attributes.emplace_back(declared != nullptr ? std::string("xmlns:") + Text(declared) : "xmlns",
                                     boundTo != nullptr ? Text(boundTo) : "");
    }
    // Attributes defaulted from a DTD were not written; they come last.
    for (int i = 0; i < attributeCount - defaultedCount; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        std::string name = Text(attribute[0]);
        if (attribute[1] != nullptr) name = std::string(Text(attribute[1])) + ":" + name;
        std::string value = AttributeValue(reader->context, attribute[3], attribute[4]);
        if (attribute[2] != nullptr && std::strcmp(Text(attribute[2]), XsiNamespace) == 0) {
            if (std::strcmp(Text(attribute[0]), "schemaLocation") == 0)
                reader->kept.xsiSchemaLocation = value;
            else if (std::strcmp(Text(attribute[0]), "noNamespaceSchemaLocation") == 0)
                reader->kept.xsiNoNamespaceSchemaLocation = value;
        }
        root.attributes.emplace_back(std::move(name), std::move(value));
    }
    reader->kept.root = std::move(root);
}

void OnEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    if (Reader* reader = ReaderOf(context)) reader->open.End();
}

void OnInternalSubset(void* context, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId) {
    if (Reader* reader = ReaderOf(context); reader != nullptr && systemId != nullptr)
        reader->kept.doctypeSystemId = Text(systemId);
    // Keep libxml2's own bookkeeping: entity declarations are stored on the DTD.
    xmlSAX2InternalSubset(context, name, externalId, systemId);
}

// Every entity reference outside the DTD passes here: in content and in
// attribute values, and inside the text of entities referenced there. A
// reference the document itself makes counts the whole text it stands for
// (those inside entity text are part of that).
xmlEntityPtr OnGetEntity(void* context, const xmlChar* name) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    xmlEntityPtr entity = xmlSAX2GetEntity(context, name);
    auto* reader = static_cast<Reader*>(parser->_private);
    if (entity == nullptr || reader == nullptr || reader->error || parser->inSubset != 0) return entity;
    // Entity text is parsed where the bound on start tags does not reach.
    if (reader->limit != nullptr && reader->limit->RefusesEntity(parser, *entity)) {
        StopAtLimit(*reader, parser, OverflowReason(*reader), reader->limit->Overflow()->line);
        return entity;
    }
    if (entity->etype != XML_INTERNAL_GENERAL_ENTITY) return entity;
    // Entity text is read in a parser context of its own, or one level deeper.
    if (parser != reader->context || parser->depth != 0) return entity;
    reader->expanded += reader->expansion.Of(parser->myDoc, *entity);
    if (reader->expanded <= ExpansionAllowance + ExpansionPerByteRead * reader->bytesRead) return entity;
    StopAtLimit(*reader, parser, EntityBlowUpReason(), LineOf(reader->context));
    return entity;
}

xmlParserInputPtr RefuseExternalEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }

// The DTD's attribute declarations, kept by libxml2 as usual; too many
// defaults for one element stop the load.
void OnAttributeDecl(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                     const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    xmlSAX2AttributeDecl(context, element, name, type, def, defaultValue, tree);
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto* reader = static_cast<Reader*>(parser->_private);
    if (reader == nullptr || reader->error || reader->limit == nullptr) return;
    if (!reader->limit->RefusesDeclaration(element, def, defaultValue)) return;
    StopAtLimit(*reader, reader->context, OverflowReason(*reader), reader->limit->Overflow()->line);
}

// The rest of the events, only for the checks beyond the schema.
void TellEnd(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    OnEndElement(context, localName, prefix, uri);
    if (Reader* reader = ReaderOf(context)) reader->rules->EndElement();
}

void TellText(void* context, const xmlChar* text, int length) {
    if (Reader* reader = ReaderOf(context)) reader->rules->Text(Text(text), static_cast<std::size_t>(length));
}

void TellInstruction(void* context, const xmlChar* target, const xmlChar*) {
    if (Reader* reader = ReaderOf(context))
        reader->rules->ProcessingInstruction(Text(target), reader->context->input->line, reader->context->input->col);
}

// libxml2's SAX2 handlers for the prolog and the DTD (entities must be known
// to check references), and nothing that builds a tree or keeps text.
xmlSAXHandler MakeHandler() {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    xmlSAXVersion(&handler, 2);
    handler.startElementNs = OnStartElement;
    handler.endElementNs = OnEndElement;
    handler.startElement = nullptr;
    handler.endElement = nullptr;
    handler.characters = nullptr;
    handler.ignorableWhitespace = nullptr;
    handler.cdataBlock = nullptr;
    handler.comment = nullptr;
    handler.processingInstruction = nullptr;
    handler.getEntity = OnGetEntity;
    handler.attributeDecl = OnAttributeDecl;
    handler.internalSubset = OnInternalSubset;
    handler.externalSubset = nullptr;
    handler.resolveEntity = RefuseExternalEntity;
    handler.warning = nullptr;
    handler.error = nullptr;
    handler.fatalError = nullptr;
    handler.serror = OnParserError;
    return handler;
}

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

struct ContextFree {
    void operator()(xmlParserCtxt* context) const {
        if (context->myDoc != nullptr) xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
        xmlFreeParserCtxt(context);
    }
};
using Context = std::unique_ptr<xmlParserCtxt, ContextFree>;

[[noreturn]] void ThrowLoadError(const std::string& reason, long line, const std::string& sourceText,
                                bool notWellFormed) {
    throw XmlLoadError(reason + "\r\nLine: " + std::to_string(line) + "\r\n" + sourceText, notWellFormed);
}

// What follows "Line: N": the start of the line; for a place far into a
// long line (a whole JPK written on one line) the start says nothing of the
// failure, so the text around the place, then its column, its byte in the
// file and the elements open there.
std::string PlaceText(const SourceLine& at, const SourcePlace& place, const std::string& path) {
    if (at.column <= LongLineColumn || place.offset < 0) return at.text;
    std::string text = at.around + "\r\nLinePos: " + std::to_string(at.column) +
                       ", FilePos: " + std::to_string(place.offset);
    if (!path.empty()) text += "\r\nElement: " + path;
    return text;
}

[[noreturn]] void ThrowIoError(const std::string& fileName, int error) {
    if (error == files::kNotARegularFile) ThrowLoadError(files::NotARegularFileText(fileName), 0, "", false);
    ThrowLoadError("Nie można wczytać \"" + fileName + "\": " + files::OpenFailureReason(error), 0, "", false);
}

// One load of a file: the file, the parser and what the reader keeps. It
// never moves once made (the parser points at its reader), and may be
// finished on another thread than the one that began it.
class Load {
public:
    Load(const std::string& fileName, RunControl* control) : fileName_(fileName), control_(control) {}
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

    Reader& reader() { return reader_; }

    // Opens the file and gives the parser its first chunk.
    void Begin() {
        errno = 0;
        file_.reset(files::OpenForReading(fileName_));
        if (!file_) ThrowIoError(fileName_, errno != 0 ? errno : ENOENT);
        // The request running on this thread follows the progress and may
        // stop the load between two reads.
        if (control_ != nullptr) {
            std::error_code ignored;
            const std::uintmax_t size = std::filesystem::file_size(files::PathFromUtf8(fileName_), ignored);
            control_->StartPass(size == static_cast<std::uintmax_t>(-1) ? 0 : static_cast<std::uint64_t>(size));
        }
        std::size_t n = ReadChunk();
        reader_.empty = n == 0;
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(chunk_[i]);
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
            // A byte order mark or a UTF-16 zero byte is left to the parser.
            reader_.startsWithText = c != '<' && c > ' ' && c < 0x7F;
            break;
        }
        // The first bytes decide the encoding (byte order mark or "<?xm").
        const std::size_t head = n < 4 ? n : 4;
        handler_ = MakeHandler();
        // The request may want this reading to feed the checks beyond the schema.
        if (control_ != nullptr) reader_.rules = control_->TakeDocumentEvents();
        if (reader_.rules != nullptr) {
            std::error_code unknown;
            const std::uintmax_t size = std::filesystem::file_size(files::PathFromUtf8(fileName_), unknown);
            reader_.rules->Begin(reinterpret_cast<const unsigned char*>(chunk_.data()), n,
                                 unknown ? 0 : static_cast<std::uint64_t>(size));
            handler_.endElementNs = TellEnd;
            handler_.characters = TellText;
            handler_.ignorableWhitespace = TellText;
            handler_.cdataBlock = TellText;
            handler_.processingInstruction = TellInstruction;
        }
        context_.reset(xmlCreatePushParserCtxt(&handler_, nullptr, head > 0 ? chunk_.data() : nullptr,
                                               static_cast<int>(head), fileName_.c_str()));
        if (!context_) throw XmlLoadError("out of memory");
        reader_.context = context_.get();
        context_->_private = &reader_;
        limit_.emplace(context_.get());
        reader_.limit = &*limit_;
        // No network for anything; external entities and the external subset
        // stay unloaded because neither entity substitution nor DTD loading is
        // asked for.
        // No size limit on a text, value or name (an attachment of many
        // megabytes in base64 is a real document): nesting and entity text
        // are bounded by this reader itself.
        xmlCtxtUseOptions(context_.get(), XML_PARSE_NONET | XML_PARSE_HUGE);
        if (n > head) Parse(chunk_.data() + head, n - head);
    }

    // Feeds the file on, chunk by chunk, until an error or its end; with
    // `untilRoot`, stops as soon as the document element's start tag has been
    // read.
    void Feed(bool untilRoot) {
        while (status_ == 0 && !reader_.error && !atEnd_) {
            if (untilRoot && reader_.rootSeen) return;
            const std::size_t n = ReadChunk();
            if (n == 0) {
                atEnd_ = true;
                HandOnHeld();
                break;
            }
            Parse(chunk_.data(), n);
        }
    }

    // True when Feed stopped at the document element with more of the file
    // to read. A file read to its last byte already counts as done: the rest
    // is only telling the parser so.
    bool MoreToRead() const { return status_ == 0 && !reader_.error && !atEnd_ && !std::feof(file_.get()); }

    // The rest is read on a helper thread: it does not report progress (the
    // pass the request follows does) and stops between two reads when the
    // request is stopped or nobody waits for it any more.
    void ReadInBackground(const std::atomic<bool>* abandoned) { abandoned_ = abandoned; }

    // Tells the parser the input has ended; returns what was kept, or throws
    // XmlLoadError.
    Document::Loaded Finish() {
        Feed(false);
        if (status_ == 0 && !reader_.error) {
            reader_.terminating = true;
            status_ = ParseChunk(nullptr, 0, 1);
        }

        if (!reader_.error && (status_ != 0 || !context_->wellFormed)) {
            Record(reader_, xmlCtxtGetLastError(context_.get()));
            // The parser has halted by now and no longer knows where it stood.
            if (reader_.error) reader_.error->offset = -1;
            if (!reader_.error) {
                reader_.error = ParseError{};
                reader_.error->reason = "Document is not well-formed";
                reader_.error->line = context_->input != nullptr ? context_->input->line : 0;
            }
        }
        if (reader_.rules != nullptr) reader_.rules->Finish(!reader_.error);
        if (reader_.error) {
            const ParseError& error = *reader_.error;
            // The line of the failure is read again from the file: the parser
            // keeps only a little of what it has read, and counts lines by line
            // feeds alone, where a file may end its lines with carriage returns.
            // Bytes that could not be decoded never reached the parser; the
            // decoder finds them again.
            SourcePlace place;
            if (!error.fromDecoder) {
                place.offset = error.offset;
                if (error.offset < 0) place.lineFeeds = error.line;
            }
            const SourceLine at = ReadSourceLine(file_.get(), error.encoding, place, SourceLineChars);
            ThrowLoadError(error.reason, at.line, PlaceText(at, place, error.path), true);
        }
        return reader_.kept;
    }

private:
    // The bound on start tags is watched on whichever thread parses.
    int ParseChunk(const char* bytes, std::size_t n, int terminate) {
        platform::AttributeLimit::Watch watch(*limit_);
        return xmlParseChunk(context_.get(), bytes, static_cast<int>(n), terminate);
    }

    // libxml2 2.9 in push mode takes at most 300 bytes of a CDATA section a
    // call while the section's end is not in its buffer, and searches that
    // buffer for the end from the start on every call: a long section
    // handed on in whole chunks piles up in the buffer and is searched over
    // and over (a 200 MB section took 38 s and kept all of it). Inside a
    // section the bytes go in pieces of that size, and what was already
    // buffered is taken first, so the buffer and each search stay short.
    static constexpr std::size_t CdataPiece = 300;  // XML_PARSER_BIG_BUFFER_SIZE

    bool InLongCdata() const {
        const xmlParserInputPtr input = context_->input;
        return context_->instate == XML_PARSER_CDATA_SECTION && input != nullptr &&
               input->end - input->cur > static_cast<std::ptrdiff_t>(2 * CdataPiece);
    }

    void Push(const char* data, std::size_t n) {
        while (n > 0 && status_ == 0 && !reader_.error) {
            while (status_ == 0 && !reader_.error && InLongCdata()) {
                const xmlChar* before = context_->input->cur;
                status_ = ParseChunk(nullptr, 0, 0);
                if (context_->input == nullptr || context_->input->cur == before) break;
            }
            if (status_ != 0 || reader_.error) break;
            const std::size_t piece =
                std::min(n, context_->instate == XML_PARSER_CDATA_SECTION ? CdataPiece : std::size_t{1} << 30);
            status_ = ParseChunk(data, piece, 0);
            data += piece;
            n -= piece;
        }
    }

    // Inside a start tag libxml2 goes on only once the tag's '>' has come,
    // and on every call it searches all it holds for the last '<' and a '>'
    // after it: a start tag with a value of 200 MB, handed on in whole
    // chunks, was searched over and over (40 s). While the parser waits for
    // the end of a long start tag, the bytes are kept back here, read with
    // the tag's quotes as libxml2 reads them, and handed on together once
    // the '>' that ends the tag has come. A '<', which no start tag may
    // hold, ends the keeping at once: the parser has a fault to report.
    enum class Quote : char { None = 0, Double = '"', Single = '\'' };

    bool WaitsForTagEnd() const {
        const xmlParserInputPtr input = context_->input;
        return context_->instate == XML_PARSER_START_TAG && input != nullptr && input->cur != nullptr &&
               input->end - input->cur > static_cast<std::ptrdiff_t>(ChunkSize) && *input->cur == '<';
    }

    // How far into `data` the tag ends: past its '>', or before a '<'
    // (`fault`); n while it goes on.
    std::size_t TagEnd(const char* data, std::size_t n, bool& fault) {
        fault = false;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = data[i];
            if (c == '<') {
                fault = true;
                return i;
            }
            if (quote_ != Quote::None) {
                if (c == static_cast<char>(quote_)) quote_ = Quote::None;
            } else if (c == '"' || c == '\'') {
                quote_ = static_cast<Quote>(c);
            } else if (c == '>') {
                return i + 1;
            }
        }
        return n;
    }

    void Parse(const char* data, std::size_t n) {
        while (n > 0 && status_ == 0 && !reader_.error) {
            bool fault = false;
            if (!holding_) {
                if (!WaitsForTagEnd()) {
                    Push(data, n);
                    return;
                }
                // Where the tag stands in what the parser holds, after its '<'.
                const xmlParserInputPtr input = context_->input;
                quote_ = Quote::None;
                const auto held = static_cast<std::size_t>(input->end - input->cur - 1);
                if (TagEnd(reinterpret_cast<const char*>(input->cur) + 1, held, fault) < held || fault) {
                    Push(data, n);  // the parser waits for something else
                    return;
                }
                holding_ = true;
            }
            const std::size_t end = TagEnd(data, n, fault);
            held_.append(data, end);
            if (end == n && !fault) return;
            HandOnHeld();
            data += end;
            n -= end;
            if (fault) {
                Push(data, n);
                return;
            }
        }
    }

    void HandOnHeld() {
        holding_ = false;
        std::string held;
        held.swap(held_);
        Push(held.data(), held.size());
    }

    std::size_t ReadChunk() {
        if (abandoned_ != nullptr) {
            if ((control_ != nullptr && control_->Cancelled()) || abandoned_->load(std::memory_order_relaxed))
                throw RunCancelled{};
        } else if (control_ != nullptr) {
            control_->ReportRead(static_cast<std::uint64_t>(reader_.bytesRead));
            control_->ThrowIfCancelled();
        }
        const std::size_t n = std::fread(chunk_.data(), 1, chunk_.size(), file_.get());
        if (n == 0 && std::ferror(file_.get())) ThrowIoError(fileName_, errno != 0 ? errno : EIO);
        reader_.bytesRead += static_cast<long long>(n);
        return n;
    }

    std::string fileName_;
    RunControl* control_;
    const std::atomic<bool>* abandoned_ = nullptr;
    File file_;
    std::vector<char> chunk_ = std::vector<char>(ChunkSize);
    Reader reader_;
    xmlSAXHandler handler_{};
    // Declared after the reader: the parser goes first.
    Context context_;
    std::optional<platform::AttributeLimit> limit_;
    int status_ = 0;
    bool atEnd_ = false;
    std::string held_;  // kept back from a parser that waits for a start tag's end
    bool holding_ = false;
    Quote quote_ = Quote::None;
};

// Parses the whole file; returns what was kept, or throws XmlLoadError.
Document::Loaded Parse(const std::string& fileName) {
    platform::InitLibxml2();
    Load load(fileName, RunControl::Current());
    LibxmlErrorRoute route(&load.reader(), OnGlobalError);
    load.Begin();
    return load.Finish();
}

}  // namespace

std::optional<std::string> Element::Attribute(std::string_view qualifiedName) const {
    for (const auto& [name, value] : attributes)
        if (name == qualifiedName) return value;
    return std::nullopt;
}

void Document::LoadFromFile(const std::string& fileName) {
    loaded_.reset();
    if (!fileName.empty()) lastFileName_ = fileName;
    if (lastFileName_.empty()) throw XmlLoadError("FileName cannot be blank");
    loaded_ = Parse(lastFileName_);
}

struct WellFormedCheck::Impl {
    std::unique_ptr<Load> load;
    RunControl* control = nullptr;
    std::atomic<bool> abandoned{false};
    std::exception_ptr verdict;
    std::thread thread;
    bool started = false;

    void Run() {
        RunControl::Scope scope(control);
        try {
            LibxmlErrorRoute route(&load->reader(), OnGlobalError);
            (void)load->Finish();
        } catch (...) {
            verdict = std::current_exception();
        }
        // The file is closed and the parser freed as soon as the check ends.
        load.reset();
    }

    void Start() {
        if (started) return;
        started = true;
        try {
            thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the rest is read here and now.
            load->ReadInBackground(nullptr);
            Run();
        }
    }
};

WellFormedCheck::WellFormedCheck() : impl_(std::make_unique<Impl>()) {}

WellFormedCheck::~WellFormedCheck() {
    impl_->abandoned.store(true, std::memory_order_relaxed);
    if (impl_->thread.joinable()) impl_->thread.join();
}

void WellFormedCheck::Wait() {
    impl_->Start();
    if (impl_->thread.joinable()) impl_->thread.join();
    if (impl_->verdict) std::rethrow_exception(impl_->verdict);
}

std::unique_ptr<WellFormedCheck> Document::LoadHeadFromFile(const std::string& fileName, CheckStart start) {
    loaded_.reset();
    if (!fileName.empty()) lastFileName_ = fileName;
    if (lastFileName_.empty()) throw XmlLoadError("FileName cannot be blank");

    platform::InitLibxml2();
    RunControl* control = RunControl::Current();
    auto load = std::make_unique<Load>(lastFileName_, control);
    {
        LibxmlErrorRoute route(&load->reader(), OnGlobalError);
        load->Begin();
        load->Feed(true);
        if (!load->MoreToRead()) {
            loaded_ = load->Finish();
            return nullptr;
        }
    }
    loaded_ = load->reader().kept;

    auto check = std::make_unique<WellFormedCheck>();
    WellFormedCheck::Impl& impl = *check->impl_;
    load->ReadInBackground(&impl.abandoned);
    impl.load = std::move(load);
    impl.control = control;
    if (start == CheckStart::Now) impl.Start();
    return check;
}

const Element* Document::DocumentElement() const {
    return loaded_ && loaded_->root ? &*loaded_->root : nullptr;
}

const std::string& Document::DoctypeSystemId() const {
    static const std::string none;
    return loaded_ ? loaded_->doctypeSystemId : none;
}

const std::optional<std::string>& Document::XsiSchemaLocation() const {
    static const std::optional<std::string> none;
    return loaded_ ? loaded_->xsiSchemaLocation : none;
}

const std::optional<std::string>& Document::XsiNoNamespaceSchemaLocation() const {
    static const std::optional<std::string> none;
    return loaded_ ? loaded_->xsiNoNamespaceSchemaLocation : none;
}

void Document::Release() { loaded_.reset(); }

}  // namespace zv::xml
