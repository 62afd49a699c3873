#pragma once
#include <set>
#include <string>

#include <libxml/xmlschemas.h>

#include "XsdValidator.h"

namespace zv::xsd::detail {

struct PassOptions {
    xmlSchemaPtr schema = nullptr;        // null: well-formedness only
    const std::set<std::string>* namespaces = nullptr;  // with schema: what the cache covers
    bool requireSchema = false;           // validate(): no schema at all is an error too
};

struct PassResult {
    ParseError error;            // errorCode 0: well-formed (and valid)
    bool wellFormedKnown = false;  // the whole file was read, or a syntax error found
    bool wellFormed = false;
};

// Reads the file once with libxml2's reader, validating as it goes when a
// schema is given; no tree is kept. Stops at the first error.
PassResult RunPass(const std::string& path, const PassOptions& options);

}  // namespace zv::xsd::detail
