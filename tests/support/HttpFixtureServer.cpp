/*
 * Two loopback HTTP servers for tests, on a thin layer that hides the differences between Winsock
 * and POSIX sockets. Each constructor binds and listens on the caller's thread and starts its own
 * thread last, so a URL is usable as soon as construction ends. That one thread takes connections
 * in turn: poll the listener, accept, read the head, reply. The fixture server shares its routes,
 * tags and request log with the test's calls under a mutex, and both servers watch an atomic stop
 * flag between connections.
 */
#include "HttpFixtureServer.h"
#include "TestEnvironment.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zv::test {

namespace {

// Sockets are small numbers on both systems; Windows needs its socket
// library started and has its own names for closing and polling.
#ifdef _WIN32
constexpr int MSG_NOSIGNAL = 0;
// The constructor of this namespace-scope object runs WSAStartup during static initialisation, so
// socket calls made from main onwards find the library running.
struct WinsockStarted {
    WinsockStarted() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
} winsockStarted;
int CloseSocket(int fd) { return ::closesocket(static_cast<SOCKET>(fd)); }
// Both versions return 0 on timeout and a negative number on error; callers treat the two alike
// with `<= 0`.
int PollFor(pollfd* fds, unsigned long count, int timeoutMs) { return ::WSAPoll(fds, count, timeoutMs); }
int OpenSocket() { return static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0)); }
int AcceptOn(int listener) { return static_cast<int>(::accept(static_cast<SOCKET>(listener), nullptr, nullptr)); }
#else
int CloseSocket(int fd) { return ::close(fd); }
int PollFor(pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }
int OpenSocket() { return ::socket(AF_INET, SOCK_STREAM, 0); }
int AcceptOn(int listener) { return ::accept(listener, nullptr, nullptr); }
#endif

pollfd ReadableOf(int fd) {
    pollfd entry{};
    entry.fd = fd;
    entry.events = POLLIN;
    return entry;
}

// Returns a socket that is bound but not yet listening, and the caller must close it. Port 0 lets
// the system pick a free port, which getsockname then reads back into `port`.
int BindLoopback(int& port) {
    const int fd = OpenSocket();
    if (fd < 0) throw std::runtime_error("socket() failed");
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        CloseSocket(fd);
        throw std::runtime_error("bind() to 127.0.0.1 failed");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A status without a phrase here, such as 405, goes out as "Status".
const char* ReasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 304: return "Not Modified";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// send() may take only part of the data, so this loops until all is gone. If the client has left,
// the rest is dropped silently; MSG_NOSIGNAL keeps that from raising SIGPIPE, which would end the
// test process.
void SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const auto n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Schemas fetched in a test land in a schema cache of this process alone,
// removed when it ends: never the user's, never one an earlier run (with a
// server on the same port) has filled.
void UseOwnSchemaCache() {
    static const bool done = [] {
        // Static so that the captureless exit handler can name it. It is built before the handler
        // is registered, so at exit the handler runs before the string is destroyed.
        static std::string folder = MakeTemporaryFolder("zv-test-cache-");
        if (folder.empty()) return false;
        SetEnvironment("XDG_CACHE_HOME", folder);
        SetEnvironment("LOCALAPPDATA", folder);  // where Windows keeps it
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
        });
        return true;
    }();
    (void)done;
}

}  // namespace

HttpFixtureServer::HttpFixtureServer(std::string rootFolder) : root_(std::move(rootFolder)) {
    UseOwnSchemaCache();
    listener_ = BindLoopback(port_);
    if (::listen(listener_, 16) != 0) {
        CloseSocket(listener_);
        throw std::runtime_error("listen() failed");
    }
    // Started in the body, once every member exists: `thread_` is declared before the mutex and
    // maps that Run() uses, so starting it in the initialiser list would race their construction.
    thread_ = std::thread([this] { Run(); });
}

HttpFixtureServer::~HttpFixtureServer() {
    // The order matters: closing the listener before the join would leave Run() polling a
    // descriptor that is closed or already reused.
    stopping_ = true;
    thread_.join();
    CloseSocket(listener_);
}

std::string HttpFixtureServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// May be called while the server runs; a second call for the same path replaces the first.
// Requests are looked up without their query, so a `path` containing "?" would never match.
void HttpFixtureServer::Serve(const std::string& path, int status, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = {status, std::move(body)};
}

std::vector<std::string> HttpFixtureServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<std::string> HttpFixtureServer::RequestHeads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heads_;
}

void HttpFixtureServer::SetETag(const std::string& path, std::string etag) {
    std::lock_guard<std::mutex> lock(mutex_);
    etags_[path] = std::move(etag);
}

void HttpFixtureServer::Run() {
    while (!stopping_) {
        pollfd waiting = ReadableOf(listener_);
        // The 50 ms timeout lets the loop notice `stopping_`; a bare accept() would block until
        // the next client.
        if (PollFor(&waiting, 1, 50) <= 0) continue;
        const int client = AcceptOn(listener_);
        if (client < 0) continue;
        Answer(client);
        CloseSocket(client);
    }
}

// Reads up to the blank line that ends the head, or until 64 KiB have come. A client that closes
// early or is quiet for two seconds gets no answer and is not logged. The answer comes from a
// route first, then /status/, then a file.
void HttpFixtureServer::Answer(int client) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd readable = ReadableOf(client);
        if (PollFor(&readable, 1, 2000) <= 0) return;
        const auto n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, target;
    line >> method >> target;
    // "GET /leak?abc HTTP/1.1" gives the path "/leak"; the query survives only in the logged head.
    const std::string path = target.substr(0, target.find('?'));
    std::string etag;
    {
        // Logged before anything is sent, so a client that has its answer will find its request in
        // Requests().
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(path);
        heads_.push_back(request.substr(0, request.find("\r\n\r\n")));
        const auto tagged = etags_.find(path);
        if (tagged != etags_.end()) etag = tagged->second;
    }

    int status = 200;
    std::string body;
    bool routed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto route = routes_.find(path);
        if (route != routes_.end()) {
            status = route->second.first;
            body = route->second.second;
            routed = true;
        }
    }
    if (!routed && path.rfind("/status/", 0) == 0) {
        // "/status/" is 8 characters long, so "/status/503" leaves "503".
        status = std::atoi(path.c_str() + 8);
        routed = true;
    }
    if (!routed) {
        if (path.find("..") != std::string::npos) {
            status = 403;
        } else {
            std::ifstream file(root_ + path, std::ios::binary);
            if (file && path.back() != '/') {
                std::ostringstream content;
                content << file.rdbuf();
                body = content.str();
            } else {
                status = 404;
            }
        }
    }
    if (method != "GET" && method != "HEAD") status = 405;
    // The header must match to the letter, with one space and nothing after the tag. Only a 200
    // can turn into a 304; a route set to 404 stays 404.
    if (!etag.empty() && status == 200 && request.find("\r\nIf-None-Match: " + etag + "\r\n") != std::string::npos) {
        status = 304;
        body.clear();
    }

    std::string response = "HTTP/1.0 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
    response += "Content-Type: application/xml\r\n";
    if (!etag.empty()) response += "ETag: " + etag + "\r\n";
    // For HEAD this is still the length a GET would get, though the body is left out below.
    response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    if (method == "GET") response += body;
    SendAll(client, response);
}

// The port is free again on return, so connections are refused only as long as nothing else takes
// it.
int ClosedPort() {
    int port = 0;
    const int fd = BindLoopback(port);
    CloseSocket(fd);
    return port;
}

}  // namespace zv::test

namespace zv::test {

SilentServer::SilentServer(std::string prefix) : prefix_(std::move(prefix)) {
    listener_ = BindLoopback(port_);
    if (::listen(listener_, 16) != 0) {
        CloseSocket(listener_);
        throw std::runtime_error("listen() failed");
    }
    thread_ = std::thread([this] { Run(); });
}

SilentServer::~SilentServer() {
    stopping_ = true;
    thread_.join();
    // `held_` needs no lock: only Run() adds to it, and its thread has ended by now.
    for (int fd : held_) CloseSocket(fd);
    CloseSocket(listener_);
}

std::string SilentServer::Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

void SilentServer::Run() {
    while (!stopping_) {
        pollfd waiting = ReadableOf(listener_);
        if (PollFor(&waiting, 1, 50) <= 0) continue;
        const int client = AcceptOn(listener_);
        if (client < 0) continue;
        // Counted before reading, so a client that sends nothing counts too.
        ++connections_;
        held_.push_back(client);
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd readable = ReadableOf(client);
            // Leaves only the reading loop: the prefix is still sent and the connection stays
            // held. Other clients wait in the backlog meanwhile.
            if (PollFor(&readable, 1, 2000) <= 0) break;
            const auto n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        if (!prefix_.empty()) SendAll(client, prefix_);
    }
}

}  // namespace zv::test
