#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zv::test {

// A small HTTP/1.0 server on 127.0.0.1 that serves a folder of fixtures,
// for schemas given by web address. It starts on a free port in its
// constructor and stops in its destructor; it never listens anywhere else.
//
// The first server of a test process points XDG_CACHE_HOME at a fresh folder
// of its own (removed at exit), so fetched schemas never reach the user's
// schema cache nor come from an earlier run's.
//
// GET /status/NNN answers with that status and an empty body; any other path
// is a file under the root (404 when missing). Routes set with Serve() win.
class HttpFixtureServer {
public:
    explicit HttpFixtureServer(std::string rootFolder);
    ~HttpFixtureServer();
    HttpFixtureServer(const HttpFixtureServer&) = delete;
    HttpFixtureServer& operator=(const HttpFixtureServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by `path` (which should start with "/").
    std::string Url(const std::string& path) const;

    // Answers `path` with this status and body instead of a file.
    void Serve(const std::string& path, int status, std::string body);
    // Gives `path` this entity tag: sent with its answers, and a request
    // whose If-None-Match names it gets 304 Not Modified with no body.
    void SetETag(const std::string& path, std::string etag);

    // The paths asked for so far, in order.
    std::vector<std::string> Requests() const;
    // The whole request head (request line and headers) of each request, in order.
    std::vector<std::string> RequestHeads() const;

private:
    void Run();
    void Answer(int client);

    std::string root_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::string> heads_;
    std::map<std::string, std::pair<int, std::string>> routes_;
    std::map<std::string, std::string> etags_;
};

// A server on 127.0.0.1 that accepts every connection, reads the request,
// sends `prefix` (may be empty: it never answers at all) and then holds the
// connection silent until it is destroyed. Counts the connections.
class SilentServer {
public:
    explicit SilentServer(std::string prefix = {});
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string Url(const std::string& path) const;
    int Connections() const { return connections_; }

private:
    void Run();

    std::string prefix_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::vector<int> held_;
    std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on: an unreachable address.
int ClosedPort();

}  // namespace zv::test
