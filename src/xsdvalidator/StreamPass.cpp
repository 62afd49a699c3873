#include "StreamPass.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include "LibxmlSetup.h"
#include "TrackedFile.h"
#include "ValueListText.h"
#include "xmldocument/LibxmlErrorRoute.h"
#include "files/Utf8File.h"
#include "messages/Reasons.h"
#include "runcontrol/RunControl.h"
#include "xmldocument/EntityLoop.h"

namespace zv::xsd::detail {

const char* const kDepthReason = "Zagnieżdżenie elementów przekracza dopuszczalne 2048 poziomów.";

namespace {

// Entity text that references may make the parser go through, in all: a
// fixed allowance plus a multiple of what has been read. libxml2 parses an
// entity's text again at every reference, so a small file repeating one big
// entity would keep it busy for hours.
constexpr long long kExpansionAllowance = 64LL * 1024 * 1024;
constexpr long long kExpansionPerByteRead = 16;

const char* Text(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// Reported at error level by libxml2, yet no well-formedness error: an entity
// that the unread external subset may declare, a namespace name that is not
// a plain ASCII URI, and the like.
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

std::string WithoutTrailingBreaks(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string NamespaceText(const std::string& uri) {
    return uri.empty() ? "(bez przestrzeni nazw)" : "'" + uri + "'";
}

// One open element: its name as written and its place among its siblings of
// that name. Names are libxml2's dictionary strings, alive for the whole parse.
struct Frame {
    const xmlChar* localName = nullptr;
    const xmlChar* prefix = nullptr;
    long long index = 0;
    // How many children of each name it has had so far, in the order first
    // met, found through an open-addressed table (slot: place in `children`
    // + 1, 0 free) that stays allocated from one element to the next at this
    // depth: no allocation and no search through the names per element.
    struct Count {
        const xmlChar* localName;
        const xmlChar* prefix;
        long long count;
        std::size_t slot;
    };
    std::vector<Count> children;
    std::vector<std::uint32_t> slots;

    std::size_t SlotOf(const xmlChar* name, const xmlChar* pre) const {
        const std::size_t mask = slots.size() - 1;
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(name) ^ (reinterpret_cast<std::uintptr_t>(pre) >> 3);
        std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
        while (slots[at] != 0) {
            const Count& c = children[slots[at] - 1];
            if (c.localName == name && c.prefix == pre) return at;
            at = (at + 1) & mask;
        }
        return at;
    }

    void Rehash(std::size_t size) {
        slots.assign(size, 0);
        for (std::size_t i = 0; i < children.size(); ++i) {
            const std::size_t at = SlotOf(children[i].localName, children[i].prefix);
            slots[at] = static_cast<std::uint32_t>(i + 1);
            children[i].slot = at;
        }
    }

    long long NextIndexOf(const xmlChar* name, const xmlChar* pre) {
        if (slots.empty()) slots.assign(32, 0);
        const std::size_t at = SlotOf(name, pre);
        if (slots[at] != 0) return ++children[slots[at] - 1].count;
        children.push_back(Count{name, pre, 1, at});
        slots[at] = static_cast<std::uint32_t>(children.size());
        if (children.size() * 2 > slots.size()) Rehash(slots.size() * 2);
        return 1;
    }
    void Reset(const xmlChar* name, const xmlChar* pre, long long at) {
        localName = name;
        prefix = pre;
        index = at;
        for (const Count& c : children) slots[c.slot] = 0;
        children.clear();
    }
};

// What one pass collects; reached from libxml2's callbacks.
struct Pass {
    xmlParserCtxtPtr parser = nullptr;
    TrackedFile* file = nullptr;
    RunControl* control = nullptr;
    bool collect = false;
    const PassOptions* options = nullptr;
    std::string url;

    std::vector<Frame> frames;
    std::size_t depth = 0;
    bool pendingPop = false;  // the validator still speaks of an element just ended
    bool rootSeen = false;
    long long expanded = 0;  // bytes of entity text referenced

    struct First {
        bool set = false;
        int domain = 0;
        int code = 0;
        std::int32_t ourCode = 0;  // set: our own finding, with this code
        std::string reason;
        std::string file;
        long long offset = -1;
        long long line = 0;
        long long column = 0;
        long long lineStart = 0;
    } first;
    bool stopped = false;  // no further error is wanted

    std::string ElementName(const Frame& f) const {
        if (f.prefix == nullptr) return Text(f.localName);
        return std::string(Text(f.prefix)) + ":" + Text(f.localName);
    }

    std::string CurrentPath() const {
        std::string path;
        for (std::size_t i = 0; i < depth; ++i) {
            path += "/" + ElementName(frames[i]);
            if (i > 0 && frames[i].index > 1) path += "[" + std::to_string(frames[i].index) + "]";
        }
        return path;
    }

    // The byte of the file where the parser stands (in the document, also
    // while it reads an entity's text).
    long long ParserOffset() const {
        if (parser == nullptr || parser->input == nullptr) return -1;
        xmlParserInputPtr current = parser->input;
        if (parser->inputNr > 1 && parser->inputTab != nullptr) parser->input = parser->inputTab[0];
        long long offset = parser->input != nullptr && parser->input->buf != nullptr ? xmlByteConsumed(parser) : -1;
        parser->input = current;
        return offset;
    }

    // Records one error: the first decides the outcome; with every error
    // wanted, each validity error goes to the request's list too.
    void Add(int domain, int code, std::int32_t ourCode, messages::EngineError engine, const std::string& source) {
        if (stopped) return;
        const bool inDocument = source.empty() || source == url;
        const long long offset = inDocument ? ParserOffset() : -1;
        TrackedFile::Place place;
        if (offset >= 0) place = file->PlaceOf(offset);
        const std::string reason = messages::ReasonFor(engine);
        if (collect && control != nullptr) {
            FoundError found;
            found.line = place.line;
            found.column = place.column;
            found.offset = std::max<long long>(offset, 0);
            found.path = engine.path;
            found.reason = reason;
            control->Errors().Add(std::move(found));
        }
        if (!first.set) {
            first.set = true;
            first.domain = domain;
            first.code = code;
            first.ourCode = ourCode;
            first.reason = reason;
            first.file = source;
            first.offset = offset;
            first.line = place.line;
            first.column = place.column;
            first.lineStart = place.lineStart;
        }
        const bool validity = domain == XML_FROM_SCHEMASV && ourCode == 0;
        if (!collect || !validity) Stop();
    }

    void Stop() {
        stopped = true;
        xmlStopParser(parser);
    }

    void OnError(const xmlError& error) {
        if (error.level < XML_ERR_ERROR || stopped) return;
        if (error.domain != XML_FROM_SCHEMASV && IsOnlyAWarning(error.code)) return;
        messages::EngineError engine;
        engine.domain = error.domain;
        engine.code = error.code;
        engine.str1 = error.str1 != nullptr ? error.str1 : "";
        engine.str2 = error.str2 != nullptr ? error.str2 : "";
        engine.str3 = error.str3 != nullptr ? error.str3 : "";
        engine.int1 = error.int1;
        engine.message = ShortenValueLists(WithoutTrailingBreaks(error.message));
        std::int32_t ourCode = 0;
        if (error.domain == XML_FROM_SCHEMASV) {
            if (depth > 0) {
                engine.element = ElementName(frames[depth - 1]);
                engine.path = CurrentPath();
            }
        } else if (error.code == XML_ERR_ENTITY_LOOP) {
            // libxml2 gives one code to a real loop and to a blow-up; say which.
            const bool loop = xml::DeclaredEntitiesLoop(parser->myDoc);
            engine = messages::EngineError{};
            engine.message = loop ? xml::EntityLoopReason() : xml::EntityBlowUpReason();
            if (!loop) ourCode = code::EntityLimit;
        }
        Add(error.domain, error.code, ourCode, std::move(engine), error.file != nullptr ? error.file : "");
    }

    void OnStart(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
        if (pendingPop) {
            --depth;
            pendingPop = false;
        }
        const long long index = depth == 0 ? 1 : frames[depth - 1].NextIndexOf(localName, prefix);
        if (frames.size() <= depth) frames.emplace_back();
        frames[depth].Reset(localName, prefix, index);
        ++depth;
        if (depth > kMaxDepth) {
            OnTooDeep();
            return;
        }
        if (!rootSeen) OnRoot(uri);
    }

    // Out of OnStart, which runs for every element.
    [[gnu::noinline]] void OnTooDeep() {
        messages::EngineError engine;
        engine.message = kDepthReason;
        Add(XML_FROM_PARSER, 0, code::NotWellFormed, std::move(engine), "");
    }

    [[gnu::noinline]] void OnRoot(const xmlChar* uri) {
        rootSeen = true;
        const std::string rootNamespace = uri != nullptr ? Text(uri) : "";
        const bool covered = options->namespaces != nullptr && options->namespaces->count(rootNamespace) != 0;
        if ((options->schema != nullptr || options->requireSchema) && !covered) {
            // Clearer than the validator's "no matching global declaration".
            messages::EngineError engine;
            engine.domain = XML_FROM_SCHEMASV;
            engine.message = "Brak schematu dla przestrzeni nazw " + NamespaceText(rootNamespace) +
                             " elementu głównego '" + ElementName(frames[0]) + "'";
            Add(XML_FROM_SCHEMASV, 0, code::NoSchemaForNamespace, std::move(engine), "");
        }
    }

    void OnEnd() {
        if (pendingPop) --depth;
        pendingPop = depth > 0;
    }

    void OnInternalEntity(const xmlEntity& entity) {
        expanded += entity.length;
        if (expanded <= kExpansionAllowance + kExpansionPerByteRead * file->BytesRead()) return;
        messages::EngineError engine;
        engine.message = xml::EntityBlowUpReason();
        Add(XML_FROM_PARSER, 0, code::EntityLimit, std::move(engine), "");
    }

    // An external entity is never read; its content is then missing, and the
    // document cannot be said to be valid.
    void OnExternalEntity(const xmlEntity& entity) {
        messages::EngineError engine;
        engine.message = std::string("Encja zewnętrzna '") + Text(entity.name) +
                         "' nie została wczytana (encji zewnętrznych się nie czyta), więc dokumentu nie sprawdzono w całości";
        if (depth > 0) {
            engine.element = ElementName(frames[depth - 1]);
            engine.path = CurrentPath();
        }
        Add(XML_FROM_PARSER, 0, code::EntityNotRead, std::move(engine), "");
    }
};

Pass* PassOf(void* context) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    return parser != nullptr ? static_cast<Pass*>(parser->_private) : nullptr;
}

void OnStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, int, const xmlChar**,
                    int, int, const xmlChar**) {
    if (Pass* pass = PassOf(context); pass != nullptr && static_cast<xmlParserCtxtPtr>(context) == pass->parser)
        pass->OnStart(localName, prefix, uri);
}

void OnEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    if (Pass* pass = PassOf(context); pass != nullptr && static_cast<xmlParserCtxtPtr>(context) == pass->parser) pass->OnEnd();
}

xmlEntityPtr OnGetEntity(void* context, const xmlChar* name) {
    xmlEntityPtr entity = xmlSAX2GetEntity(context, name);
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    Pass* pass = PassOf(context);
    if (entity == nullptr || pass == nullptr || parser->inSubset != 0) return entity;
    if (entity->etype == XML_INTERNAL_GENERAL_ENTITY) {
        pass->OnInternalEntity(*entity);
    } else if ((entity->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY || entity->etype == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY) &&
               parser->instate == XML_PARSER_CONTENT) {
        pass->OnExternalEntity(*entity);
    }
    return entity;
}

void OnError(void* context, xmlErrorPtr error) {
    if (context != nullptr && error != nullptr) static_cast<Pass*>(context)->OnError(*error);
}

// libxml2's SAX2 handlers for the prolog and the DTD (entities must be known
// to expand references), and nothing that builds a tree or keeps text.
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
    handler.warning = nullptr;
    handler.error = nullptr;
    handler.fatalError = nullptr;
    // Errors come through the thread's handler (see the route in RunPass), with or
    // without the validator plugged in.
    handler.serror = nullptr;
    return handler;
}

// Hands libxml2 the file chunk by chunk. Between two chunks it reports the
// progress and notices a stop (it cannot throw through the parser: it fails
// the read instead).
struct Feed {
    TrackedFile* file;
    Pass* pass;
    const std::string* chunk = nullptr;
    std::size_t served = 0;
    bool cancelled = false;

    static int Read(void* context, char* buffer, int len) {
        auto* feed = static_cast<Feed*>(context);
        if (len <= 0 || feed->cancelled) return feed->cancelled ? -1 : 0;
        if (feed->chunk == nullptr || feed->served == feed->chunk->size()) {
            if (RunControl* control = feed->pass->control) {
                control->ReportRead(static_cast<std::uint64_t>(feed->file->BytesRead()));
                if (control->Cancelled()) {
                    feed->cancelled = true;
                    feed->pass->stopped = true;  // what the parser says next is no finding
                    return -1;
                }
            }
            feed->chunk = &feed->file->Next();
            feed->served = 0;
            if (feed->chunk->empty()) return feed->file->ReadFailed() ? -1 : 0;
        }
        const std::size_t n = std::min(static_cast<std::size_t>(len), feed->chunk->size() - feed->served);
        std::memcpy(buffer, feed->chunk->data() + feed->served, n);
        feed->served += n;
        return static_cast<int>(n);
    }
    static int Close(void*) { return 0; }
};

struct ContextFree {
    void operator()(xmlParserCtxt* context) const {
        if (context->myDoc != nullptr) xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
        xmlFreeParserCtxt(context);
    }
};

std::int32_t CodeOf(const Pass::First& e) {
    if (e.ourCode != 0) return e.ourCode;
    if (e.domain == XML_FROM_SCHEMASV) return code::SchemaInvalid;
    if (e.domain == XML_FROM_IO && e.code != XML_IO_ENCODER) return code::FileNotFound;
    switch (e.code) {
    case XML_ERR_ENTITY_LOOP:
        return code::EntityLimit;
    case XML_ERR_DOCUMENT_EMPTY:
        return code::EmptyDocument;
    default:
        return code::NotWellFormed;
    }
}

}  // namespace

PassResult RunPass(const std::string& path, const PassOptions& options) {
    InitLibxml();
    // libxml2 stops at 256 levels unless told (the pass counts levels itself).
    xmlParserMaxDepth = kMaxDepth;
    PassResult result;
    result.error.url = path;
    const std::string filePath = LocalPathOf(path);

    std::FILE* raw = files::OpenForReading(filePath);
    if (raw == nullptr) {
        const int err = errno;
        result.error.errorCode = code::FileNotFound;
        result.error.reason = err == files::kNotARegularFile ? files::NotARegularFileText(filePath, path)
                                                             : "Nie można otworzyć pliku '" + path + "': " + files::OpenFailureReason(err);
        result.wellFormedKnown = true;
        return result;
    }
    TrackedFile tracked(raw, filePath);
    std::error_code sizeUnknown;
    const std::uintmax_t fileSize = std::filesystem::file_size(files::PathFromUtf8(filePath), sizeUnknown);
    const std::uint64_t size = sizeUnknown ? 0 : static_cast<std::uint64_t>(fileSize);

    Pass pass;
    pass.file = &tracked;
    pass.options = &options;
    pass.url = AbsoluteLocation(filePath);
    pass.control = RunControl::Current();
    pass.collect = pass.control != nullptr && pass.control->CollectErrors();
    if (pass.control != nullptr) pass.control->StartPass(size);

    // With the validator plugged in, the parser's own errors come through
    // the thread's handler.
    xml::LibxmlErrorRoute route(&pass, &OnError);
    // A document may come from anyone: its external DTD subset and external
    // entities are never read. Honouring them would let a document read a
    // local file into an address it then has fetched (or, on Windows, a
    // share it has contacted); a tax document needs neither.
    ExternalsPolicy externals(false);
    FetchLog::Clear();

    // libxml2 pulls the file through Feed; it is told of a stop as a failed
    // read, and the stop is raised here once the parser has returned.
    Feed feed{&tracked, &pass};
    xmlSAXHandler handler = MakeHandler();
    std::unique_ptr<xmlParserCtxt, ContextFree> parser(
        xmlCreateIOParserCtxt(&handler, nullptr, &Feed::Read, &Feed::Close, &feed, XML_CHAR_ENCODING_NONE));
    if (!parser) {
        result.error.errorCode = code::Internal;
        result.error.reason = "The XML parser could not start";
        result.wellFormedKnown = true;
        return result;
    }
    pass.parser = parser.get();
    parser->_private = &pass;
    // Entities are replaced by their text, so the validator sees it.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NOENT | XML_PARSE_NONET);

    std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> validation(nullptr, &xmlSchemaFreeValidCtxt);
    struct Unplug {
        void operator()(xmlSchemaSAXPlugStruct* plug) const { xmlSchemaSAXUnplug(plug); }
    };
    std::unique_ptr<xmlSchemaSAXPlugStruct, Unplug> plug;
    if (options.schema != nullptr) {
        validation.reset(xmlSchemaNewValidCtxt(options.schema));
        if (validation) {
            xmlSchemaSetValidStructuredErrors(validation.get(), &OnError, &pass);
            plug.reset(xmlSchemaSAXPlug(validation.get(), &parser->sax, &parser->userData));
        }
        if (!plug) {
            result.error.errorCode = code::Internal;
            result.error.reason = "Nie udało się uruchomić sprawdzania ze schematem";
            return result;
        }
    }

    const int status = xmlParseDocument(parser.get());
    if (pass.control != nullptr) {
        pass.control->ReportRead(static_cast<std::uint64_t>(tracked.BytesRead()));
        if (feed.cancelled) throw RunCancelled{};
    }
    const bool readFailed = tracked.ReadFailed();

    Pass::First& e = pass.first;
    if (readFailed && !e.set) {
        e.set = true;
        e.domain = XML_FROM_IO;
        e.reason = "Nie udało się odczytać pliku";
    }
    if (!e.set && !pass.stopped && (status != 0 || parser->wellFormed == 0)) {
        e.set = true;
        e.reason = "Dokument nie jest poprawnym dokumentem XML";
    }
    if (!e.set && options.requireSchema && !pass.rootSeen) {
        e.set = true;
        e.code = XML_ERR_DOCUMENT_EMPTY;
        e.reason = "Dokument nie ma elementu głównego";
    }

    const bool syntaxError = e.set && e.domain != XML_FROM_SCHEMASV && e.ourCode != code::NoSchemaForNamespace;
    const bool wholeRead = !pass.stopped;
    result.wellFormedKnown = wholeRead || syntaxError;
    result.wellFormed = !syntaxError && wholeRead;
    if (!e.set) return result;

    result.error.errorCode = CodeOf(e);
    result.error.reason = e.reason;
    const bool inDocument = e.file.empty() || e.file == pass.url;
    if (!inDocument) {
        result.error.url = e.file;
        return result;
    }
    if (e.offset >= 0) {
        result.error.line = e.line;
        result.error.linepos = e.column;
        result.error.filepos = e.offset;
        result.error.srcText = tracked.SourceLine(e.offset, e.lineStart);
    }
    return result;
}

}  // namespace zv::xsd::detail
