#pragma once
// Sockets for the stand-ins that speak TCP: an owner for SOCKET, Winsock start-up, and a send that sends it all.

#include <winsock2.h>

#include "foundation/UniqueHandle.h"

#include <cstddef>

struct SocketTraits {
    using pointer = SOCKET;
    static pointer Invalid() noexcept { return INVALID_SOCKET; }
    static bool IsValid(pointer s) noexcept { return s != INVALID_SOCKET; }
    static void Close(pointer s) noexcept { ::closesocket(s); }
};
using UniqueSocket = UniqueHandle<SocketTraits>;

// Winsock 2.2 for the life of the object.
class WinsockSession {
public:
    WinsockSession() noexcept;
    ~WinsockSession();
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

    // The WSAStartup result: 0 when Winsock is usable.
    int error() const noexcept { return error_; }

private:
    int error_;
};

// Sends every byte, retrying partial sends; false at the first failed send.
[[nodiscard]] bool SendAll(SOCKET socket, const char* data, size_t length);
