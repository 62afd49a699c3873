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
    // The file was read to its end and is well-formed, with no document
    // type declaration (also when the validation stopped at an error before).
    bool wholeWellFormed = false;
};

// The deepest element nesting a document may have (libxml2's limit for
// huge documents); a deeper one is refused with kDepthReason.
constexpr unsigned kMaxDepth = 2048;
extern const char* const kDepthReason;

// Reads the file once with libxml2's parser, validating as it goes when a
// schema is given: on a thread of its own, which replays the parser's SAX
// events, for a UTF-8 file; plugged into the parser's events otherwise. No
// tree is kept. Reports the first error, unless the request running on this
// thread collects every error: then it goes on after each validity error
// and lists it in the request's error list. Reports its
// progress to that request and stops between two reads when it is cancelled
// (throws RunCancelled). A file it finds well-formed as a whole is noted in
// that request's control (NoteWholeWellFormed).
PassResult RunPass(const std::string& path, const PassOptions& options);

}  // namespace zv::xsd::detail
