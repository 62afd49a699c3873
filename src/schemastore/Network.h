#pragma once
#include <string>

#include "SchemaStore.h"

namespace zv::schemastore::detail {

// A conditional request: the validators of the copy already held.
struct Conditions {
    std::string etag;
    std::string lastModified;
};

struct Response {
    bool notModified = false;  // 304: the copy held is current
    std::string body;
    std::string etag;
    std::string lastModified;
    std::string effectiveUrl;  // after redirects
};

// GET over http/https (redirects followed, at most 64 MB). Ends at the
// wait's deadline, after its stall time without data, or at once when the
// wait is cancelled. Throws FetchError.
Response Get(const std::string& url, const Conditions& conditions, const Wait& wait);

}  // namespace zv::schemastore::detail
