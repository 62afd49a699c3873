/*
 * Loads XSD schemas and checks XML documents against them through libxml2, turning failures into
 * Polish messages. A schema passes through ReadSchemaDocument and Compile into a cache entry;
 * several namespaces are joined by CompileWrapper into one schema. Document::load and validate
 * both take their schema from ValidationTarget, send the file through RunPass and let Settle
 * record the load's outcome. A load with nothing to validate against stays Pending until
 * parseError or a validation needs its result. FetchLog is shared state: it is cleared before each
 * schema read or compilation and looked at before other errors.
 */
#include "XsdValidator.h"

#include <filesystem>
#include <set>
#include <sstream>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>

#include "LibxmlSetup.h"
#include "StreamPass.h"
#include "files/Utf8File.h"
#include "messages/Reasons.h"
#include "runcontrol/RunControl.h"
#include "schemastore/SchemaStore.h"

namespace zv::xsd {

using detail::ClassifyLocation;
using detail::ErrorCollector;
using detail::FetchLog;
using detail::LocationKind;

XsdError::XsdError(std::int32_t code, const std::string& text) : std::runtime_error(text), code_(code) {}

namespace {

constexpr const char* kXsdNamespace = "http://www.w3.org/2001/XMLSchema";

struct DocDeleter {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
struct SchemaDeleter {
    void operator()(xmlSchemaPtr schema) const { xmlSchemaFree(schema); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

// A value echoed into a message: a very long one (a path, an address) is cut, saying so.
std::string Quoted(const std::string& text) { return "'" + schemastore::Shortened(text) + "'"; }

// Worded to follow "Schemat ... ma" in the mismatch message; an empty URI stands for a schema
// without a target namespace.
std::string NamespaceText(const std::string& uri) {
    return uri.empty() ? "brak docelowej przestrzeni nazw" : "docelową przestrzeń nazw " + Quoted(uri);
}

// The place is added only as far as it is known: file, line and column give " (a.xsd, linia 12,
// kolumna 5)", a line alone gives " (linia 12)", and without a line nothing is added, even if the
// file or column is set.
std::string WithPlace(const ErrorCollector::Entry& e) {
    messages::EngineError engine;
    engine.domain = e.domain;
    engine.code = e.code;
    engine.str1 = e.str1;
    engine.str2 = e.str2;
    engine.str3 = e.str3;
    engine.int1 = e.int1;
    engine.message = e.message;
    std::string text = messages::ReasonFor(engine);
    if (e.line > 0) {
        text += " (";
        if (!e.file.empty()) text += e.file + ", ";
        text += "linia " + std::to_string(e.line);
        if (e.column > 0) text += ", kolumna " + std::to_string(e.column);
        text += ")";
    }
    return text;
}

// A failed fetch of the schema itself or of one it imports or includes; a
// stop of the run while it waited ends the run instead.
[[noreturn]] void ThrowFetchFailure(const std::string& location, const detail::FetchFailure& failure) {
    // Tested first, so that a run the user stopped is not reported as a schema that could not be
    // read.
    if (failure.cancelled) throw RunCancelled{};
    std::string text = "Nie można odczytać schematu " + Quoted(location);
    // The failed address is named only when it is not the schema itself. Both spellings are
    // compared, because the failure may carry the absolute form of the location the caller gave.
    if (failure.location != location && failure.location != detail::AbsoluteLocation(location)) {
        text += ": nie można odczytać " + Quoted(failure.location) + ", do którego się odwołuje";
    }
    throw XsdError(failure.code, text + ": " + failure.cause);
}

// Tells apart the ways a location can be unusable before libxml2 sees it, so each gets its own
// message. The order matters: a missing file would also fail the regular-file test and be
// described wrongly. An http address passes, as only the fetch can tell whether it works.
void CheckLocation(const std::string& location) {
    switch (ClassifyLocation(location)) {
    case LocationKind::Empty:
        throw XsdError(code::EmptyLocation, "Nie podano położenia schematu");
    case LocationKind::Unsupported:
        throw XsdError(code::UnsupportedLocation, "Nie można odczytać schematu " + Quoted(location) +
                                                      ": czytane są tylko pliki lokalne i adresy http/https");
    case LocationKind::LocalPath:
    case LocationKind::FileUrl: {
        // The overloads taking an error_code do not throw filesystem_error; a check that fails
        // simply answers false, so an exists that fails ends as "no such file".
        std::error_code ec;
        const std::string path = detail::LocalPathOf(location);
        if (!std::filesystem::exists(files::PathFromUtf8(path), ec)) {
            throw XsdError(code::FileNotFound, "Nie można odczytać schematu " + Quoted(location) + ": nie ma takiego pliku");
        }
        if (std::filesystem::is_directory(files::PathFromUtf8(path), ec)) {
            throw XsdError(code::FileNotFound,
                           "Nie można odczytać schematu " + Quoted(location) + ": to jest folder, a nie plik");
        }
        // Devices and pipes get this far: they exist and are no folder, but reading one might
        // block or never end.
        if (!std::filesystem::is_regular_file(files::PathFromUtf8(path), ec)) {
            throw XsdError(code::FileNotFound, files::NotARegularFileText(path, location));
        }
        break;
    }
    case LocationKind::Http:
        break;
    }
}

// What a local file starts with: its first element, read without building
// the document and never past kPeekLimit bytes, so a big file that is no
// schema costs next to nothing.
constexpr std::size_t kPeekLimit = 1024 * 1024;

// None covers every case without an answer: the file could not be opened, could not be parsed, or
// ended without an element. Callers let it pass, so that the full read can report the exact cause.
struct FirstElement {
    enum class Found { Element, None, PastLimit } found = Found::None;
    std::string localName;
    std::string namespaceUri;

    // The prefix plays no part: xs:schema, xsd:schema and an unprefixed schema in the XSD
    // namespace all count.
    bool IsSchema() const { return found == Found::Element && localName == "schema" && namespaceUri == kXsdNamespace; }
};

// Source for xmlReaderForIO, whose callbacks get this object as their context. Close does nothing
// because PeekFirstElement owns the file and closes it.
struct PeekInput {
    std::FILE* file = nullptr;
    std::size_t read = 0;
    bool pastLimit = false;

    static int Read(void* context, char* buffer, int len) {
        auto* input = static_cast<PeekInput*>(context);
        // Tested before a block is read, not within it, so a block begun just under the limit is
        // still read whole. The reader sees -1 as a plain read error; pastLimit is what lets the
        // caller tell the two apart.
        if (input->read >= kPeekLimit) {
            input->pastLimit = true;
            return -1;
        }
        const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(len), input->file);
        input->read += n;
        // Zero bytes mean the end of the file unless the stream has an error. Bytes read before an
        // error are handed over first, and the error shows at the next call.
        return n == 0 && std::ferror(input->file) ? -1 : static_cast<int>(n);
    }
    static int Close(void*) { return 0; }
};

FirstElement PeekFirstElement(const std::string& localPath) {
    FirstElement first;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(files::OpenForReading(localPath), &std::fclose);
    if (!file) return first;
    // Must be declared before the reader: locals are destroyed in reverse order, so the reader is
    // freed while the input and the file it reads from still exist.
    PeekInput input{file.get()};
    ErrorCollector silence;
    detail::ExternalsPolicy noExternals(false);
    const std::string url = detail::AbsoluteLocation(localPath);
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForIO(&PeekInput::Read, &PeekInput::Close, &input, url.c_str(), nullptr, XML_PARSE_NONET),
        &xmlFreeTextReader);
    if (!reader) return first;
    while (xmlTextReaderRead(reader.get()) == 1) {
        // Passes over what may stand before the root, such as comments, processing instructions
        // and a DOCTYPE.
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) continue;
        first.found = FirstElement::Found::Element;
        if (const xmlChar* name = xmlTextReaderConstLocalName(reader.get()))
            first.localName = reinterpret_cast<const char*>(name);
        if (const xmlChar* uri = xmlTextReaderConstNamespaceUri(reader.get()))
            first.namespaceUri = reinterpret_cast<const char*>(uri);
        return first;
    }
    // Reached only when no element was found. A file whose root came early has already returned,
    // whatever its size.
    if (input.pastLimit) first.found = FirstElement::Found::PastLimit;
    return first;
}

bool IsLocal(const std::string& location) {
    const LocationKind kind = ClassifyLocation(location);
    return kind == LocationKind::LocalPath || kind == LocationKind::FileUrl;
}

// Reads a schema document and checks that it is a schema for namespaceUri.
DocPtr ReadSchemaDocument(const std::string& namespaceUri, const std::string& location) {
    CheckLocation(location);
    if (IsLocal(location)) {
        // A file that does not start as a schema is refused before it is read.
        const FirstElement first = PeekFirstElement(detail::LocalPathOf(location));
        // Only a clear answer refuses the file here. With None the code goes on to the full read,
        // whose error says what is wrong.
        if (first.found == FirstElement::Found::PastLimit) {
            throw XsdError(code::NotASchema, Quoted(location) + " nie jest schematem XSD: w pierwszych " +
                                                 std::to_string(kPeekLimit / 1024) + " KiB nie ma żadnego elementu");
        }
        if (first.found == FirstElement::Found::Element && !first.IsSchema()) {
            throw XsdError(code::NotASchema, Quoted(location) + " nie jest schematem XSD: jego głównym elementem jest " +
                                                 Quoted(first.localName) + ", a nie xs:schema");
        }
    }
    const std::string absolute = detail::AbsoluteLocation(location);
    ErrorCollector errors;
    // First() must speak of this read only; a failure left from an earlier schema would otherwise
    // be blamed on this one.
    FetchLog::Clear();
    detail::ExpectSchemaDocument(absolute);
    DocPtr doc(xmlReadFile(absolute.c_str(), nullptr, 0));
    // Looked at before the document: a failed fetch also leaves doc null, and "not well-formed
    // XML" would then hide the real cause.
    if (FetchLog::First().code != 0) ThrowFetchFailure(location, FetchLog::First());
    if (!doc) {
        throw XsdError(code::NotASchema, "Schemat " + Quoted(location) + " nie jest poprawnym dokumentem XML: " +
                                             (errors.firstError.set ? WithPlace(errors.firstError) : std::string("nie da się go odczytać")));
    }
    // Needed despite the peek above, since an http schema is never peeked at and a local file may
    // have passed with None.
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    const bool isSchema = root != nullptr && root->ns != nullptr &&
                          xmlStrEqual(root->ns->href, reinterpret_cast<const xmlChar*>(kXsdNamespace)) &&
                          xmlStrEqual(root->name, reinterpret_cast<const xmlChar*>("schema"));
    if (!isSchema) {
        const std::string name = root != nullptr ? reinterpret_cast<const char*>(root->name) : "";
        throw XsdError(code::NotASchema,
                       Quoted(location) + " nie jest schematem XSD: jego głównym elementem jest " + Quoted(name) + ", a nie xs:schema");
    }
    std::string target;
    // xmlGetNoNsProp returns an allocated copy, hence xmlFree. Without the attribute target stays
    // empty, which matches only a schema added for the empty namespace.
    if (xmlChar* value = xmlGetNoNsProp(root, reinterpret_cast<const xmlChar*>("targetNamespace"))) {
        target = reinterpret_cast<const char*>(value);
        xmlFree(value);
    }
    if (target != namespaceUri) {
        throw XsdError(code::NamespaceMismatch, "Schemat " + Quoted(location) + " ma " + NamespaceText(target) +
                                                    ", a podano go dla " +
                                                    (namespaceUri.empty() ? std::string("dokumentów bez przestrzeni nazw") : "przestrzeni nazw " + Quoted(namespaceUri)));
    }
    return doc;
}

// Compiles a parsed schema (or an in-memory wrapper); what it imports is fetched now.
std::shared_ptr<xmlSchema> Compile(xmlSchemaParserCtxtPtr context, const std::string& location) {
    // Callers pass the result of libxml2's context constructors straight in, so their null on
    // failure is handled here for all of them. Compile also takes ownership of the context and
    // frees it after parsing.
    if (context == nullptr) throw XsdError(code::Internal, "Nie udało się uruchomić kompilatora schematu");
    ErrorCollector errors;
    xmlSchemaSetParserStructuredErrors(context, &ErrorCollector::Handler, &errors);
    FetchLog::Clear();
    xmlSchemaPtr schema = xmlSchemaParse(context);
    xmlSchemaFreeParserCtxt(context);
    // Owned before any check, so that the throws below free a schema that was compiled but is
    // refused.
    std::shared_ptr<xmlSchema> owned(schema, SchemaDeleter{});
    if (FetchLog::First().code != 0) ThrowFetchFailure(location, FetchLog::First());
    // A schema libxml2 did return is still refused if an error was reported while compiling it.
    if (!owned || errors.firstError.set) {
        throw XsdError(code::SchemaCompile,
                       "Schemat " + Quoted(location) + " zawiera błąd: " +
                           (errors.firstError.set ? WithPlace(errors.firstError) : std::string("nie udało się go skompilować")));
    }
    return owned;
}

// Enough for a value in double quotes, the only place it is used: "x?a=1&b=2" becomes
// "x?a=1&amp;b=2". An apostrophe may stand there as it is.
std::string AttributeEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

struct SchemaSource {
    std::string namespaceUri;
    std::string location;
};

// One schema over several namespaces: a wrapper that imports each (and
// includes the one without namespace).
std::shared_ptr<xmlSchema> CompileWrapper(const std::vector<SchemaSource>& sources) {
    // The wrapper has no target namespace of its own. An import has to name a different namespace,
    // so a schema without one can only come in through xs:include.
    std::string wrapper = std::string("<xs:schema xmlns:xs=\"") + kXsdNamespace + "\">";
    std::string names;
    for (const SchemaSource& source : sources) {
        detail::ExpectSchemaDocument(detail::AbsoluteLocation(source.location));
        const std::string at = AttributeEscaped(detail::LibxmlReference(detail::AbsoluteLocation(source.location)));
        if (source.namespaceUri.empty()) {
            wrapper += "<xs:include schemaLocation=\"" + at + "\"/>";
        } else {
            wrapper += "<xs:import namespace=\"" + AttributeEscaped(source.namespaceUri) + "\" schemaLocation=\"" + at + "\"/>";
        }
        // Names all joined schemas, because an error found while compiling the wrapper is reported
        // against this text instead of a single location.
        names += (names.empty() ? "" : ", ") + Quoted(source.location);
    }
    wrapper += "</xs:schema>";
    // The parser context points at the wrapper's bytes and parses them only inside Compile, so the
    // string must live until that call returns.
    return Compile(xmlSchemaNewMemParserCtxt(wrapper.data(), static_cast<int>(wrapper.size())), names);
}

// The schemas a document names on its document element (xsi:schemaLocation
// pairs, xsi:noNamespaceSchemaLocation), resolved against the document.
std::vector<SchemaSource> ReadSchemaHints(const std::string& path) {
    static const xmlChar* const kXsi = reinterpret_cast<const xmlChar*>("http://www.w3.org/2001/XMLSchema-instance");
    std::vector<SchemaSource> hints;
    ErrorCollector silence;
    detail::ExternalsPolicy noExternals(false);
    const std::string url = detail::AbsoluteLocation(path);
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(xmlReaderForFile(url.c_str(), nullptr, 0), &xmlFreeTextReader);
    if (!reader) return hints;
    while (xmlTextReaderRead(reader.get()) == 1) {
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) continue;
        auto attribute = [&](const char* name) {
            std::string value;
            if (xmlChar* v = xmlTextReaderGetAttributeNs(reader.get(), reinterpret_cast<const xmlChar*>(name), kXsi)) {
                value = reinterpret_cast<const char*>(v);
                xmlFree(v);
            }
            return value;
        };
        const std::string base = detail::LibxmlReference(url);
        auto resolved = [&](const std::string& location) {
            std::string result = location;
            if (xmlChar* uri = xmlBuildURI(reinterpret_cast<const xmlChar*>(location.c_str()),
                                           reinterpret_cast<const xmlChar*>(base.c_str()))) {
                result = reinterpret_cast<const char*>(uri);
                xmlFree(uri);
            }
            // A local file keeps the system's own spelling of its path.
            if (base == url || !schemastore::IsLocal(result)) return result;
            return std::filesystem::u8path(detail::LocalPathOf(result)).make_preferred().u8string();
        };
        // Splits on any white space, line breaks included. An odd last item is dropped: "urn:a
        // a.xsd urn:b" gives one pair.
        std::istringstream pairs(attribute("schemaLocation"));
        std::string ns, location;
        while (pairs >> ns >> location) hints.push_back({ns, resolved(location)});
        const std::string plain = attribute("noNamespaceSchemaLocation");
        if (!plain.empty()) hints.push_back({"", resolved(plain)});
        // Stops at the document element, so hints on inner elements are not taken and a large
        // document is not read through.
        break;
    }
    return hints;
}

// A schema hint names a schema and nothing else: a local file the document
// names that does not start as one is refused at its first element, without
// saying what the file holds.
void RequireSchemaHint(const std::string& location) {
    if (!IsLocal(location)) return;
    // One that cannot be opened or parsed is reported as the schema itself.
    const FirstElement first = PeekFirstElement(detail::LocalPathOf(location));
    // PastLimit goes on to the throw like a wrong root element does: a file with no element within
    // the limit is refused as well.
    if (first.found == FirstElement::Found::None || first.IsSchema()) return;
    throw XsdError(code::NotASchema, "Plik \"" + location +
                                         "\", wskazany w dokumencie jako schemat (xsi:schemaLocation lub "
                                         "xsi:noNamespaceSchemaLocation), nie jest schematem XSD: nie zaczyna się "
                                         "elementem xs:schema. Nie został wczytany.");
}

}  // namespace

// Holds at most one entry per namespace, in the order they were added. The namespaces set repeats
// the entries' URIs for quick lookup, and combined keeps the schema last built by Schema() until
// an Add makes it stale.
struct SchemaCache::Impl {
    struct Entry {
        std::string namespaceUri;
        std::string location;
        DocPtr doc;                       // kept while the compiled schema may point into it
        std::shared_ptr<xmlSchema> compiled;
    };

    bool validateOnLoad = true;
    std::vector<Entry> entries;
    std::set<std::string> namespaces;
    std::shared_ptr<xmlSchema> combined;

    void Add(const std::string& namespaceUri, const std::string& location) {
        // Reading and compiling come before any change to the entries, so an Add that throws
        // leaves the cache as it was.
        Entry entry{namespaceUri, location, ReadSchemaDocument(namespaceUri, location), nullptr};
        if (validateOnLoad) {
            detail::ExpectImportsOf(entry.doc.get());
            entry.compiled = Compile(xmlSchemaNewDocParserCtxt(entry.doc.get()), location);
        }
        // A second schema for a namespace replaces the first and moves to the end: adding A, B and
        // then A again leaves B, A.
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->namespaceUri == namespaceUri) {
                entries.erase(it);
                break;
            }
        }
        entries.push_back(std::move(entry));
        namespaces.insert(namespaceUri);
        // The joined schema no longer matches the entries; the next Schema() call builds it anew.
        combined.reset();
    }

    // The one compiled schema a validation uses: the schema itself when the
    // cache holds one, else a wrapper that imports each.
    std::shared_ptr<xmlSchema> Schema() {
        if (combined) return combined;
        if (entries.empty()) return nullptr;
        if (entries.size() == 1) {
            Entry& only = entries.front();
            // Not compiled yet when the schema was added with validateOnLoad off. Its errors then
            // surface here, at the first validation, instead of in add.
            if (!only.compiled) {
                detail::ExpectImportsOf(only.doc.get());
                only.compiled = Compile(xmlSchemaNewDocParserCtxt(only.doc.get()), only.location);
            }
            combined = only.compiled;
            return combined;
        }
        combined = CompileWrapper(Sources());
        return combined;
    }

    // Passes on locations only, so a wrapper reads each schema again from where it lies instead of
    // using the parsed documents kept in the entries.
    std::vector<SchemaSource> Sources() const {
        std::vector<SchemaSource> sources;
        for (const Entry& entry : entries) sources.push_back({entry.namespaceUri, entry.location});
        return sources;
    }
};

SchemaCache::SchemaCache() : impl_(std::make_unique<Impl>()) { InitLibxml(); }
SchemaCache::~SchemaCache() = default;
void SchemaCache::setValidateOnLoad(bool value) { impl_->validateOnLoad = value; }
bool SchemaCache::validateOnLoad() const { return impl_->validateOnLoad; }
void SchemaCache::add(const std::string& namespaceUri, const std::string& location) {
    InitLibxml();
    detail::SchemaReading reading;
    impl_->Add(namespaceUri, location);
}
std::size_t SchemaCache::length() const { return impl_->entries.size(); }
std::vector<std::string> SchemaCache::namespaceURIs() const {
    std::vector<std::string> uris;
    for (const auto& entry : impl_->entries) uris.push_back(entry.namespaceUri);
    return uris;
}

// State tells how far a load has got: None before any load, Pending when a path is set but its
// outcome is not known, Done when loaded holds that outcome. syntaxFailed means something only in
// Done.
struct Document::Impl {
    enum class State { None, Pending, Done };

    bool async = true;
    bool validateOnParse = true;
    bool resolveExternals = false;
    std::shared_ptr<SchemaCache> schemas;
    std::string path;
    State state = State::None;
    bool syntaxFailed = false;
    ParseError loaded{code::NotLoaded, "Nie wczytano żadnego dokumentu", "", 0, 0, 0, ""};

    // Turns a pass into the load's outcome. validated tells whether the pass was the load's own
    // validation; only then does a validity error belong to the load.
    void Settle(const detail::PassResult& pass, bool validated) {
        if (validated && !pass.wellFormedKnown) {
            // Stopped at a validity error: that is the load's outcome.
            loaded = pass.error;
            state = State::Done;
            return;
        }
        // The state stays Pending, so EnsureLoaded later runs a pass without a schema to find out.
        if (!pass.wellFormedKnown) return;  // still to be learnt
        syntaxFailed = !pass.wellFormed;
        // A validity error found by validate() is not kept here: for a well-formed Pending
        // document validate() returns the error, while parseError() afterwards reports a
        // successful load.
        loaded = syntaxFailed || validated ? pass.error : ParseError{};
        loaded.url = path;
        state = State::Done;
    }

    // What a validation of this document checks against: the cache, joined
    // with the schemas the document names when externals are resolved.
    struct Target {
        std::shared_ptr<xmlSchema> schema;
        std::set<std::string> namespaces;
        ParseError failure;  // non-zero: a schema the document names is unusable
    };

    Target ValidationTarget() {
        Target target;
        // An empty cache counts as none, so the schema stays null unless the document names one.
        SchemaCache::Impl* cache = schemas && schemas->length() > 0 ? &schemas->impl() : nullptr;
        if (cache != nullptr) {
            target.schema = cache->Schema();  // a broken cached schema is a failure of the call
            target.namespaces = cache->namespaces;
        }
        if (!resolveExternals) return target;
        std::vector<SchemaSource> sources = cache != nullptr ? cache->Sources() : std::vector<SchemaSource>{};
        bool extra = false;
        for (const SchemaSource& hint : ReadSchemaHints(path)) {
            // A cached schema wins over the document's hint for the same namespace, and the first
            // hint over later ones. With A cached and hints A, B, B, only the first B is added.
            if (target.namespaces.count(hint.namespaceUri) != 0) continue;
            try {
                RequireSchemaHint(hint.location);
            } catch (const XsdError& e) {
                target.failure = ParseError{e.code(), e.what(), "", 0, 0, 0, path};
                return target;
            }
            try {
                // The parsed result is dropped at once; the call is made for its checks, so that a
                // bad schema is reported by itself and not as an error of the wrapper, which reads
                // the location again.
                ReadSchemaDocument(hint.namespaceUri, hint.location);
            } catch (const XsdError& e) {
                target.failure = ParseError{e.code(), std::string("Nie można użyć schematu wskazanego w dokumencie: ") + e.what(),
                                            "", 0, 0, 0, path};
                return target;
            }
            sources.push_back(hint);
            target.namespaces.insert(hint.namespaceUri);
            extra = true;
        }
        // Nothing new was named, so the cache's own schema serves and no wrapper is compiled.
        if (!extra) return target;
        try {
            target.schema = CompileWrapper(sources);
        } catch (const XsdError& e) {
            // target.schema may still hold the cache's schema at this point, so callers must look
            // at failure before they use it.
            target.failure = ParseError{e.code(), std::string("Nie można użyć schematu wskazanego w dokumencie: ") + e.what(),
                                        "", 0, 0, 0, path};
        }
        return target;
    }

    // Runs the parse that load put off, without a schema, so only syntax errors can come out of
    // it. In state None nothing runs and loaded keeps its initial "not loaded" error.
    void EnsureLoaded() {
        if (state != State::Pending) return;
        detail::PassOptions options;
        Settle(detail::RunPass(path, options), false);
    }
};

Document::Document() : impl_(std::make_unique<Impl>()) { InitLibxml(); }
Document::~Document() = default;
void Document::setAsync(bool value) { impl_->async = value; }
bool Document::async() const { return impl_->async; }
void Document::setValidateOnParse(bool value) { impl_->validateOnParse = value; }
bool Document::validateOnParse() const { return impl_->validateOnParse; }
void Document::setResolveExternals(bool value) { impl_->resolveExternals = value; }
bool Document::resolveExternals() const { return impl_->resolveExternals; }
void Document::setSchemas(std::shared_ptr<SchemaCache> cache) { impl_->schemas = std::move(cache); }
std::shared_ptr<SchemaCache> Document::schemas() const { return impl_->schemas; }

LoadResult Document::load(const std::string& path) {
    InitLibxml();
    Impl& d = *impl_;
    detail::SchemaReading reading;
    d.path = path;
    d.syntaxFailed = false;
    d.loaded = ParseError{};
    // Set before ValidationTarget, which throws when a cached schema cannot be compiled. The
    // document then stays Pending, and its syntax can still be checked later.
    d.state = Impl::State::Pending;
    if (!d.validateOnParse) return LoadResult(*this);
    const Impl::Target target = d.ValidationTarget();
    if (target.failure.errorCode != code::Ok) {
        d.loaded = target.failure;
        d.state = Impl::State::Done;
        return LoadResult(*this);
    }
    // Without a schema the load only parses, and waits until it is looked at.
    if (!target.schema) return LoadResult(*this);
    detail::PassOptions options;
    // The options hold bare pointers into target, which therefore has to outlive the pass.
    options.schema = target.schema.get();
    options.namespaces = &target.namespaces;
    d.Settle(detail::RunPass(path, options), true);
    return LoadResult(*this);
}

ParseError Document::validate() {
    InitLibxml();
    Impl& d = *impl_;
    if (d.state == Impl::State::None) return d.loaded;
    // A document with a syntax error is not read again; its load error is the answer. One that
    // failed only against the schema goes on and is validated anew.
    if (d.state == Impl::State::Done && d.syntaxFailed) return d.loaded;
    detail::SchemaReading reading;
    const Impl::Target target = d.ValidationTarget();
    if (target.failure.errorCode != code::Ok) return target.failure;
    detail::PassOptions options;
    options.namespaces = &target.namespaces;
    // Unlike load, which returns early without a schema, this pass runs even when target.schema is
    // null, and the flag tells it that one was required.
    options.requireSchema = true;
    options.schema = target.schema.get();
    detail::PassResult pass = detail::RunPass(d.path, options);
    // If the pass settles whether the file is well-formed, the put-off load is done too and needs
    // no parse of its own. An outcome already Done is left alone.
    if (d.state == Impl::State::Pending) d.Settle(pass, false);
    return pass.error;
}

// The first call after a put-off load parses the whole file, although the method is const. The
// reference points into the document, so the next load changes what it shows.
const ParseError& Document::parseError() const {
    impl_->EnsureLoaded();
    return impl_->loaded;
}

// Asking for the result is what triggers a put-off parse. The result refers back to its document
// and so must not outlive it.
LoadResult::operator bool() const { return document_->parseError().errorCode == code::Ok; }

}  // namespace zv::xsd
