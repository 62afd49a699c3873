#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CacheFolder.h"

namespace zv::schemastore::detail {

// One document as the cache keeps it.
struct CacheEntry {
    bool present = false;
    std::string address;
    std::string base;
    std::string etag;
    std::string lastModified;
    std::string bytes;
};

// How much the schema cache keeps.
struct CacheBounds {
    std::size_t entries = 1000;
    std::uint64_t bytes = 256ull << 20;
    int days = 180;  // an entry unused longer is dropped
};

// The schema cache that lasts between runs: one file per address (a header
// with the address, the server's validators, the length and a checksum,
// then the bytes) in a folder only this user can have written.
//
// It stays small (Bounds): at most so many entries and bytes together, and
// an entry not used for so many days is dropped. The entries used least
// lately go first.
class SchemaCache {
public:
    using Bounds = CacheBounds;

    explicit SchemaCache(const std::string& root, Bounds bounds = Bounds{});

    // The entry for `address`; a broken one (cut short, changed, another
    // address, not a schema) is deleted and reads as absent.
    CacheEntry Read(const std::string& address);
    // Keeps a copy of a document; only a schema document is kept. A cache
    // that cannot be written is no failure of the check. True when kept.
    bool Write(const CacheEntry& entry);
    // Trim, on the first write of the process and then after every few
    // writes: the listing it takes is not repeated for each document.
    void TrimNowAndThen();
    // Marks an entry as used now, so the bounds drop it last.
    void Used(const std::string& address);
    // Every address held, sorted.
    std::vector<std::string> Addresses();

    // Polish: why the cache or an entry was not used (empty: nothing to say).
    const std::string& Note() const noexcept { return note_; }

    // Drops what lies beyond the bounds (and temporary files left behind).
    void Trim();

private:
    Bounds bounds_;
    bool enabled_;
    CacheFolder folder_;
    std::string note_;
};

}  // namespace zv::schemastore::detail
