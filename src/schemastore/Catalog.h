#pragma once
#include <string>
#include <vector>

namespace zv::schemastore::detail {

// What the OASIS XML catalogs `files` map `address` to (a URI entry first,
// then a system entry, rewrites and delegation included), or empty. The
// catalogs are read once per list of files; libxml2 does the reading, so
// every engine maps an address exactly as libxml2's own tools would.
std::string ResolveInCatalogs(const std::vector<std::string>& files, const std::string& address);

}  // namespace zv::schemastore::detail
