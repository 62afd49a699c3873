#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zv::schemastore::detail {

// Reads a catalog file by its location (a local path, a file: URL or a web
// address): its bytes, or nothing when it cannot be had. It decides what
// may be read and how long it may take; it may throw to end the lookup (a
// stop).
using CatalogReader = std::function<std::optional<std::string>(const std::string& location)>;

// What the OASIS XML catalogs `files` map `address` to, or empty: in each
// file in turn, first as a URI (uri, rewriteURI, delegateURI and
// delegateSystem, nextCatalog), then as a system identifier (system,
// rewriteSystem, delegateSystem, nextCatalog), as libxml2 resolves them.
// Every catalog, the ones delegated to and chained included, is read
// through `read`; a catalog that cannot be read or is no catalog counts as
// empty. A catalog once read is kept while its bytes stay the same.
std::string ResolveInCatalogs(const std::vector<std::string>& files, const std::string& address, const CatalogReader& read);

}  // namespace zv::schemastore::detail
