#include "LibxmlSetup.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>

#include "XsdValidator.h"

namespace zv::xsd::detail {
namespace {

thread_local FetchFailure tFirstFetchFailure;
thread_local bool tExternalsAllowed = true;

// A schema larger than this is refused rather than read into memory.
constexpr std::size_t kMaxFetchBytes = 64u * 1024u * 1024u;
constexpr long kConnectTimeoutSeconds = 20;
constexpr long kTransferTimeoutSeconds = 120;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// One http/https resource, fetched whole before libxml2 reads it.
struct HttpBody {
    std::string data;
    std::size_t read = 0;
};

size_t CollectBody(char* ptr, size_t size, size_t nmemb, void* userdata) {
    auto* body = static_cast<std::string*>(userdata);
    const size_t n = size * nmemb;
    if (body->size() + n > kMaxFetchBytes) return 0;  // aborts the transfer
    body->append(ptr, n);
    return n;
}

int HttpMatch(const char* uri) {
    return uri != nullptr && ClassifyLocation(uri) == LocationKind::Http ? 1 : 0;
}

void* HttpOpen(const char* uri) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        FetchLog::Record(code::Internal, uri, "the HTTP client could not start");
        return nullptr;
    }
    auto body = std::make_unique<HttpBody>();
    char curlError[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, uri);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "zvSondrex");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body->data);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    if (rc != CURLE_OK) {
        std::string cause;
        std::int32_t failure = code::HostUnreachable;
        switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
            cause = "host not found";
            break;
        case CURLE_COULDNT_CONNECT:
            cause = "host unreachable (connection refused)";
            break;
        case CURLE_OPERATION_TIMEDOUT:
            cause = "host unreachable (timed out)";
            break;
        case CURLE_WRITE_ERROR:
            failure = code::Internal;
            cause = "the resource is larger than 64 MB";
            break;
        default:
            cause = std::string("transfer failed (") + (curlError[0] ? curlError : curl_easy_strerror(rc)) + ")";
            break;
        }
        FetchLog::Record(failure, uri, cause);
        return nullptr;
    }
    if (status >= 400) {
        FetchLog::Record(code::HttpStatus, uri, "HTTP status " + std::to_string(status));
        return nullptr;
    }
    return body.release();
}

int HttpRead(void* context, char* buffer, int len) {
    auto* body = static_cast<HttpBody*>(context);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), body->data.size() - body->read);
    std::memcpy(buffer, body->data.data() + body->read, n);
    body->read += n;
    return static_cast<int>(n);
}

int HttpClose(void* context) {
    delete static_cast<HttpBody*>(context);
    return 0;
}

// Every external resource the parser asks for passes here: only local files
// and http/https are ever read, and the document pass may forbid both.
xmlParserInputPtr EntityLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
    (void)id;
    if (url == nullptr) return nullptr;
    if (!ExternalsPolicy::Allowed()) return nullptr;
    const std::string location(url);
    if (ClassifyLocation(location) == LocationKind::Unsupported) {
        FetchLog::Record(code::UnsupportedLocation, location, "only local files and http/https addresses are read");
        return nullptr;
    }
    xmlParserInputPtr input = xmlNewInputFromFile(ctxt, url);
    if (input == nullptr && ClassifyLocation(location) != LocationKind::Http) {
        FetchLog::Record(code::FileNotFound, location, "no such file or not readable");
    }
    return input;
}

void Silent(void*, const char*, ...) {}
void SilentStructured(void*, xmlErrorPtr) {}

}  // namespace

void FetchLog::Clear() { tFirstFetchFailure = FetchFailure{}; }

void FetchLog::Record(std::int32_t failure, const std::string& location, const std::string& cause) {
    if (tFirstFetchFailure.code == 0) tFirstFetchFailure = FetchFailure{failure, location, cause};
}

const FetchFailure& FetchLog::First() { return tFirstFetchFailure; }

ExternalsPolicy::ExternalsPolicy(bool allowed) : previous_(tExternalsAllowed) { tExternalsAllowed = allowed; }
ExternalsPolicy::~ExternalsPolicy() { tExternalsAllowed = previous_; }
bool ExternalsPolicy::Allowed() { return tExternalsAllowed; }

ErrorCollector::ErrorCollector()
    : previousHandler_(xmlStructuredError), previousContext_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(this, &ErrorCollector::Handler);
}

ErrorCollector::~ErrorCollector() { xmlSetStructuredErrorFunc(previousContext_, previousHandler_); }

void ErrorCollector::Handler(void* self, xmlErrorPtr error) {
    if (self != nullptr && error != nullptr) static_cast<ErrorCollector*>(self)->Take(*error);
}

void ErrorCollector::Take(const xmlError& error) {
    Entry& slot = error.level == XML_ERR_WARNING ? firstWarning : firstError;
    if (slot.set) return;
    slot.set = true;
    slot.domain = error.domain;
    slot.code = error.code;
    slot.level = error.level;
    slot.message = error.message != nullptr ? error.message : "";
    while (!slot.message.empty() && (slot.message.back() == '\n' || slot.message.back() == '\r')) {
        slot.message.pop_back();
    }
    slot.file = error.file != nullptr ? error.file : "";
    slot.line = error.line;
    slot.column = error.int2;
    slot.str1 = error.str1 != nullptr ? error.str1 : "";
    slot.str2 = error.str2 != nullptr ? error.str2 : "";
    slot.str3 = error.str3 != nullptr ? error.str3 : "";
    slot.int1 = error.int1;
}

LocationKind ClassifyLocation(const std::string& location) {
    if (location.empty()) return LocationKind::Empty;
    if (StartsWithNoCase(location, "http://") || StartsWithNoCase(location, "https://")) return LocationKind::Http;
    if (StartsWithNoCase(location, "file:")) return LocationKind::FileUrl;
    // A scheme is letters, digits, "+", "-", "." before a colon; a one-letter
    // "scheme" is a Windows drive.
    const std::size_t colon = location.find(':');
    if (colon != std::string::npos && colon > 1) {
        const bool scheme = std::all_of(location.begin(), location.begin() + static_cast<std::ptrdiff_t>(colon),
                                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; });
        if (scheme && std::isalpha(static_cast<unsigned char>(location[0]))) return LocationKind::Unsupported;
    }
    return LocationKind::LocalPath;
}

std::string LocalPathOf(const std::string& location) {
    if (ClassifyLocation(location) != LocationKind::FileUrl) return location;
    std::string rest = location.substr(5);
    if (StartsWithNoCase(rest, "//localhost/")) {
        rest = rest.substr(11);
    } else if (rest.rfind("///", 0) == 0) {
        rest = rest.substr(2);
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

std::string AbsoluteLocation(const std::string& location) {
    const LocationKind kind = ClassifyLocation(location);
    if (kind != LocationKind::LocalPath && kind != LocationKind::FileUrl) return location;
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(LocalPathOf(location), ignored);
    return absolute.empty() ? LocalPathOf(location) : absolute.lexically_normal().string();
}

}  // namespace zv::xsd::detail

namespace zv::xsd {

void InitLibxml() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        xmlInitParser();
        // Only local files and our own http/https input: libxml2's HTTP and
        // FTP clients (plain text, no TLS) and its gzip reader are dropped.
        xmlCleanupInputCallbacks();
        xmlRegisterInputCallbacks(xmlFileMatch, xmlFileOpen, xmlFileRead, xmlFileClose);
        xmlRegisterInputCallbacks(&detail::HttpMatch, &detail::HttpOpen, &detail::HttpRead, &detail::HttpClose);
        xmlSetExternalEntityLoader(&detail::EntityLoader);
        // Nothing reaches stdout or stderr, on this thread or any later one.
        xmlThrDefSetGenericErrorFunc(nullptr, &detail::Silent);
        xmlThrDefSetStructuredErrorFunc(nullptr, &detail::SilentStructured);
    });
    // The handlers are per thread in libxml2; a handler someone set later on
    // this thread is left alone.
    thread_local bool silenced = false;
    if (!silenced) {
        silenced = true;
        xmlSetGenericErrorFunc(nullptr, &detail::Silent);
    }
}

}  // namespace zv::xsd
