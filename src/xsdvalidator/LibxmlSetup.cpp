#include "LibxmlSetup.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include <chrono>
#include <cstdio>
#include <set>

#include <libxml/catalog.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>

#include "XsdValidator.h"
#include "files/Utf8File.h"
#include "platform/LibxmlEncodings.h"
#include "runcontrol/RunControl.h"
#include "schemastore/SchemaStore.h"

namespace zv::xsd::detail {
namespace {

namespace store = zv::schemastore;
using Clock = std::chrono::steady_clock;

thread_local FetchFailure tFirstFetchFailure;
thread_local bool tExternalsAllowed = true;
thread_local int tSchemaReadingDepth = 0;
thread_local Clock::time_point tSchemaDeadline{};

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// ---- local files, read by us ------------------------------------------------
// libxml2 never opens a file on its own: whatever it reads by name (the
// document's schema hints, a catalog) comes through here, and only regular
// files are opened.

int LocalMatch(const char* uri) { return uri != nullptr && store::IsLocal(uri) ? 1 : 0; }

void* LocalOpen(const char* uri) {
    const std::string path = store::LocalPathOf(uri);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(files::PathFromUtf8(path), ec)) return nullptr;
    return files::OpenForReading(path);
}

int LocalRead(void* context, char* buffer, int len) {
    std::FILE* file = static_cast<std::FILE*>(context);
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(len), file);
    if (n == 0 && std::ferror(file)) return -1;
    return static_cast<int>(n);
}

int LocalClose(void* context) { return std::fclose(static_cast<std::FILE*>(context)) == 0 ? 0 : -1; }

// ---- which documents may be read --------------------------------------------
// Only the schema itself and the documents that schema documents name in
// xs:include, xs:import and xs:redefine are read: each document is looked
// at before libxml2 gets it, and what it names is noted as expected. A load
// of anything else (an external entity, which libxml2 loads with a parser of
// its own) is refused. A document that came from a web address (or stands in
// for one) never gets a local file: what it names there is noted as refused.
// Both lists belong to the schema reading under way on this thread.

thread_local std::set<std::string> tExpected;
thread_local std::set<std::string> tRefusedLocal;

std::string LoadKey(const std::string& location) {
    if (!store::IsLocal(location)) return location;
    std::string path = store::LocalPathOf(location);
    std::error_code ec;
    if (!StartsWithNoCase(location, "file:") && path.find('%') != std::string::npos &&
        !std::filesystem::exists(files::PathFromUtf8(path), ec)) {
        if (char* unescaped = xmlURIUnescapeString(path.c_str(), 0, nullptr)) {
            path = unescaped;
            xmlFree(unescaped);
        }
    }
    const std::filesystem::path absolute = std::filesystem::absolute(files::PathFromUtf8(path), ec);
    return ec ? path : absolute.lexically_normal().u8string();
}

void NoteImports(xmlDocPtr doc) {
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (root == nullptr) return;
    const bool fromWeb = doc->URL != nullptr && !store::IsLocal(reinterpret_cast<const char*>(doc->URL));
    for (const xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::string name = reinterpret_cast<const char*>(node->name);
        if (name != "import" && name != "include" && name != "redefine") continue;
        xmlChar* location = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>("schemaLocation"));
        if (location == nullptr) continue;
        // Resolved as libxml2 resolves it, xml:base included.
        xmlChar* base = xmlNodeGetBase(doc, node);
        xmlChar* resolved = xmlBuildURI(location, base);
        const std::string target = reinterpret_cast<const char*>(resolved != nullptr ? resolved : location);
        xmlFree(resolved);
        xmlFree(base);
        xmlFree(location);
        if (tExpected.size() + tRefusedLocal.size() > 100000) continue;
        if (fromWeb && store::IsLocal(target))
            tRefusedLocal.insert(LoadKey(target));
        else
            tExpected.insert(LoadKey(target));
    }
}

void NoteImports(const store::Document& document) {
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(document.bytes.data(), static_cast<int>(document.bytes.size()), document.base.c_str(), nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (doc) NoteImports(doc.get());
}

std::int32_t CodeOf(store::Failure failure) {
    switch (failure) {
    case store::Failure::FileMissing: return code::FileNotFound;
    case store::Failure::HttpStatus: return code::HttpStatus;
    case store::Failure::Unsupported:
    case store::Failure::Refused: return code::UnsupportedLocation;
    case store::Failure::NoAnswer:
    case store::Failure::Stalled:
    case store::Failure::OutOfTime: return code::ServerSilent;
    case store::Failure::TooLarge:
    case store::Failure::Cancelled: return code::Internal;
    default: return code::HostUnreachable;
    }
}

store::Wait CurrentWait() {
    store::Wait wait;
    if (RunControl* control = RunControl::Current()) {
        wait.deadline = control->SchemaDeadline(std::chrono::seconds(kSchemaSeconds));
        wait.cancelled = [control] { return control->Cancelled(); };
    } else if (tSchemaReadingDepth > 0) {
        wait.deadline = tSchemaDeadline;
    } else {
        wait.deadline = Clock::now() + std::chrono::seconds(kSchemaSeconds);
    }
    return wait;
}

// Hands libxml2 a document we have read ourselves.
xmlParserInputPtr MemoryInput(xmlParserCtxtPtr ctxt, const std::string& bytes, const std::string& name) {
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateMem(bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
    if (buffer == nullptr) return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
    if (input == nullptr) {
        xmlFreeParserInputBuffer(buffer);
        return nullptr;
    }
    input->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(name.c_str())));
    return input;
}

// Every document libxml2 asks for by name passes here. Only the schema
// documents that a schema's xs:include, xs:import and xs:redefine name are
// read (a load with no input open yet on its parser); a DTD or an entity,
// which is read from inside a document, never is.
xmlParserInputPtr EntityLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
    (void)id;
    if (url == nullptr) return nullptr;
    if (!ExternalsPolicy::Allowed()) return nullptr;
    std::string location(url);
    if (ctxt != nullptr && ctxt->inputNr > 0) {
        FetchLog::Record(code::UnsupportedLocation, location,
                         "schemat odwołuje się do zewnętrznej definicji DTD lub encji, a tych się nie czyta");
        return nullptr;
    }
    // Once one document failed, the schema cannot be used: nothing more is fetched.
    if (FetchLog::First().code != 0) return nullptr;
    const std::string key = LoadKey(location);
    if (tExpected.count(key) == 0) {
        FetchLog::Record(code::UnsupportedLocation, location,
                         tRefusedLocal.count(key) != 0
                             ? "schemat pobrany z adresu internetowego nie może wskazywać pliku lokalnego"
                             : "schemat odwołuje się do zewnętrznej encji, a tych się nie czyta");
        return nullptr;
    }
    if (store::IsLocal(location)) location = key;
    try {
        const store::Document document = store::Fetch(location, CurrentWait());
        NoteImports(document);
        if (RunControl* control = RunControl::Current()) {
            control->SchemaNote(location, document.note);
            control->SchemaRead(location, store::OriginName(document.from));
            control->SchemaContent(location, document.bytes);
        }
        return MemoryInput(ctxt, document.bytes, document.base);
    } catch (const store::FetchError& e) {
        FetchLog::Record(CodeOf(e.failure()), location, e.cause(), e.failure() == store::Failure::Cancelled);
    } catch (const std::exception&) {
        FetchLog::Record(code::Internal, location, "błąd wewnętrzny podczas odczytu");
    }
    return nullptr;
}

void Silent(void*, const char*, ...) {}
void SilentStructured(void*, xmlErrorPtr) {}

}  // namespace

void FetchLog::Clear() { tFirstFetchFailure = FetchFailure{}; }

void FetchLog::Record(std::int32_t failure, const std::string& location, const std::string& cause, bool cancelled) {
    if (tFirstFetchFailure.code == 0) tFirstFetchFailure = FetchFailure{failure, location, cause, cancelled};
}

SchemaReading::SchemaReading() {
    if (tSchemaReadingDepth++ == 0) {
        tSchemaDeadline = Clock::now() + std::chrono::seconds(kSchemaSeconds);
        tExpected.clear();
        tRefusedLocal.clear();
    }
}

void ExpectSchemaDocument(const std::string& location) { tExpected.insert(LoadKey(location)); }

void ExpectImportsOf(xmlDocPtr doc) {
    if (doc != nullptr) NoteImports(doc);
}
SchemaReading::~SchemaReading() { --tSchemaReadingDepth; }

const FetchFailure& FetchLog::First() { return tFirstFetchFailure; }

ExternalsPolicy::ExternalsPolicy(bool allowed) : previous_(tExternalsAllowed) { tExternalsAllowed = allowed; }
ExternalsPolicy::~ExternalsPolicy() { tExternalsAllowed = previous_; }
bool ExternalsPolicy::Allowed() { return tExternalsAllowed; }

ErrorCollector::ErrorCollector()
    : previousHandler_(xmlStructuredError), previousContext_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(this, &ErrorCollector::Handler);
}

ErrorCollector::~ErrorCollector() { xmlSetStructuredErrorFunc(previousContext_, previousHandler_); }

void ErrorCollector::Handler(void* self, xmlErrorPtr error) {
    if (self != nullptr && error != nullptr) static_cast<ErrorCollector*>(self)->Take(*error);
}

void ErrorCollector::Take(const xmlError& error) {
    Entry& slot = error.level == XML_ERR_WARNING ? firstWarning : firstError;
    if (slot.set) return;
    slot.set = true;
    slot.domain = error.domain;
    slot.code = error.code;
    slot.level = error.level;
    slot.message = error.message != nullptr ? error.message : "";
    while (!slot.message.empty() && (slot.message.back() == '\n' || slot.message.back() == '\r')) {
        slot.message.pop_back();
    }
    slot.file = error.file != nullptr ? error.file : "";
    slot.line = error.line;
    slot.column = error.int2;
    slot.str1 = error.str1 != nullptr ? error.str1 : "";
    slot.str2 = error.str2 != nullptr ? error.str2 : "";
    slot.str3 = error.str3 != nullptr ? error.str3 : "";
    slot.int1 = error.int1;
}

LocationKind ClassifyLocation(const std::string& location) {
    if (location.empty()) return LocationKind::Empty;
    if (StartsWithNoCase(location, "http://") || StartsWithNoCase(location, "https://")) return LocationKind::Http;
    if (StartsWithNoCase(location, "file:")) return LocationKind::FileUrl;
    // A scheme is letters, digits, "+", "-", "." before a colon; a one-letter
    // "scheme" is a Windows drive.
    const std::size_t colon = location.find(':');
    if (colon != std::string::npos && colon > 1) {
        const bool scheme = std::all_of(location.begin(), location.begin() + static_cast<std::ptrdiff_t>(colon),
                                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; });
        if (scheme && std::isalpha(static_cast<unsigned char>(location[0]))) return LocationKind::Unsupported;
    }
    return LocationKind::LocalPath;
}

std::string LocalPathOf(const std::string& location) { return store::LocalPathOf(location); }

std::string LibxmlReference(const std::string& absoluteLocation) {
#ifdef _WIN32
    const std::string& path = absoluteLocation;
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       (path[2] == '\\' || path[2] == '/');
    if (!drive) return absoluteLocation;
    static const char* const hex = "0123456789ABCDEF";
    std::string uri = "file:///";
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            uri += '/';
        } else if (u <= 0x20 || c == '%' || c == '#' || c == '?' || c == '"' || u == 0x7F) {
            uri += '%';
            uri += hex[u >> 4];
            uri += hex[u & 0xF];
        } else {
            uri += c;
        }
    }
    return uri;
#else
    return absoluteLocation;
#endif
}

std::string AbsoluteLocation(const std::string& location) {
    const LocationKind kind = ClassifyLocation(location);
    if (kind != LocationKind::LocalPath && kind != LocationKind::FileUrl) return location;
    if (files::IsDeviceNamespacePath(LocalPathOf(location))) return LocalPathOf(location);
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(files::PathFromUtf8(LocalPathOf(location)), ignored);
    return absolute.empty() ? LocalPathOf(location) : absolute.lexically_normal().u8string();
}

}  // namespace zv::xsd::detail

namespace zv::xsd {

void InitLibxml() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::InitLibxml2();
        // Only regular local files, opened by us: libxml2's own file, HTTP
        // and FTP readers and its gzip reader are dropped. Schema documents
        // come through the entity loader, which asks the schema store.
        xmlCleanupInputCallbacks();
        xmlRegisterInputCallbacks(&detail::LocalMatch, &detail::LocalOpen, &detail::LocalRead, &detail::LocalClose);
        xmlSetExternalEntityLoader(&detail::EntityLoader);
        // XML catalogs are the schema store's (it reads them itself, within
        // the request's time); libxml2 never consults one of its own, nor
        // one a document names in an oasis-xml-catalog instruction.
        xmlCatalogSetDefaults(XML_CATA_ALLOW_NONE);
        // Nothing reaches stdout or stderr, on this thread or any later one.
        xmlThrDefSetGenericErrorFunc(nullptr, &detail::Silent);
        xmlThrDefSetStructuredErrorFunc(nullptr, &detail::SilentStructured);
    });
    // The handlers are per thread in libxml2; a handler someone set later on
    // this thread is left alone.
    thread_local bool silenced = false;
    if (!silenced) {
        silenced = true;
        xmlSetGenericErrorFunc(nullptr, &detail::Silent);
    }
}

}  // namespace zv::xsd
