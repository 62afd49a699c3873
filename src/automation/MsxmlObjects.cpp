/*
 * Wraps the XSD validator's cache, document and parse error as objects whose members are looked up
 * by name. Each constructor registers lambdas that convert between Variant and the validator's own
 * types, and DispatchObject runs them on request. A cache object is put into a document through
 * "schemas", after which both share one xsd::SchemaCache. The factories that create these objects
 * are held by a Registry, and DefaultRegistry supplies a shared one.
 */
#include "MsxmlObjects.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "AutomationError.h"
#include "xsdvalidator/XsdValidator.h"

namespace zv::automation {

namespace {

class SchemaCacheObject : public DispatchObject {
public:
    // The cache is held by shared_ptr because a document may go on using it after this object is
    // released. The lambdas capture this, so a copy of the object would still act on the original.
    SchemaCacheObject() : DispatchObject(SchemaCacheProgramId), cache_(std::make_shared<xsd::SchemaCache>()) {
        AddProperty(
            "validateOnLoad", [this] { return Variant(cache_->validateOnLoad()); },
            [this](const Variant& v) { cache_->setValidateOnLoad(v.ToBoolean()); });
        // DispatchObject::Call has checked that there are exactly two arguments, so a[0] and a[1]
        // exist. The empty Variant stands for no result.
        AddMethod("add", 2, [this](const std::vector<Variant>& a) {
            cache_->add(a[0].ToText(), a[1].ToText());
            return Variant();
        });
        AddProperty("length", [this] { return Variant(static_cast<std::int32_t>(cache_->length())); });
    }

    const std::shared_ptr<xsd::SchemaCache>& Cache() const { return cache_; }

private:
    std::shared_ptr<xsd::SchemaCache> cache_;
};

// A position as an automation value: a 32-bit integer as long as it fits;
// past 2 GiB the same decimal digits as text, rather than a wrapped number.
Variant PositionValue(std::int64_t value) {
    // Both limits are included: 2147483647 is returned as an integer, 2147483648 as the text
    // "2147483648".
    if (value >= INT32_MIN && value <= INT32_MAX) return Variant(static_cast<std::int32_t>(value));
    return Variant(std::to_string(value));
}

// A snapshot of the parse error at the moment it was asked for.
class ParseErrorObject : public DispatchObject {
public:
    // The error is taken by value, so a later load of the document does not alter an object
    // already handed out.
    explicit ParseErrorObject(xsd::ParseError error) : DispatchObject("DOMParseError"), error_(std::move(error)) {
        AddProperty("errorCode", [this] { return Variant(error_.errorCode); });
        AddProperty("reason", [this] { return Variant(error_.reason); });
        AddProperty("line", [this] { return PositionValue(error_.line); });
        AddProperty("linepos", [this] { return PositionValue(error_.linepos); });
        AddProperty("filepos", [this] { return PositionValue(error_.filepos); });
        AddProperty("srcText", [this] { return Variant(error_.srcText); });
        AddProperty("url", [this] { return Variant(error_.url); });
    }

private:
    xsd::ParseError error_;
};

class DocumentObject : public DispatchObject {
public:
    DocumentObject() : DispatchObject(DOMDocumentProgramId), document_(std::make_unique<xsd::Document>()) {
        AddProperty(
            "async", [this] { return Variant(document_->async()); },
            [this](const Variant& v) { document_->setAsync(v.ToBoolean()); });
        AddProperty(
            "validateOnParse", [this] { return Variant(document_->validateOnParse()); },
            [this](const Variant& v) { document_->setValidateOnParse(v.ToBoolean()); });
        AddProperty(
            "resolveExternals", [this] { return Variant(document_->resolveExternals()); },
            [this](const Variant& v) { document_->setResolveExternals(v.ToBoolean()); });
        // The getter returns the very object that was put, not a new wrapper around its cache, and
        // an empty Variant when none is set.
        AddProperty(
            "schemas", [this] { return schemas_ ? Variant(ObjectRef(schemas_)) : Variant(); },
            [this](const Variant& v) { SetSchemas(v); });
        AddMethod("load", 1, [this](const std::vector<Variant>& a) {
            // Converting the result makes the file be read here, inside the
            // call the caller times, rather than later at "parseError".
            const bool loaded = static_cast<bool>(document_->load(a[0].ToText()));
            return Variant(loaded);
        });
        // Each read builds a new object: a caller that wants several fields of one load can read
        // "parseError" once and keep the result.
        AddProperty("parseError",
                    [this] { return Variant(ObjectRef(std::make_shared<ParseErrorObject>(document_->parseError()))); });
    }

private:
    void SetSchemas(const Variant& value) {
        if (value.IsEmpty()) {
            document_->setSchemas(nullptr);
            schemas_.reset();
            return;
        }
        // The cast gives null for an object of another kind. The throw comes before anything is
        // changed, so a rejected value leaves the earlier schemas in force.
        auto cache = std::dynamic_pointer_cast<SchemaCacheObject>(value.ToObject());
        if (!cache)
            throw AutomationError("Type mismatch: " + value.Text() + " is not a " + SchemaCacheProgramId +
                                  " object");
        // This must precede the move below, which leaves cache null.
        document_->setSchemas(cache->Cache());
        schemas_ = std::move(cache);
    }

    std::unique_ptr<xsd::Document> document_;
    // Null exactly when the document has no schemas set through this object.
    std::shared_ptr<SchemaCacheObject> schemas_;
};

}  // namespace

void RegisterMsxmlObjects(Registry& registry) {
    // The factory makes a new object at each call, so two created caches share no schemas.
    registry.Register(SchemaCacheProgramId, [] { return std::make_shared<SchemaCacheObject>(); });
    registry.Register(DOMDocumentProgramId, [] { return std::make_shared<DocumentObject>(); });
}

const Registry& DefaultRegistry() {
    // Built at the first call; the language guarantees that this happens once even when several
    // threads arrive together. Callers get a const reference, so they cannot register more through
    // it.
    static const Registry registry = [] {
        Registry r;
        RegisterMsxmlObjects(r);
        return r;
    }();
    return registry;
}

}  // namespace zv::automation
