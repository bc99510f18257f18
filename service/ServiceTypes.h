#pragma once
// The records the service API fills and the rest of the client reads: the lines, the connection details of one
// line, the service's global configuration and the report of a failed acceleration start.

#include <cwchar>
#include <string>

// The reply "code" of a successful API call.
inline constexpr int API_CODE_SUCCESS = 10001;

// The reply codes with which the service refuses a token: invalid (10011), expired (10012), or superseded by a
// newer sign-in (10013).
inline constexpr bool IsTokenRefusedCode(int code) {
    return code == 10011 || code == 10012 || code == 10013;
}

// One entry of the line list: a line in one of the modes it offers.
struct LineItem {
    int lineId = 0;
    int mode = 0; // 1 process redirection, 2 VPN
    int ping = 0; // milliseconds
    std::wstring name;
    std::wstring englishName;
};

// What the acceleration needs to reach one line in one mode.
struct LineInfo {
    int dedicatedId = 0;
    int entranceId = 0;
    int exportId = 0;
    int port = 0;
    std::string entranceIp;
    std::string userName; // the VPN account, also reported by the heartbeat
    std::string password;
};

// The service's global configuration. The two file paths name the checked core-info files in the temporary
// folder; a path is empty while no valid file exists.
struct ServerConfig {
    int serverId = -1;
    std::wstring processList;
    std::string processSign;
    std::string processMd5;
    std::string aclUrl;
    std::string aclMd5;
    std::wstring aclPath;
    std::string routeUrl;
    std::string routeMd5;
    std::wstring routePath;
};

// The record of one acceleration start attempt that the error report sends.
struct AccError {
    static constexpr int kTypeBuilt = 10000;
    static constexpr int kTypeStartFailed = 10001;
    static constexpr size_t kMessageChars = 512;

    int type = kTypeBuilt;
    int code = -1; // -1: no error
    wchar_t message[kMessageChars] = {};

    // Copies text into message, cut to the 511 characters that fit before the terminator.
    void SetMessage(const std::wstring& text) {
        const size_t length = text.size() < kMessageChars ? text.size() : kMessageChars - 1;
        std::wmemcpy(message, text.data(), length);
        message[length] = L'\0';
    }
};
