#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Where the schema documents of a check come from. A web address is looked
// up, in this order, in the XML catalogs named by XML_CATALOG_FILES, in the
// copies of the official schemas shipped with the program, in the schema
// cache that lasts between runs, and only then on the network (every schema
// document fetched is kept in the cache). A local path or file: URL is read
// from disk. Used by both engines: the libxml2 validator and the Xerces
// library. Texts are UTF-8; failure texts are Polish.
namespace zv::schemastore {

enum class Origin { File, Catalog, Shipped, Cache, Network };

// "file", "catalog", "shipped", "cache", "network".
const char* OriginName(Origin origin);

// Where the store looks. Current() takes it from the environment:
// XML_CATALOG_FILES (blank-separated; unset or empty: no catalog),
// the "schemas" folder beside the program (or ../share/zvsondrex/schemas),
// and $XDG_CACHE_HOME/zvsondrex, else ~/.cache/zvsondrex (on Windows
// %LOCALAPPDATA%\zvsondrex).
struct Settings {
    std::vector<std::string> catalogFiles;
    std::string shippedRoot;  // empty: nothing shipped
    std::string cacheRoot;    // empty: no cache
    static Settings Current();
};

// How long the network may be waited for, and how a stop is noticed: the
// wait ends at `deadline`, after `stall` without a byte from the server, or
// within a tenth of a second of `cancelled` returning true.
struct Wait {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::chrono::milliseconds stall = std::chrono::seconds(15);
    std::function<bool()> cancelled;
    bool Cancelled() const { return cancelled && cancelled(); }
};

// Why a document could not be had.
enum class Failure {
    FileMissing,    // no such local file (or a folder, a device, unreadable)
    HostNotFound,   // the name does not resolve
    Unreachable,    // the connection was refused or could not be made
    NoAnswer,       // the server accepted and never answered
    Stalled,        // the server answered and then stopped sending
    OutOfTime,      // the time for all schema documents of the check ran out
    HttpStatus,     // the server answered with an error status
    TooLarge,       // more than 64 MB
    Unsupported,    // neither a local file nor http/https
    Refused,        // a web schema naming a local file, a DTD, an entity
    Cancelled,      // the user stopped the check
    Other,
};

// what(): "Nie można odczytać schematu '<address>': <cause>".
class FetchError : public std::runtime_error {
public:
    FetchError(Failure failure, std::string address, std::string cause, long httpStatus = 0);
    Failure failure() const noexcept { return failure_; }
    const std::string& address() const noexcept { return address_; }
    // Why, in Polish, without the address ("serwer zwrócił kod HTTP 404").
    const std::string& cause() const noexcept { return cause_; }
    long httpStatus() const noexcept { return httpStatus_; }

private:
    Failure failure_;
    std::string address_;
    std::string cause_;
    long httpStatus_;
};

struct Document {
    std::string bytes;
    // What relative references in the document resolve against: the web
    // address itself when a catalog, a shipped copy or the cache stands in
    // for it; the absolute path of a local file.
    std::string base;
    Origin from = Origin::Network;
    // Polish, for the user: what the store passed over to get the document
    // (a schema cache it does not trust). Usually empty.
    std::string note;
};

// True for http:// and https:// (any letter case).
bool IsWebAddress(const std::string& text);
// True for a local path or a file: URL (anything without another scheme).
bool IsLocal(const std::string& text);
// The path of a local path or file: URL, percent-decoded.
std::string LocalPathOf(const std::string& location);

// Reads one schema document. Throws FetchError; its text names the address.
Document Fetch(const std::string& address, const Wait& wait, const Settings& settings = Settings::Current());

// Every schema the store holds without the network.
struct Entry {
    std::string address;
    Origin from;  // Shipped or Cache
};
std::vector<Entry> List(const Settings& settings = Settings::Current());

// The text cut to `limit` bytes (on a character boundary), saying how much
// was left out; for addresses and values echoed into messages.
std::string Shortened(const std::string& text, std::size_t limit = 200);

// Whether the address lies under a dated path (".../wzor/2023/06/29/12648/"),
// where a published schema never changes.
bool IsDatedAddress(const std::string& address);

}  // namespace zv::schemastore
