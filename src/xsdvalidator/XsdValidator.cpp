#include "XsdValidator.h"

#include <filesystem>
#include <set>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include "LibxmlSetup.h"
#include "StreamPass.h"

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

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string NamespaceText(const std::string& uri) { return uri.empty() ? "no target namespace" : "the target namespace " + Quoted(uri); }

std::string WithPlace(const ErrorCollector::Entry& e) {
    std::string text = e.message;
    if (e.line > 0) {
        text += " (";
        if (!e.file.empty()) text += e.file + ", ";
        text += "line " + std::to_string(e.line) + ")";
    }
    return text;
}

// A failed fetch of the schema itself or of one it imports or includes.
[[noreturn]] void ThrowFetchFailure(const std::string& location, const detail::FetchFailure& failure) {
    std::string text = "Cannot read the schema " + Quoted(location);
    if (failure.location != location && failure.location != detail::AbsoluteLocation(location)) {
        text += ": cannot read " + Quoted(failure.location) + " that it refers to";
    }
    throw XsdError(failure.code, text + ": " + failure.cause);
}

void CheckLocation(const std::string& location) {
    switch (ClassifyLocation(location)) {
    case LocationKind::Empty:
        throw XsdError(code::EmptyLocation, "No schema location was given");
    case LocationKind::Unsupported:
        throw XsdError(code::UnsupportedLocation,
                       "Cannot read the schema " + Quoted(location) + ": only local files and http/https addresses are read");
    case LocationKind::LocalPath:
    case LocationKind::FileUrl: {
        std::error_code ec;
        const std::string path = detail::LocalPathOf(location);
        if (!std::filesystem::exists(path, ec)) {
            throw XsdError(code::FileNotFound, "Cannot read the schema " + Quoted(location) + ": no such file");
        }
        if (std::filesystem::is_directory(path, ec)) {
            throw XsdError(code::FileNotFound, "Cannot read the schema " + Quoted(location) + ": it is a folder");
        }
        break;
    }
    case LocationKind::Http:
        break;
    }
}

// Reads a schema document and checks that it is a schema for namespaceUri.
DocPtr ReadSchemaDocument(const std::string& namespaceUri, const std::string& location) {
    CheckLocation(location);
    const std::string absolute = detail::AbsoluteLocation(location);
    ErrorCollector errors;
    FetchLog::Clear();
    DocPtr doc(xmlReadFile(absolute.c_str(), nullptr, 0));
    if (FetchLog::First().code != 0) ThrowFetchFailure(location, FetchLog::First());
    if (!doc) {
        throw XsdError(code::NotASchema, "The schema " + Quoted(location) + " is not well-formed XML: " +
                                             (errors.firstError.set ? WithPlace(errors.firstError) : std::string("unreadable")));
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    const bool isSchema = root != nullptr && root->ns != nullptr &&
                          xmlStrEqual(root->ns->href, reinterpret_cast<const xmlChar*>(kXsdNamespace)) &&
                          xmlStrEqual(root->name, reinterpret_cast<const xmlChar*>("schema"));
    if (!isSchema) {
        const std::string name = root != nullptr ? reinterpret_cast<const char*>(root->name) : "";
        throw XsdError(code::NotASchema,
                       Quoted(location) + " is not an XML schema: its document element is " + Quoted(name) + ", not xs:schema");
    }
    std::string target;
    if (xmlChar* value = xmlGetNoNsProp(root, reinterpret_cast<const xmlChar*>("targetNamespace"))) {
        target = reinterpret_cast<const char*>(value);
        xmlFree(value);
    }
    if (target != namespaceUri) {
        throw XsdError(code::NamespaceMismatch, "The schema " + Quoted(location) + " has " + NamespaceText(target) +
                                                    ", but it was added for " +
                                                    (namespaceUri.empty() ? std::string("no namespace") : "the namespace " + Quoted(namespaceUri)));
    }
    return doc;
}

// Compiles a parsed schema (or an in-memory wrapper); what it imports is fetched now.
std::shared_ptr<xmlSchema> Compile(xmlSchemaParserCtxtPtr context, const std::string& location) {
    if (context == nullptr) throw XsdError(code::Internal, "The schema compiler could not start");
    ErrorCollector errors;
    xmlSchemaSetParserStructuredErrors(context, &ErrorCollector::Handler, &errors);
    FetchLog::Clear();
    xmlSchemaPtr schema = xmlSchemaParse(context);
    xmlSchemaFreeParserCtxt(context);
    std::shared_ptr<xmlSchema> owned(schema, SchemaDeleter{});
    if (FetchLog::First().code != 0) ThrowFetchFailure(location, FetchLog::First());
    if (!owned || errors.firstError.set) {
        throw XsdError(code::SchemaCompile,
                       "The schema " + Quoted(location) + " is in error: " +
                           (errors.firstError.set ? WithPlace(errors.firstError) : std::string("it could not be compiled")));
    }
    return owned;
}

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

}  // namespace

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
        Entry entry{namespaceUri, location, ReadSchemaDocument(namespaceUri, location), nullptr};
        if (validateOnLoad) entry.compiled = Compile(xmlSchemaNewDocParserCtxt(entry.doc.get()), location);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->namespaceUri == namespaceUri) {
                entries.erase(it);
                break;
            }
        }
        entries.push_back(std::move(entry));
        namespaces.insert(namespaceUri);
        combined.reset();
    }

    // The one compiled schema a validation uses: the schema itself when the
    // cache holds one, else a wrapper that imports each.
    xmlSchemaPtr Schema() {
        if (combined) return combined.get();
        if (entries.empty()) return nullptr;
        if (entries.size() == 1) {
            Entry& only = entries.front();
            if (!only.compiled) only.compiled = Compile(xmlSchemaNewDocParserCtxt(only.doc.get()), only.location);
            combined = only.compiled;
            return combined.get();
        }
        std::string wrapper = std::string("<xs:schema xmlns:xs=\"") + kXsdNamespace + "\">";
        std::string names;
        for (const Entry& entry : entries) {
            const std::string at = AttributeEscaped(detail::AbsoluteLocation(entry.location));
            if (entry.namespaceUri.empty()) {
                wrapper += "<xs:include schemaLocation=\"" + at + "\"/>";
            } else {
                wrapper += "<xs:import namespace=\"" + AttributeEscaped(entry.namespaceUri) + "\" schemaLocation=\"" + at + "\"/>";
            }
            names += (names.empty() ? "" : ", ") + Quoted(entry.location);
        }
        wrapper += "</xs:schema>";
        combined = Compile(xmlSchemaNewMemParserCtxt(wrapper.data(), static_cast<int>(wrapper.size())), names);
        return combined.get();
    }
};

SchemaCache::SchemaCache() : impl_(std::make_unique<Impl>()) { InitLibxml(); }
SchemaCache::~SchemaCache() = default;
void SchemaCache::setValidateOnLoad(bool value) { impl_->validateOnLoad = value; }
bool SchemaCache::validateOnLoad() const { return impl_->validateOnLoad; }
void SchemaCache::add(const std::string& namespaceUri, const std::string& location) {
    InitLibxml();
    impl_->Add(namespaceUri, location);
}
std::size_t SchemaCache::length() const { return impl_->entries.size(); }
std::vector<std::string> SchemaCache::namespaceURIs() const {
    std::vector<std::string> uris;
    for (const auto& entry : impl_->entries) uris.push_back(entry.namespaceUri);
    return uris;
}

struct Document::Impl {
    enum class State { None, Pending, Done };

    bool async = true;
    bool validateOnParse = true;
    bool resolveExternals = false;
    std::shared_ptr<SchemaCache> schemas;
    std::string path;
    State state = State::None;
    bool syntaxFailed = false;
    ParseError loaded{code::NotLoaded, "No document has been loaded", "", 0, 0, 0, ""};

    void Settle(const detail::PassResult& pass, bool validated) {
        if (validated && !pass.wellFormedKnown) {
            // Stopped at a validity error: that is the load's outcome.
            loaded = pass.error;
            state = State::Done;
            return;
        }
        if (!pass.wellFormedKnown) return;  // still to be learnt
        syntaxFailed = !pass.wellFormed;
        loaded = syntaxFailed || validated ? pass.error : ParseError{};
        loaded.url = path;
        state = State::Done;
    }

    void EnsureLoaded() {
        if (state != State::Pending) return;
        detail::PassOptions options;
        options.resolveExternals = resolveExternals;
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
    d.path = path;
    d.syntaxFailed = false;
    d.loaded = ParseError{};
    const bool validating = d.validateOnParse && d.schemas && d.schemas->length() > 0;
    if (!validating) {
        d.state = Impl::State::Pending;
        return LoadResult(*this);
    }
    detail::PassOptions options;
    options.schema = d.schemas->impl().Schema();
    options.namespaces = &d.schemas->impl().namespaces;
    options.resolveExternals = d.resolveExternals;
    d.state = Impl::State::Pending;
    d.Settle(detail::RunPass(path, options), true);
    return LoadResult(*this);
}

ParseError Document::validate() {
    InitLibxml();
    Impl& d = *impl_;
    if (d.state == Impl::State::None) return d.loaded;
    if (d.state == Impl::State::Done && d.syntaxFailed) return d.loaded;
    detail::PassOptions options;
    options.resolveExternals = d.resolveExternals;
    static const std::set<std::string> kNone;
    options.namespaces = &kNone;
    options.requireSchema = true;
    if (d.schemas && d.schemas->length() > 0) {
        options.schema = d.schemas->impl().Schema();
        options.namespaces = &d.schemas->impl().namespaces;
    }
    detail::PassResult pass = detail::RunPass(d.path, options);
    if (d.state == Impl::State::Pending) d.Settle(pass, false);
    return pass.error;
}

const ParseError& Document::parseError() const {
    impl_->EnsureLoaded();
    return impl_->loaded;
}

LoadResult::operator bool() const { return document_->parseError().errorCode == code::Ok; }

}  // namespace zv::xsd
