#include "SchemaFetcher.h"

#include <curl/curl.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLURL.hpp>

#include <algorithm>
#include <memory>

#include "BudgetMemoryManager.h"
#include "LocalFile.h"
#include "Text.h"

namespace mwxv {

namespace {

constexpr long kConnectSeconds = 15;
constexpr long kStallSeconds = 30;       // less than 1 byte/s for this long: give up
constexpr long kTotalSeconds = 120;
constexpr std::size_t kMaxBytes = 64u << 20;

struct Sink {
    std::vector<unsigned char> bytes;
    bool tooLarge = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->bytes.size() + n > kMaxBytes) {
        sink->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    sink->bytes.insert(sink->bytes.end(), data, data + n);
    return n;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

bool IsWebAddress(const std::string& text) {
    auto startsWith = [&](const char* prefix) {
        size_t i = 0;
        for (; prefix[i] != '\0'; ++i) {
            if (i >= text.size()) return false;
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

std::vector<unsigned char> Download(const std::string& url) {
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) throw FetchError("Nie można pobrać schematu \"" + url + "\": nie udało się uruchomić klienta HTTP");

    Sink sink;
    char reason[CURL_ERROR_SIZE] = "";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, reason);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, kTotalSeconds);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) return std::move(sink.bytes);

    std::string why;
    if (sink.tooLarge)
        why = "plik jest większy niż " + std::to_string(kMaxBytes >> 20) + " MB";
    else if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        why = "serwer odpowiedział kodem HTTP " + std::to_string(status);
    } else
        why = reason[0] != '\0' ? reason : curl_easy_strerror(code);
    throw FetchError("Nie można pobrać schematu \"" + url + "\": " + why);
}

xercesc::InputSource* SchemaFetcher::Fetch(const std::string& url) {
    budget_.PauseClock();
    std::vector<unsigned char> bytes;
    try {
        bytes = Download(url);
    } catch (...) {
        budget_.ResumeClock();
        throw;
    }
    budget_.ResumeClock();

    // The source copies nothing: it adopts a buffer of its own kind.
    auto* buffer = new XMLByte[bytes.empty() ? 1 : bytes.size()];
    std::copy(bytes.begin(), bytes.end(), buffer);
    const std::u16string systemId = ToUtf16(url);
    return new xercesc::MemBufInputSource(buffer, bytes.size(), systemId.c_str(), true);
}

xercesc::InputSource* SchemaFetcher::resolveEntity(xercesc::XMLResourceIdentifier* resource) {
    using Kind = xercesc::XMLResourceIdentifier::ResourceIdentifierType;
    const Kind kind = resource->getResourceIdentifierType();
    if (kind != Kind::SchemaGrammar && kind != Kind::SchemaImport && kind != Kind::SchemaInclude &&
        kind != Kind::SchemaRedefine) {
        // A DTD or external entity named by a document or a schema is never
        // read: both may come from anyone, and reading them would let them put
        // a local file into an address that is fetched next. An empty source,
        // not a null one: for null Xerces would fetch it on its own.
        static const XMLByte nothing[1] = {0};
        static const XMLCh noName[1] = {0};
        const XMLCh* systemId = resource->getSystemId();
        return new xercesc::MemBufInputSource(nothing, 0, systemId != nullptr ? systemId : noName, false);
    }
    const XMLCh* systemId = resource->getSystemId();
    if (systemId == nullptr || *systemId == 0) return nullptr;

    const std::string location = ToUtf8(systemId);
    if (IsWebAddress(location)) return Fetch(location);
    if (IsFileUrl(location)) return new FileInputSource(PathFromFileUrl(location));

    const XMLCh* base = resource->getBaseURI();
    const std::string baseText = ToUtf8(base);
    if (IsWebAddress(baseText)) {
        const xercesc::XMLURL combined(base, systemId);
        return Fetch(ToUtf8(combined.getURLText()));
    }
    if (baseText.empty() || !xercesc::XMLPlatformUtils::isRelative(systemId)) return new FileInputSource(location);

    xercesc::MemoryManager* memory = xercesc::XMLPlatformUtils::fgMemoryManager;
    XMLCh* woven = xercesc::XMLPlatformUtils::weavePaths(base, systemId, memory);
    const std::string path = ToUtf8(woven);
    memory->deallocate(woven);
    return new FileInputSource(path);
}

}  // namespace mwxv
