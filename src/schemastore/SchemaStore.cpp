/*
 * Turns the address of a schema document into its bytes, or throws a FetchError with a Polish
 * cause. Fetch is the centre: a local address is read straight from disk, while any other goes
 * through the XML catalogs, the shipped copies, the cache and then the network, and the first
 * source that has the document ends the search. The helpers above it turn addresses into paths and
 * find the folders; Settings::Current gathers those folders and the catalog list, so Fetch and
 * List depend only on what they are handed. List names the shipped and cached documents without
 * reading their content from the network.
 */
#include "SchemaStore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#endif

#include "Catalog.h"
#include "Network.h"
#include "SchemaCache.h"
#include "files/Utf8File.h"

namespace zv::schemastore {

namespace fs = std::filesystem;

namespace {

// Applies to local reads, 67,108,864 bytes. The message in ReadLocalFile spells the limit out as
// 64 MB, so the two change together.
constexpr std::size_t kMaxBytes = 64u << 20;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

std::string Quoted(const std::string& text) { return "'" + Shortened(text) + "'"; }

[[noreturn]] void Throw(Failure failure, const std::string& address, const std::string& cause, long status = 0) {
    throw FetchError(failure, address, cause, status);
}

// ---- local files ------------------------------------------------------------

#ifdef _WIN32
// Whether `path` opens as something other than a regular file (a pipe, a
// device), which then is refused as such rather than called missing.
bool ReadableSpecialFile(const std::string& path) {
    // errno is read only when the open failed, so the fclose of a successful open cannot disturb
    // it.
    std::FILE* file = files::OpenForReading(path);
    if (file != nullptr) std::fclose(file);
    return file == nullptr && errno == files::kNotARegularFile;
}
#endif

// Reads `path`; `address` serves only the error messages, so a caller can report the name the user
// knows. The kind of file is checked by status before the open, because opening a pipe can block
// until somebody writes to it.
std::string ReadLocalFile(const std::string& path, const std::string& address) {
    std::error_code ec;
    const fs::path native = files::PathFromUtf8(path);
    const fs::file_status status = fs::status(native, ec);
    const auto notRegular = [&] {
        Throw(Failure::FileMissing, address,
              "to nie zwykły plik, lecz " + files::SpecialFileKind(path) + ": czytane są tylko zwykłe pliki");
    };
#ifndef _WIN32
    if (ec || !fs::exists(status)) Throw(Failure::FileMissing, address, "nie ma takiego pliku");
#else
    // A pipe or a device has no status on Windows: the open tells.
    if ((ec || !fs::exists(status)) && !ReadableSpecialFile(path)) Throw(Failure::FileMissing, address, "nie ma takiego pliku");
#endif
    // Asked before the regular-file test, which a folder would fail too, so that a folder gets its
    // own message.
    if (fs::is_directory(status)) Throw(Failure::FileMissing, address, "to jest folder, a nie plik");
    // With an error in `ec` the status tells nothing about the kind of file, so the decision is
    // left to the open below.
    if (!ec && !fs::is_regular_file(status)) notRegular();
    std::FILE* file = files::OpenForReading(path);
    if (file == nullptr) {
        // The file may have been replaced since the status was taken, so the open can still meet a
        // pipe or device. notRegular throws and does not come back here.
        if (errno == files::kNotARegularFile) notRegular();
        Throw(Failure::FileMissing, address, files::OpenFailureReason(errno));
    }
    std::string bytes;
    char buffer[65536];
    std::size_t n = 0;
    bool tooLarge = false;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Tested before appending, so `bytes` never grows past the limit: a file of exactly
        // 67,108,864 bytes is read, one byte more is refused.
        if (bytes.size() + n > kMaxBytes) {
            tooLarge = true;
            break;
        }
        bytes.append(buffer, n);
    }
    // Taken before fclose, after which the stream may not be touched. Both failures are thrown
    // only once the file is closed, so neither leaks the handle.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge) Throw(Failure::TooLarge, address, "plik jest większy niż 64 MB");
    if (failed) Throw(Failure::FileMissing, address, "błąd odczytu pliku");
    return bytes;
}

std::string AbsolutePath(const std::string& path) {
    if (files::IsDeviceNamespacePath(path)) return path;
    std::error_code ec;
    const fs::path absolute = fs::absolute(files::PathFromUtf8(path), ec);
    if (ec) return path;
    // Folds "." and ".." by text alone, without looking at symbolic links on the disk.
    return absolute.lexically_normal().u8string();
}

// ---- shipped copies ----------------------------------------------------------

// "http(s)://host/a/b.xsd" -> "host/a/b.xsd", or empty when the address
// cannot name a shipped file (a port, a query, "..", escapes).
std::string RelativeShippedPath(const std::string& address) {
    std::string rest;
    if (StartsWithNoCase(address, "http://"))
        rest = address.substr(7);
    else if (StartsWithNoCase(address, "https://"))
        rest = address.substr(8);
    else
        return {};
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos || slash == 0) return {};
    std::string host = rest.substr(0, slash);
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string path = rest.substr(slash + 1);
    for (char c : host + path) {
        // A list of what is allowed rather than of what is not: ':', '?', '%' and the backslash
        // all fall out here, so no port, query, escape or Windows separator reaches the file
        // system.
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '/' ||
                           c == '(' || c == ')';
        if (!plain) return {};
    }
    if (path.empty() || path.back() == '/' || path.find("//") != std::string::npos) return {};
    std::istringstream segments(path);
    std::string segment;
    while (std::getline(segments, segment, '/')) {
        if (segment == "." || segment == "..") return {};
    }
    // The host becomes the first folder below the shipped root, so ".." in it could step out of
    // that root just as a path segment could.
    if (host.find("..") != std::string::npos) return {};
    return host + "/" + path;
}

// ---- catalog files -------------------------------------------------------------

// Catalogs are read as schema documents are: a local one only when it is a
// regular file, a web one through the same client within the same wait (a
// stop ends the lookup); anything else (ftp:) is never read.
detail::CatalogReader CatalogReader(const Wait& wait) {
    // Holds `wait` by reference, so the reader must not outlive it; Fetch uses it within a single
    // call.
    return [&wait](const std::string& location) -> std::optional<std::string> {
        try {
            if (IsLocal(location)) return ReadLocalFile(LocalPathOf(location), location);
            if (!IsWebAddress(location)) return std::nullopt;
            detail::Response response = detail::Get(location, detail::Conditions{}, wait);
            // No conditions were sent, so a 304 brings no content to use.
            if (response.notModified) return std::nullopt;
            return std::move(response.body);
        } catch (const FetchError& e) {
            // Only a stop gets through. Every other failure counts as an absent catalog, which the
            // lookup treats as empty, so an unreachable catalog does not fail the whole fetch.
            if (e.failure() == Failure::Cancelled) throw;
            return std::nullopt;
        }
    };
}

// ---- where the program lies ------------------------------------------------

std::string ModuleFolder() {
#ifdef _WIN32
    HMODULE module = nullptr;
    // Asks for the module holding this very function, which is right whether the code sits in the
    // executable or in a library. The reference count is left alone, so nothing has to be
    // released.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ModuleFolder), &module))
        return {};
    wchar_t name[32768];
    const DWORD n = GetModuleFileNameW(module, name, 32768);
    // A result equal to the buffer size means the name was cut off.
    if (n == 0 || n >= 32768) return {};
    return fs::path(std::wstring(name, n)).parent_path().u8string();
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    // Resolves symbolic links, so a program started through a link looks for its schemas beside
    // the real file.
    const fs::path file = fs::canonical(info.dli_fname, ec);
    return ec ? std::string() : file.parent_path().u8string();
#endif
}

std::string ShippedRoot() {
    const std::string folder = ModuleFolder();
    if (folder.empty()) return {};
    std::error_code ec;
    // The first folder that exists wins. For a module in /opt/x/bin these are /opt/x/bin/schemas,
    // then /opt/x/share/zvsondrex/schemas. With neither, the empty result makes Fetch and List
    // skip the shipped copies.
    for (const fs::path& candidate : {fs::u8path(folder) / "schemas", fs::u8path(folder) / ".." / "share" / "zvsondrex" / "schemas"}) {
        if (fs::is_directory(candidate, ec)) return candidate.lexically_normal().u8string();
    }
    return {};
}

// An unset variable and an empty one both give an empty string, so callers need only one test.
std::string Environment(const char* name) {
#ifdef _WIN32
    // The narrow environment is in the ANSI code page: a profile folder
    // named with Polish letters ("C:\\Users\\Łukasz") would not survive it.
    const std::wstring wideName(name, name + std::strlen(name));
    const wchar_t* value = _wgetenv(wideName.c_str());
    return value != nullptr ? fs::path(value).u8string() : "";
#else
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
#endif
}

std::string CacheRoot() {
#ifdef _WIN32
    const std::string local = Environment("LOCALAPPDATA");
    if (!local.empty()) return (fs::u8path(local) / "zvsondrex").u8string();
    return {};
#else
    const std::string xdg = Environment("XDG_CACHE_HOME");
    // A relative value is passed over, as the XDG base directory specification asks, and HOME is
    // tried instead.
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/zvsondrex";
    const std::string home = Environment("HOME");
    if (!home.empty()) return home + "/.cache/zvsondrex";
    return {};
#endif
}

}  // namespace

const char* OriginName(Origin origin) {
    switch (origin) {
    case Origin::File: return "file";
    case Origin::Catalog: return "catalog";
    case Origin::Shipped: return "shipped";
    case Origin::Cache: return "cache";
    case Origin::Network: return "network";
    }
    return "file";
}

// The base class is initialised first, so the message is built before `address` and `cause` are
// moved into the members. Only the message is shortened; address_ keeps the full text.
FetchError::FetchError(Failure failure, std::string address, std::string cause, long httpStatus)
    : std::runtime_error("Nie można odczytać schematu '" + Shortened(address) + "': " + cause),
      failure_(failure),
      address_(std::move(address)),
      cause_(std::move(cause)),
      httpStatus_(httpStatus) {}

Settings Settings::Current() {
    Settings settings;
    // Split at whitespace, so a catalog path with a space would come apart into two entries;
    // written as a file: URL with %20 it stays whole and LocalPathOf decodes it.
    std::istringstream catalogs(Environment("XML_CATALOG_FILES"));
    std::string file;
    while (catalogs >> file) settings.catalogFiles.push_back(file);
    // Found once per process, while the environment variables are read again on each call.
    static const std::string shipped = ShippedRoot();
    settings.shippedRoot = shipped;
    settings.cacheRoot = CacheRoot();
    return settings;
}

bool IsWebAddress(const std::string& text) { return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://"); }

bool IsLocal(const std::string& text) {
    if (text.empty()) return false;
    if (StartsWithNoCase(text, "file:")) return true;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 1) return true;  // no scheme, or a Windows drive
    const bool scheme = std::isalpha(static_cast<unsigned char>(text[0])) &&
                        std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
                            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                        });
    return !scheme;
}

std::string LocalPathOf(const std::string& location) {
    // A plain path is returned untouched, so a file whose name really contains "%20" can still be
    // opened.
    if (!StartsWithNoCase(location, "file:")) return location;
    std::string rest = location.substr(5);
    if (StartsWithNoCase(rest, "//localhost/"))
        rest = rest.substr(11);
    else if (rest.rfind("///", 0) == 0)
        rest = rest.substr(2);
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // An escape is decoded only when two hex digits follow; a stray '%' or a cut-off "%4" at
        // the end is kept as it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += rest[i];
        }
    }
#ifdef _WIN32
    if (path.size() > 2 && path[0] == '/' && path[2] == ':') path.erase(0, 1);  // "/C:/x"
#endif
    return path;
}

std::string Shortened(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // A UTF-8 character straddling the limit is dropped whole: with limit 10 and a two-byte letter
    // in bytes 9 and 10, the cut moves back to 9. The note comes on top, so the result can be
    // longer than `limit`.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return text.substr(0, cut) + "… (skrócono, pominięto " + std::to_string(text.size() - cut) + " bajtów)";
}

// Fetch serves a cached copy of such an address without asking the server, so accepting more
// addresses here means more of them are never refreshed.
bool IsDatedAddress(const std::string& address) {
    // ".../wzor/YYYY/MM/DD/NNNNN/"
    std::size_t at = 0;
    while ((at = address.find("/wzor/", at)) != std::string::npos) {
        at += 6;
        std::size_t i = at;
        auto digits = [&](std::size_t min, std::size_t max) {
            std::size_t n = 0;
            while (i < address.size() && std::isdigit(static_cast<unsigned char>(address[i]))) {
                ++i;
                ++n;
            }
            // The closing slash is required for each group, so an address ending in
            // "/2021/12/27/11148" does not count, while one going on with "/schemat.xsd" does.
            if (n < min || n > max || i >= address.size() || address[i] != '/') return false;
            ++i;
            return true;
        };
        // Each call moves `i` past its group, so the order of the calls is the order in the
        // address. Only the number of digits is checked, not whether they form a real date.
        if (digits(4, 4) && digits(2, 2) && digits(2, 2) && digits(1, 12)) return true;
    }
    return false;
}

Document Fetch(const std::string& address, const Wait& wait, const Settings& settings) {
    if (address.empty()) Throw(Failure::Unsupported, address, "nie podano adresu");
    if (IsLocal(address)) {
        // Made absolute so that the location handed back does not depend on the working folder.
        const std::string path = AbsolutePath(LocalPathOf(address));
        return Document{ReadLocalFile(path, address), path, Origin::File, {}};
    }
    std::string web = address;
    if (const std::string mapped = detail::ResolveInCatalogs(settings.catalogFiles, address, CatalogReader(wait));
        !mapped.empty()) {
        if (IsLocal(mapped)) {
            const std::string path = LocalPathOf(mapped);
            try {
                // Carries the address asked for and not the file's path, unlike a local file asked
                // for directly.
                return Document{ReadLocalFile(path, mapped), address, Origin::Catalog, {}};
            } catch (const FetchError& e) {
                // A catalog entry naming an unreadable file is final: neither the shipped copy nor
                // the cache is tried. The kind of failure is kept, but the error names the address
                // asked for.
                Throw(e.failure(), address, "katalog XML wskazuje plik " + Quoted(path) + ", którego nie można odczytać (" + e.cause() + ")");
            }
        }
        // From here on the mapped address stands in for the original: the shipped copy, the cache
        // entry and the request all go by it.
        web = mapped;
    }
    // Tested after the catalogs, so an address with another scheme, such as a urn:, still works
    // when a catalog maps it to a file or web address.
    if (!IsWebAddress(web)) Throw(Failure::Unsupported, address, "czytane są tylko pliki lokalne i adresy http/https");

    if (!settings.shippedRoot.empty()) {
        const std::string relative = RelativeShippedPath(web);
        std::error_code ec;
        if (!relative.empty()) {
            const fs::path file = files::PathFromUtf8(settings.shippedRoot) / fs::u8path(relative);
            if (fs::is_regular_file(file, ec)) return Document{ReadLocalFile(file.u8string(), web), web, Origin::Shipped, {}};
        }
    }

    detail::SchemaCache cache(settings.cacheRoot);
    detail::CacheEntry cached = cache.Read(web);
    // Moves the bytes out of `cached`, so it may run only once; each use is therefore a return.
    auto fromCache = [&] {
        cache.Used(web);
        return Document{std::move(cached.bytes), cached.base, Origin::Cache, cache.Note()};
    };
    if (cached.present && IsDatedAddress(web)) return fromCache();

    detail::Conditions conditions;
    // Without a copy the conditions stay empty, and the request is a plain one.
    if (cached.present) {
        conditions.etag = cached.etag;
        conditions.lastModified = cached.lastModified;
    }
    detail::Response response;
    try {
        response = detail::Get(web, conditions, wait);
    } catch (const FetchError& e) {
        // A stop must end the request, so it is not answered from the cache. After any other
        // failure a copy already held is preferred to an error, even though it could not be
        // confirmed as current.
        if (e.failure() == Failure::Cancelled) throw;
        // Said in plain words: the user is told the program itself lacks
        // this schema, not only that the internet failed.
        if (!cached.present)
            throw FetchError(e.failure(), e.address(),
                             "tego wzoru nie ma w programie ani w pamięci podręcznej, a " + e.cause(), e.httpStatus());
        return fromCache();
    }
    if (response.notModified) {
        if (cached.present) return fromCache();
        Throw(Failure::HttpStatus, web,
              "serwer odpowiedział kodem HTTP 304 (bez zmian), choć program nie pytał o zmiany, i nie przysłał schematu", 304);
    }
    detail::CacheEntry fresh;
    fresh.address = web;
    // The entry is filed under the address requested, so the next lookup finds it, but its base is
    // where the redirects ended.
    fresh.base = response.effectiveUrl.empty() ? web : response.effectiveUrl;
    fresh.etag = response.etag;
    fresh.lastModified = response.lastModified;
    fresh.bytes = std::move(response.body);
    // Has to come before the return, which moves the bytes away. Failing to keep a copy does not
    // affect the document returned.
    if (cache.Write(fresh)) cache.TrimNowAndThen();  // only a schema document is kept
    return Document{std::move(fresh.bytes), fresh.base, Origin::Network, cache.Note()};
}

std::vector<Entry> List(const Settings& settings) {
    std::vector<Entry> entries;
    std::error_code ec;
    if (!settings.shippedRoot.empty()) {
        const fs::path root = files::PathFromUtf8(settings.shippedRoot);
        std::vector<std::string> found;
        // The walk uses the error code instead of exceptions: a folder that cannot be read ends
        // it, and what was found until then is still listed.
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && it->path().extension() == ".xsd")
                found.push_back("http://" + it->path().lexically_relative(root).generic_u8string());
        }
        // Directory iteration has no defined order, so sorting keeps the list the same from run to
        // run.
        std::sort(found.begin(), found.end());
        for (const std::string& address : found) entries.push_back({address, Origin::Shipped});
    }
    // Addresses returns its vector by value, which the loop keeps alive after the temporary cache
    // is gone; a reference into the cache would dangle. An address both shipped and cached is
    // listed twice, once for each origin.
    for (const std::string& address : detail::SchemaCache(settings.cacheRoot).Addresses())
        entries.push_back({address, Origin::Cache});
    return entries;
}

}  // namespace zv::schemastore
