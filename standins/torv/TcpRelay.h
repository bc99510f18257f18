#pragma once
// The engine program's traffic path: TCP accepted on a local port and carried, byte for byte, to the line's
// entrance. The real engine speaks its own protocol to the line; the stand-in only relays, and only to loopback
// addresses, so that nothing a test starts can reach a real host.

#include "standins/common/Socket.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the relay reports while it works. Both are called from connection threads, concurrently.
struct RelayHooks {
    // Bytes about to be forwarded: sent towards the entrance, received from it.
    std::function<void(unsigned long long sent, unsigned long long received)> traffic;
    // One event line (name, then arguments) for the program's log.
    std::function<void(const std::vector<std::string>& fields)> log;
};

class TcpRelay {
public:
    TcpRelay(const std::string& entranceIp, int entrancePort, RelayHooks hooks);

    // Listens on 127.0.0.1:port; false with the socket error when it cannot.
    [[nodiscard]] bool Listen(int port, int& error);

    // Accepts connections for ever, each carried on a thread of its own; returns false with the socket error
    // only when accepting fails.
    [[nodiscard]] bool Run(int& error);

private:
    struct Target {
        std::string ip;
        int port;
        RelayHooks hooks;
    };

    // Owns both sockets of one connection until either side has finished and the other has drained.
    static void Carry(std::shared_ptr<const Target> target, UniqueSocket client, unsigned id) noexcept;

    std::shared_ptr<const Target> target_;
    UniqueSocket listener_;
};

// True for an IPv4 address text in 127.0.0.0/8.
bool IsLoopbackAddress(const std::string& ip);
