/*
 * Starts Windows Sockets in the constructor and stops it in the destructor, recording the first
 * failure in initError_ instead of throwing.
 */
#include "foundation/Smtp.h"

#include <winsock2.h>

#include <new>

namespace {

constexpr size_t kBufferSize = 10240;

} // namespace

CSmtp::CSmtp() noexcept {
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        initError_ = kSmtpWsaStartupFailed;
        return;
    }
    // Set as soon as WSAStartup succeeds, so that each success is matched by exactly one
    // WSACleanup, either here or in the destructor.
    winsockStarted_ = true;
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
        ::WSACleanup();
        winsockStarted_ = false;
        initError_ = kSmtpWsaVersionMismatch;
        return;
    }
    try {
        char hostName[255] = {};
        if (::gethostname(hostName, sizeof(hostName)) != 0) {
            // Windows Sockets stays started on this path; the destructor's cleanup balances it.
            initError_ = kSmtpHostNameFailed;
            return;
        }
        localHostName_ = hostName;
        receiveBuffer_.reset(new (std::nothrow) char[kBufferSize]);
        sendBuffer_.reset(new (std::nothrow) char[kBufferSize]);
        if (!receiveBuffer_ || !sendBuffer_) {
            initError_ = kSmtpOutOfMemory;
            return;
        }
        charSet_ = "US-ASCII";
    } catch (...) {
        initError_ = kSmtpOutOfMemory;
    }
}

CSmtp::~CSmtp() {
    if (winsockStarted_)
        ::WSACleanup();
}
