/*
 * Winsock start-up paired with its cleanup, and a loop that pushes a whole buffer through send.
 */
#include "standins/common/Socket.h"

#include <climits>

WinsockSession::WinsockSession() noexcept {
    WSADATA data;
    error_ = ::WSAStartup(MAKEWORD(2, 2), &data);
}

WinsockSession::~WinsockSession() {
    if (error_ == 0)
        ::WSACleanup();
}

bool SendAll(SOCKET socket, const char* data, size_t length) {
    while (length > 0) {
        // send takes an int length, so larger buffers go out in INT_MAX pieces.
        const int chunk = length > INT_MAX ? INT_MAX : static_cast<int>(length);
        const int sent = ::send(socket, data, chunk, 0);
        if (sent <= 0)
            return false;
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}
