#include "standins/torv/TcpRelay.h"

#include <ws2tcpip.h>

#include <thread>

namespace {

// Each Forward call moves at most this many bytes through a stack buffer.
constexpr int kBufferSize = 16 * 1024;

// The receive side of one direction: forwards what arrives and reports it first, so that whoever sees the bytes
// arrive also finds them counted. False when the direction is finished (end of stream) or broken.
bool Forward(SOCKET from, SOCKET to, const RelayHooks& hooks, bool towardsEntrance, unsigned long long& total,
             bool& broken) {
    char buffer[kBufferSize];
    const int received = ::recv(from, buffer, kBufferSize, 0);
    // recv gives 0 at end of stream and a negative value on error. Only an error marks the
    // connection broken, so an orderly close ends just this direction.
    if (received <= 0) {
        broken = received < 0;
        return false;
    }
    const auto bytes = static_cast<unsigned long long>(received);
    // For 512 bytes from the client the hook gets (512, 0); for 512 bytes from the entrance it
    // gets (0, 512).
    if (hooks.traffic)
        hooks.traffic(towardsEntrance ? bytes : 0, towardsEntrance ? 0 : bytes);
    total += bytes;
    // A failed send marks the connection broken, which ends Carry's loop for both directions.
    if (!SendAll(to, buffer, static_cast<size_t>(received))) {
        broken = true;
        return false;
    }
    return true;
}

} // namespace

bool IsLoopbackAddress(const std::string& ip) {
    in_addr address{};
    return ::inet_pton(AF_INET, ip.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

TcpRelay::TcpRelay(const std::string& entranceIp, int entrancePort, RelayHooks hooks)
    : target_(std::make_shared<const Target>(Target{entranceIp, entrancePort, std::move(hooks)})) {}

bool TcpRelay::Listen(int port, int& error) {
    // A failed socket() is caught by the !listener_ test before bind runs.
    listener_.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    if (!listener_ || ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_.get(), SOMAXCONN) != 0) {
        error = ::WSAGetLastError();
        // The listener is released on every failure, so a failed Listen leaves nothing bound.
        listener_.reset();
        return false;
    }
    return true;
}

bool TcpRelay::Run(int& error) {
    // id numbers accepted connections from 1 and tags every log line of that connection.
    for (unsigned id = 1;; ++id) {
        UniqueSocket client(::accept(listener_.get(), nullptr, nullptr));
        if (!client) {
            error = ::WSAGetLastError();
            return false;
        }
        // The thread gets its own copy of target_ and takes the client socket. Detaching means Run
        // never waits for connections to finish.
        std::thread(&TcpRelay::Carry, target_, std::move(client), id).detach();
    }
}

void TcpRelay::Carry(std::shared_ptr<const Target> target, UniqueSocket client, unsigned id) noexcept {
    try {
        const RelayHooks& hooks = target->hooks;
        const std::string idText = std::to_string(id);
        const std::string portText = std::to_string(target->port);
        // The check runs per connection, so with a non-loopback entrance Listen and Run still
        // work, but every connection is logged as Refused and closed.
        if (!IsLoopbackAddress(target->ip)) {
            hooks.log({"Refused", idText, target->ip, portText});
            return;
        }
        UniqueSocket entrance(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(target->port));
        ::inet_pton(AF_INET, target->ip.c_str(), &address.sin_addr);
        // connect blocks. The logged code is whichever of socket or connect failed last.
        if (!entrance || ::connect(entrance.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            hooks.log({"ConnectFailed", idText, target->ip, portText, std::to_string(::WSAGetLastError())});
            return;
        }
        hooks.log({"Connect", idText, target->ip, portText});

        unsigned long long sent = 0;
        unsigned long long received = 0;
        // upOpen is client to entrance and downOpen is entrance to client. broken ends both at
        // once.
        bool upOpen = true;
        bool downOpen = true;
        bool broken = false;
        while ((upOpen || downOpen) && !broken) {
            fd_set readable;
            FD_ZERO(&readable);
            // A finished direction's socket is left out of the read set, so select does not keep
            // reporting its end of stream.
            if (upOpen)
                FD_SET(client.get(), &readable);
            if (downOpen)
                FD_SET(entrance.get(), &readable);
            // select waits without a timeout until an open socket is readable. Winsock ignores its
            // first argument.
            if (::select(0, &readable, nullptr, nullptr, nullptr) == SOCKET_ERROR)
                break;
            // A finished direction passes the end of stream on, so half-closing clients get their answers.
            if (upOpen && FD_ISSET(client.get(), &readable) &&
                !Forward(client.get(), entrance.get(), hooks, true, sent, broken)) {
                upOpen = false;
                ::shutdown(entrance.get(), SD_SEND);
            }
            if (downOpen && FD_ISSET(entrance.get(), &readable) &&
                !Forward(entrance.get(), client.get(), hooks, false, received, broken)) {
                downOpen = false;
                ::shutdown(client.get(), SD_SEND);
            }
        }
        // sent and received total the bytes forwarded each way. Refused or failed connections
        // return earlier and log no Closed line.
        hooks.log({"Closed", idText, std::to_string(sent), std::to_string(received)});
    } catch (...) {
        // The connection is dropped; the relay goes on with the others.
    }
}
