/*
 * Keeps schema documents on disk as text entries and keeps the folder within its bounds. Write
 * turns an entry into a header and a body and stores it under a name hashed from the address; Read
 * finds it by that name, parses it and checks it before handing it out. With an empty root or an
 * unusable folder, reads come back empty, writes return false and trimming removes nothing. Write
 * does not trim by itself, so the bounds take effect only when the caller runs TrimNowAndThen or
 * Trim.
 */
#include "SchemaCache.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "XsdRoot.h"

namespace zv::schemastore::detail {

namespace {

constexpr const char* kCacheMagic = "zvsondrex-schema 1";
constexpr std::size_t kMaxDocumentBytes = 64u << 20;
// Trimming lists the whole folder: done on the first write of a process and
// then after every kTrimEvery writes, so the bounds hold within that many.
constexpr unsigned kTrimEvery = 32;
// Starts full so that the first call trims: 32 + 1 is not below 32. After the reset to 0, the 32nd
// call trims again. The counter is shared by the SchemaCache objects of the process.
std::atomic<unsigned> writesSinceTrim{kTrimEvery};

std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Two addresses can in principle share a hash and so a file name, which is why Read also compares
// the address stored inside.
std::string EntryName(const std::string& address) { return Hex(Fnv1a(address)) + ".entry"; }

// A header value must stay on one line: a line break in it would start another header line or end
// the header early.
bool OneLine(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A broken entry (cut short, changed, no address) reads as absent.
CacheEntry ParseEntry(const std::string& raw) {
    CacheEntry entry;
    std::size_t at = 0;
    std::string length, checksum;
    bool first = true;
    while (true) {
        const std::size_t end = raw.find('\n', at);
        // Header lines must end in a newline, so a file cut inside its header stops here.
        if (end == std::string::npos) return {};
        const std::string line = raw.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (line != kCacheMagic) return {};
            first = false;
            continue;
        }
        if (line.empty()) break;
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        // Only the first space separates, so a value may contain spaces itself. Unknown keys are
        // skipped, and of a repeated key the last one counts.
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (key == "address") entry.address = value;
        else if (key == "base") entry.base = value;
        else if (key == "etag") entry.etag = value;
        else if (key == "last-modified") entry.lastModified = value;
        else if (key == "length") length = value;
        else if (key == "checksum") checksum = value;
    }
    entry.bytes = raw.substr(at);
    // Compared as text: a missing length or checksum stays empty and matches nothing.
    if (length != std::to_string(entry.bytes.size()) || checksum != Hex(Fnv1a(entry.bytes))) return {};
    if (entry.address.empty()) return {};
    entry.present = true;
    return entry;
}

std::string EntryText(const CacheEntry& entry) {
    std::string text = std::string(kCacheMagic) + "\n";
    text += "address " + entry.address + "\n";
    text += "base " + entry.base + "\n";
    if (!entry.etag.empty()) text += "etag " + entry.etag + "\n";
    if (!entry.lastModified.empty()) text += "last-modified " + entry.lastModified + "\n";
    text += "length " + std::to_string(entry.bytes.size()) + "\n";
    text += "checksum " + Hex(Fnv1a(entry.bytes)) + "\n\n";
    text += entry.bytes;
    return text;
}

}  // namespace

SchemaCache::SchemaCache(const std::string& root, Bounds bounds)
    : bounds_(bounds), enabled_(!root.empty()), folder_(root) {
    if (enabled_) note_ = folder_.Refusal();
}

CacheEntry SchemaCache::Read(const std::string& address) {
    if (!enabled_ || !folder_.Usable()) return {};
    const std::string name = EntryName(address);
    // The extra 4096 bytes leave room for the header above a document of full size.
    const std::optional<CacheFolder::File> file = folder_.Read(name, kMaxDocumentBytes + 4096);
    if (!file) return {};
    if (!file->refusal.empty()) {
        note_ = file->refusal;
        return {};
    }
    CacheEntry entry = ParseEntry(file->bytes);
    if (!entry.present || entry.address != address || !IsXsdSchema(entry.bytes)) {
        folder_.Remove(name);  // broken: dropped, fetched again
        return {};
    }
    return entry;
}

bool SchemaCache::Write(const CacheEntry& entry) {
    if (!enabled_ || !folder_.Usable()) return false;
    if (!OneLine(entry.address) || !OneLine(entry.base) || !OneLine(entry.etag) || !OneLine(entry.lastModified)) return false;
    if (!IsXsdSchema(entry.bytes)) return false;
    return folder_.Write(EntryName(entry.address), EntryText(entry));
}

void SchemaCache::TrimNowAndThen() {
    if (writesSinceTrim.fetch_add(1) + 1 < kTrimEvery) return;
    writesSinceTrim = 0;
    Trim();
}

void SchemaCache::Used(const std::string& address) {
    if (enabled_ && folder_.Usable()) folder_.Touch(EntryName(address));
}

std::vector<std::string> SchemaCache::Addresses() {
    std::vector<std::string> found;
    if (!enabled_ || !folder_.Usable()) return found;
    for (const CacheFolder::Listed& file : folder_.List()) {
        if (!EndsWith(file.name, ".entry")) continue;
        const std::optional<CacheFolder::File> read = folder_.Read(file.name, kMaxDocumentBytes + 4096);
        // An unreadable entry is passed over here without a note or removal, unlike in Read.
        if (!read || !read->refusal.empty()) continue;
        const CacheEntry entry = ParseEntry(read->bytes);
        if (entry.present && file.name == EntryName(entry.address)) found.push_back(entry.address);
    }
    std::sort(found.begin(), found.end());
    return found;
}

void SchemaCache::Trim() {
    if (!enabled_ || !folder_.Usable()) return;
    const auto now = std::chrono::system_clock::now();
    const auto maxAge = std::chrono::hours(24) * bounds_.days;
    std::vector<CacheFolder::Listed> kept;
    for (CacheFolder::Listed& file : folder_.List()) {
        const bool entry = EndsWith(file.name, ".entry");
        const bool temporary = file.name.find(".entry.tmp") != std::string::npos;
        if (!entry && !temporary) continue;  // not ours
        const auto age = now - file.modified;
        // A temporary file gets an hour, since a write may still be under way.
        if (age > maxAge || (temporary && age > std::chrono::hours(1))) {
            folder_.Remove(file.name);
            continue;
        }
        if (entry) kept.push_back(std::move(file));
    }
    // Newest first; what is past the bounds goes.
    std::sort(kept.begin(), kept.end(), [](const CacheFolder::Listed& a, const CacheFolder::Listed& b) {
        // Equal times fall back to the name, so the order does not depend on the listing.
        return a.modified != b.modified ? a.modified > b.modified : a.name < b.name;
    });
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // Removed entries still count in the total. With a bound of 256 and sizes 200, 100 and 10,
        // the totals are 200, 300 and 310, so the last two both go.
        total += kept[i].size;
        if (i >= bounds_.entries || total > bounds_.bytes) folder_.Remove(kept[i].name);
    }
}

}  // namespace zv::schemastore::detail
