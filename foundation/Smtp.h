#pragma once
// The mail client object the client keeps for its whole run. Nothing sends mail with it; what matters is that
// building it starts Windows Sockets for the process and learns the host name.

#include <memory>
#include <string>

// Error codes of a failed start (InitError).
constexpr int kSmtpWsaStartupFailed = 100;
constexpr int kSmtpWsaVersionMismatch = 101;
constexpr int kSmtpHostNameFailed = 107;
constexpr int kSmtpOutOfMemory = 408;

class CSmtp {
public:
    // Starts Windows Sockets 2.2 and reads the host name. Never throws: it is built before the program's entry
    // point, where an exception would end the program; a failure is kept in InitError.
    CSmtp() noexcept;
    virtual ~CSmtp();
    CSmtp(const CSmtp&) = delete;
    CSmtp& operator=(const CSmtp&) = delete;

    // 0 when Windows Sockets started and the host name was read; else one of the kSmtp... codes.
    int InitError() const { return initError_; }
    const std::string& GetLocalHostName() const { return localHostName_; }
    const std::string& GetCharSet() const { return charSet_; }

private:
    std::string localHostName_;
    std::string charSet_;
    std::unique_ptr<char[]> sendBuffer_;
    std::unique_ptr<char[]> receiveBuffer_;
    bool winsockStarted_ = false;
    int initError_ = 0;
};
