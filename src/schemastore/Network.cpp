/*
 * Fetches one address over HTTP or HTTPS with libcurl and returns a Response, or throws a
 * FetchError with a failure kind and a Polish cause. Get sets up the handle and drives it in its
 * own loop, while OnHeader and OnBody, called by curl from inside that loop, collect the answer in
 * a shared Transfer. The time of the last data and the count of received bytes kept there decide
 * when the server counts as silent and which failure is named. After the loop, the reason it ended
 * is judged first, then curl's result, and last the HTTP status.
 */
#include "Network.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace zv::schemastore::detail {

namespace {

using Clock = std::chrono::steady_clock;

// 64 << 20 is 67108864 bytes. The message for CURLE_WRITE_ERROR names this limit, so change them
// together.
constexpr std::size_t kMaxBytes = 64u << 20;
// The longest wait between two looks at the stop flag and the times; activity on the connection
// ends the wait sooner.
constexpr int kPollMilliseconds = 100;

// Lives on the stack of Get and is handed to both callbacks as their user pointer. `received`
// counts headers and bodies of every response, redirects included, and is never reset, whereas the
// two validators belong to the latest response.
struct Transfer {
    std::string body;
    bool tooLarge = false;
    std::uint64_t received = 0;
    Clock::time_point lastData = Clock::now();
    std::string etag;
    std::string lastModified;
    bool headersEnded = false;  // of the response being read
};

// Drops the space after the colon and the line end, so " abc\r\n" becomes "abc"; a text of white
// space alone becomes empty.
std::string Trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

// curl passes one header line per call, without a terminating zero, hence the copy by length. A
// return value other than n would abort the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    transfer->received += n;
    transfer->lastData = Clock::now();
    const std::string line(data, n);
    if (line == "\r\n" || line == "\n") transfer->headersEnded = true;
    if (line.rfind("HTTP/", 0) == 0) {  // a new response (after a redirect)
        transfer->headersEnded = false;
        // Without this, an ETag sent with a redirect would be stored for the final document when
        // that one has none.
        transfer->etag.clear();
        transfer->lastModified.clear();
        return n;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return n;
    std::string name = line.substr(0, colon);
    // Header names are case-insensitive, so "ETag" and "etag" must both match.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "etag") transfer->etag = Trimmed(line.substr(colon + 1));
    if (name == "last-modified") transfer->lastModified = Trimmed(line.substr(colon + 1));
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    transfer->received += n;
    transfer->lastData = Clock::now();
    // Tested before appending, so the body never grows past the limit. The flag lets Get tell this
    // stop from other write errors.
    if (transfer->body.size() + n > kMaxBytes) {
        transfer->tooLarge = true;
        return 0;  // curl stops with a write error
    }
    transfer->body.append(data, n);
    return n;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Used for messages only: user information before the last '@' is cut off and a port is kept, so
// "u@h:8080" gives "h:8080". Text without "://" is returned whole.
std::string HostOf(const std::string& url) {
    const std::size_t start = url.find("://");
    if (start == std::string::npos) return url;
    std::string host = url.substr(start + 3);
    host = host.substr(0, host.find_first_of("/?#"));
    const std::size_t at = host.rfind('@');
    if (at != std::string::npos) host = host.substr(at + 1);
    return host;
}

// As this never returns, the cases in Get that end with it need no break.
[[noreturn]] void Throw(Failure failure, const std::string& url, const std::string& cause, long status = 0) {
    throw FetchError(failure, url, cause, status);
}

}  // namespace

Response Get(const std::string& url, const Conditions& conditions, const Wait& wait) {
    // libcurl's global setup has to come before the first handle, and several threads may arrive
    // here together.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (wait.Cancelled()) Throw(Failure::Cancelled, url, "sprawdzanie przerwano");

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) Throw(Failure::Other, url, "nie udało się uruchomić klienta HTTP");

    std::unique_ptr<curl_slist, ListDeleter> headers;
    // Appending returns the head of the list, so ownership is released for the call and taken back
    // with the result. The list must outlive the transfer, because curl keeps only the pointer.
    auto addHeader = [&](const std::string& line) { headers.reset(curl_slist_append(headers.release(), line.c_str())); };
    if (!conditions.etag.empty()) addHeader("If-None-Match: " + conditions.etag);
    if (!conditions.lastModified.empty()) addHeader("If-Modified-Since: " + conditions.lastModified);

    Transfer transfer;
    char reason[CURL_ERROR_SIZE] = "";
    CURL* c = easy.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, reason);
    // Without this libcurl may use signals to time out name lookups, which does not go well with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same protocols, so a server can't send the client on to a local
    // file, for example.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // At least 1 ms, because curl takes 0 as a request for its own default timeout.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(wait.stall.count(), 1)));
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "zvSondrex");
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_multi_add_handle(multi.get(), c);

    // Our own loop rather than curl_easy_perform: it looks at the stop flag,
    // the deadline and the silence of the server ten times a second.
    enum class Ended { Done, Cancelled, OutOfTime, Silent } ended = Ended::Done;
    // The silence is measured from here, so name lookup and connecting count as silence too until
    // the first header arrives.
    transfer.lastData = Clock::now();
    int running = 1;
    while (true) {
        curl_multi_perform(multi.get(), &running);
        // A finished transfer is noticed before the stop flag and the times, so an answer that is
        // complete is not thrown away for being late.
        if (running == 0) break;
        const Clock::time_point now = Clock::now();
        if (wait.Cancelled()) {
            ended = Ended::Cancelled;
            break;
        }
        if (now >= wait.deadline) {
            ended = Ended::OutOfTime;
            break;
        }
        if (now - transfer.lastData >= wait.stall) {
            ended = Ended::Silent;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
    }
    CURLcode result = CURLE_OK;
    if (ended == Ended::Done) {
        int left = 0;
        // The multi handle holds a single transfer, so the finished message found here is the one
        // for this request.
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE) result = message->data.result;
        }
    }
    bool connected = false;
    curl_off_t connectTime = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
    // The connect time stays 0 until a connection is made. Together with `received` it separates a
    // server that can't be reached from one that accepts and says nothing.
    connected = connectTime > 0 || transfer.received > 0;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
    // Copied because the string belongs to the curl handle.
    const std::string effectiveUrl = effective != nullptr ? effective : url;
    curl_multi_remove_handle(multi.get(), c);

    const auto ms = wait.stall.count();
    // 30000 gives "30 s" and 1500 gives "1500 ms", so whole seconds are shown as such and nothing
    // is rounded.
    const std::string stall = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    switch (ended) {
    case Ended::Cancelled:
        Throw(Failure::Cancelled, url, "sprawdzanie przerwano");
    case Ended::OutOfTime:
        Throw(Failure::OutOfTime, url,
              transfer.received > 0 ? "skończył się czas na odczyt schematów (serwer przesyłał dane zbyt wolno)"
                                    : "skończył się czas na odczyt schematów (serwer nie odpowiedział)");
    // The order goes from the most progress to the least: data seen, then connected, then neither.
    case Ended::Silent:
        if (transfer.received > 0)
            Throw(Failure::Stalled, url, "serwer zaczął odpowiadać, ale od " + stall + " nie przesyła danych");
        if (connected)
            Throw(Failure::NoAnswer, url, "serwer przyjął połączenie, ale nie odpowiedział przez " + stall);
        Throw(Failure::Unreachable, url, "nie udało się połączyć z serwerem '" + Shortened(HostOf(effectiveUrl)) + "' w ciągu " + stall);
    case Ended::Done:
        break;
    }
    switch (result) {
    case CURLE_OK:
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        Throw(Failure::HostNotFound, url,
              "nie znaleziono serwera '" + Shortened(HostOf(effectiveUrl)) + "' (sprawdź połączenie z internetem)");
    case CURLE_COULDNT_CONNECT:
        Throw(Failure::Unreachable, url, "serwer '" + Shortened(HostOf(effectiveUrl)) + "' nie przyjmuje połączeń");
    // The connect timeout equals the stall time, so either curl or the loop above may notice a
    // dead server first; both report it as Unreachable with the same text.
    case CURLE_OPERATION_TIMEDOUT:
        if (!connected)
            Throw(Failure::Unreachable, url, "nie udało się połączyć z serwerem '" + Shortened(HostOf(effectiveUrl)) + "' w ciągu " + stall);
        Throw(transfer.received > 0 ? Failure::Stalled : Failure::NoAnswer, url,
              transfer.received > 0 ? "serwer zaczął odpowiadać, ale przestał przesyłać dane"
                                    : "serwer przyjął połączenie, ale nie odpowiedział");
    // The two codes share one branch, told apart by whether the headers had ended. CURLE_TOO_LARGE
    // is compiled in only for libcurl 8.6.0 and later, where the name exists.
    case CURLE_OUT_OF_MEMORY:
#if LIBCURL_VERSION_NUM >= 0x080600
    case CURLE_TOO_LARGE:
#endif
        // curl refuses a header line over its limit (100 kB) this way.
        if (!transfer.headersEnded)
            Throw(Failure::Other, url, "serwer '" + Shortened(HostOf(effectiveUrl)) +
                                           "' przysłał nagłówek odpowiedzi dłuższy niż dopuszczalne 100 kB");
        Throw(Failure::Other, url, "zabrakło pamięci na odpowiedź serwera");
    case CURLE_WRITE_ERROR:
        if (transfer.tooLarge) Throw(Failure::TooLarge, url, "plik jest większy niż 64 MB");
        Throw(Failure::Other, url, "błąd zapisu pobieranych danych");
    case CURLE_TOO_MANY_REDIRECTS:
        Throw(Failure::Other, url, "serwer przekierowuje zbyt wiele razy");
    case CURLE_UNSUPPORTED_PROTOCOL:
        Throw(Failure::Unsupported, url, "serwer przekierowuje pod adres, który nie jest adresem http/https");
    case CURLE_PEER_FAILED_VERIFICATION:
        Throw(Failure::Other, url, "certyfikat serwera nie przeszedł weryfikacji");
    case CURLE_SSL_CONNECT_ERROR:
        Throw(Failure::Other, url, "nie udało się nawiązać bezpiecznego połączenia (TLS)");
    case CURLE_GOT_NOTHING:
        Throw(Failure::NoAnswer, url, "serwer zamknął połączenie bez odpowiedzi");
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        Throw(Failure::Stalled, url, "połączenie zerwało się w trakcie przesyłania");
    default:
        Throw(Failure::Other, url, "błąd połączenia (curl " + std::to_string(static_cast<int>(result)) + ": " +
                                       Shortened(reason[0] != '\0' ? reason : curl_easy_strerror(result)) + ")");
    }
    Response response;
    // Must come before the range check below, which would treat 304 as an error. The other fields
    // keep their defaults, so the caller has to look at notModified first.
    if (status == 304) {
        response.notModified = true;
        return response;
    }
    // Only 200 to 299 pass. A 3xx can still arrive here, for example one without a Location header
    // for curl to follow.
    if (status >= 400 || status < 200 || status >= 300)
        Throw(Failure::HttpStatus, url,
              "serwer zwrócił kod HTTP " + std::to_string(status) +
                  (effectiveUrl != url ? " (pod adresem '" + Shortened(effectiveUrl) + "', na który przekierował)" : std::string()),
              status);
    response.body = std::move(transfer.body);
    response.etag = transfer.etag;
    response.lastModified = transfer.lastModified;
    response.effectiveUrl = effectiveUrl;
    return response;
}

}  // namespace zv::schemastore::detail
