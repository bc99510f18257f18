#pragma once
// A plain-HTTP server on 127.0.0.1 for transport tests: answers every request with one scripted reply and keeps
// the raw requests it received.

#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HttpReply {
    int status = 200;
    std::string body;
    // The connection closes after this many bytes of the body, although Content-Length promised all of it.
    size_t cutAfter = std::string::npos;
};

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:port" followed by path.
    std::string Url(const std::string& path) const;
    void SetReply(const HttpReply& reply);
    // Every request so far: request line, header lines and body, as received.
    std::vector<std::string> Requests() const;

private:
    void Serve() noexcept;
    void Answer(SOCKET client);

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    HttpReply reply_;
    std::vector<std::string> requests_;
    std::thread thread_;
};
