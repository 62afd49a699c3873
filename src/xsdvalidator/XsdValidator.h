#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ErrorCodes.h"

// An XSD validator over libxml2: a schema cache that compiles schemas by
// namespace, and a document that reads an XML file as a stream and checks it
// against the cache. Texts are UTF-8. Nothing here prints to stdout/stderr.
namespace zv::xsd {

// A failed operation (a schema that cannot be read or compiled, ...).
// what() is the failure text; it names the location and the cause.
class XsdError : public std::runtime_error {
public:
    XsdError(std::int32_t code, const std::string& text);
    std::int32_t code() const noexcept { return code_; }

private:
    std::int32_t code_;
};

// What a load or a validation found. errorCode 0: no error; otherwise one of
// the codes in ErrorCodes.h. line and linepos are 1-based, filepos is the
// 0-based byte offset in the file; srcText is the source line of the error
// (cut to a bounded length around the error on very long lines), as UTF-8
// whatever the file's encoding. Positions are 64-bit: a file may be larger
// than 2 GiB.
struct ParseError {
    std::int32_t errorCode = code::Ok;
    std::string reason;
    std::string srcText;
    std::int64_t line = 0;
    std::int64_t linepos = 0;
    std::int64_t filepos = 0;
    std::string url;  // the file the error is in
};

// Sets up libxml2 once for the whole process: our http/https input through
// libcurl (libxml2's own HTTP and FTP clients are never used), the external
// entity loader and silent error handlers. Every entry point below calls it;
// it is safe to call again.
void InitLibxml();

class SchemaCache {
public:
    SchemaCache();
    virtual ~SchemaCache();
    SchemaCache(const SchemaCache&) = delete;
    SchemaCache& operator=(const SchemaCache&) = delete;

    // True (the default): add reads and compiles the schema at once and fails
    // on a schema error. False: add reads the schema and checks its target
    // namespace; compiling waits for the first validation.
    virtual void setValidateOnLoad(bool value);
    virtual bool validateOnLoad() const;

    // Reads the schema for namespaceUri (empty: a schema without target
    // namespace) from location: a local path, a file: URL or an http/https
    // address, following its imports and includes. Replaces an earlier
    // schema of that namespace. Throws XsdError.
    virtual void add(const std::string& namespaceUri, const std::string& location);

    virtual std::size_t length() const;
    virtual std::vector<std::string> namespaceURIs() const;

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

class Document;

// The outcome of Document::load. Reading the file is deferred while nobody
// looks: a load that does not validate is only carried out when this result
// is converted to bool or the document's parseError() is read, so a caller
// that loads and then validates reads the file once. Converting it after the
// document is gone is undefined.
class LoadResult {
public:
    explicit LoadResult(const Document& document) : document_(&document) {}
    operator bool() const;  // true: the file was read and is well-formed (and valid, if validated)

private:
    const Document* document_;
};

class Document {
public:
    Document();
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Kept and reported; every operation here is synchronous anyway.
    virtual void setAsync(bool value);
    virtual bool async() const;
    // With schemas set before load, load validates against them.
    virtual void setValidateOnParse(bool value);
    virtual bool validateOnParse() const;
    // Whether the document's own schema hints (xsi:schemaLocation,
    // xsi:noNamespaceSchemaLocation) are read. Default false. A document's
    // external DTD subset and external entities are never read.
    virtual void setResolveExternals(bool value);
    virtual bool resolveExternals() const;

    virtual void setSchemas(std::shared_ptr<SchemaCache> cache);
    virtual std::shared_ptr<SchemaCache> schemas() const;

    // Reads the file; with validateOnParse and schemas set, validates it in
    // the same pass. A failure is no exception: parseError() says why. Throws
    // XsdError only when the validation asked for cannot run (a schema that
    // fails to compile).
    virtual LoadResult load(const std::string& path);

    // Checks the loaded file against schemas(). A document that is not
    // valid, not loaded, or whose namespace has no schema in the cache gives
    // a non-zero errorCode. Throws XsdError when the check cannot run.
    virtual ParseError validate();

    // The outcome of the last load (NotLoaded before any load).
    virtual const ParseError& parseError() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zv::xsd
