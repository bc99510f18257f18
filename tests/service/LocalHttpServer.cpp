#include "tests/service/LocalHttpServer.h"

#include <ws2tcpip.h>

#include <cstdlib>

namespace {

// The length the request announces, or 0.
size_t ContentLength(const std::string& head) {
    const char kField[] = "\r\nContent-Length:";
    const size_t at = head.find(kField);
    // strtoul skips the space after the name, so "\r\nContent-Length: 12" gives 12. The match is
    // case-sensitive and needs the CRLF before the name.
    return at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + sizeof(kField) - 1, nullptr, 10);
}

void SendAll(SOCKET socket, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = send(socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

} // namespace

LocalHttpServer::LocalHttpServer() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname reads back which one it chose.
    address.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 8);
    thread_ = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer() {
    stop_ = true;
    thread_.join();
    closesocket(listener_);
    WSACleanup();
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::SetReply(const HttpReply& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = reply;
}

std::vector<std::string> LocalHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void LocalHttpServer::Serve() noexcept {
    try {
        while (!stop_) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(listener_, &readable);
            timeval wait{0, 50000};
            if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
                continue;
            SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                continue;
            Answer(client);
            closesocket(client);
        }
    } catch (...) {
        stop_ = true;
    }
}

void LocalHttpServer::Answer(SOCKET client) {
    std::string request;
    char chunk[4096];
    size_t headEnd = std::string::npos;
    // Reads until the blank line is found and the buffer holds the head, the four separator bytes
    // and Content-Length body bytes. For a 10-byte head and a length of 5, that is 19 bytes.
    while (headEnd == std::string::npos || request.size() < headEnd + 4 + ContentLength(request.substr(0, headEnd))) {
        const int n = recv(client, chunk, sizeof(chunk), 0);
        if (n <= 0)
            return;
        request.append(chunk, static_cast<size_t>(n));
        if (headEnd == std::string::npos)
            headEnd = request.find("\r\n\r\n");
    }
    HttpReply reply;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        reply = reply_;
    }
    std::string response = "HTTP/1.1 " + std::to_string(reply.status) +
                           " Scripted\r\nContent-Length: " + std::to_string(reply.body.size()) +
                           "\r\nConnection: close\r\n\r\n";
    // A cutAfter of npos sends the whole body; a smaller value cuts it short while Content-Length
    // still states the full size.
    response += reply.body.substr(0, reply.cutAfter);
    SendAll(client, response);
    shutdown(client, SD_SEND);
}
