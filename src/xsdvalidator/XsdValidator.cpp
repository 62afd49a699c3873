#include "XsdValidator.h"

namespace zv::xsd {

XsdError::XsdError(std::int32_t code, const std::string& text) : std::runtime_error(text), code_(code) {}

struct SchemaCache::Impl {
    bool validateOnLoad = true;
};

SchemaCache::SchemaCache() : impl_(std::make_unique<Impl>()) {}
SchemaCache::~SchemaCache() = default;
void SchemaCache::setValidateOnLoad(bool value) { impl_->validateOnLoad = value; }
bool SchemaCache::validateOnLoad() const { return impl_->validateOnLoad; }
void SchemaCache::add(const std::string&, const std::string&) {
    throw XsdError(code::Internal, "The XSD validator is being built");
}
std::size_t SchemaCache::length() const { return 0; }
std::vector<std::string> SchemaCache::namespaceURIs() const { return {}; }

struct Document::Impl {
    bool async = true, validateOnParse = true, resolveExternals = false;
    std::shared_ptr<SchemaCache> schemas;
    ParseError error{code::NotLoaded, "No document has been loaded", "", 0, 0, 0, ""};
};

Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;
void Document::setAsync(bool value) { impl_->async = value; }
bool Document::async() const { return impl_->async; }
void Document::setValidateOnParse(bool value) { impl_->validateOnParse = value; }
bool Document::validateOnParse() const { return impl_->validateOnParse; }
void Document::setResolveExternals(bool value) { impl_->resolveExternals = value; }
bool Document::resolveExternals() const { return impl_->resolveExternals; }
void Document::setSchemas(std::shared_ptr<SchemaCache> cache) { impl_->schemas = std::move(cache); }
std::shared_ptr<SchemaCache> Document::schemas() const { return impl_->schemas; }
LoadResult Document::load(const std::string&) { return LoadResult(*this); }
ParseError Document::validate() { return impl_->error; }
const ParseError& Document::parseError() const { return impl_->error; }

LoadResult::operator bool() const { return document_->parseError().errorCode == code::Ok; }

void InitLibxml() {}

}  // namespace zv::xsd
