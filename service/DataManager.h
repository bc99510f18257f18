#pragma once
// The client's application state: what the service told it (hosts, configuration, account, lines, connection
// details), what the user chose, the running acceleration, and the account saved in the registry.
//
// One object serves the windows and every worker thread at once, so each field is read and written under a
// lock and every getter hands out a copy.

#include "foundation/MutexLock.h"
#include "foundation/SystemSettings.h"
#include "service/ServiceTypes.h"
#include "service/TrafficCounters.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// Where the state object keeps what outlives the process; the defaults are the program's own places.
struct DataManagerSettings {
    std::wstring accountKey = L"Software\\Velkaro\\appinfo"; // under HKEY_CURRENT_USER
    std::wstring configFile;                                 // empty: "local.cfg" in the program's folder
    TrafficCounters* traffic = nullptr;                      // null: the system's counters
};

class CDataManager {
public:
    // Size in characters of the buffers the account loads fill; a longer saved value is refused.
    static constexpr size_t kSavedValueChars = 128;
    static constexpr int kDefaultPingIntervalSeconds = 300;
    static constexpr int kStopReasonUser = 200;

    CDataManager();
    explicit CDataManager(const DataManagerSettings& settings);
    CDataManager(const CDataManager&) = delete;
    CDataManager& operator=(const CDataManager&) = delete;

    // Server settings, hosts and addresses.
    void SetOuterIp(const std::string& ip);
    std::string GetOuterIp() const; // "0" while none is known
    void SetInnerIp(const std::string& ip);
    std::string GetInnerIp() const;
    // The chosen API host, the backup host and the host's number (1 to 3), set together once a host answered.
    void SetApiHosts(const char* baseUrl, const char* backupUrl, const int& hostIndex);
    std::string GetApiBaseUrl() const; // "" until a host was chosen
    std::string GetBackupBaseUrl() const;
    int GetApiHostIndex() const;
    void SetPingInterval(int seconds);
    int GetPingInterval() const;
    // The customer-service number; also builds the chat link.
    void SetServiceQQ(const std::wstring& qq);
    std::wstring GetServiceQQ() const;
    std::wstring GetServiceChatLink() const;
    void SetNotice(const std::wstring& text);
    std::wstring GetNotice() const;
    void SetServerConfig(const ServerConfig& config);
    // What the configuration request sets besides the configuration, in one holding of the lock: the ping
    // interval, the customer-service number (and its chat link), the notice and the outer address.
    void SetServiceSettings(int pingInterval, const std::wstring& qq, const std::wstring& notice,
                            const std::string& outerIp);
    // A copy of the configuration; false (out untouched) once the service has said its server id is 0.
    [[nodiscard]] bool GetServerConfig(ServerConfig* out) const;

    // Account.
    void SetToken(const std::string& token);
    std::string GetToken() const;
    // The machine key (the registry value name of the saved token) of the signed-in session; "" when cleared.
    void SetMachineKey(const std::string& key);
    std::string GetMachineKey() const;
    void SetUserInfo(const int& userId, const std::wstring& userName, const std::wstring& nickname);
    int GetUserId() const;              // 1 or more while signed in
    std::wstring GetUserIdText() const; // "0" while no user info was stored
    std::string GetUserIdUtf8() const;
    std::wstring GetNickname() const;
    void SetRemainingTime(const int& seconds);
    int GetRemainingTime() const;

    // Lines, connection details and the user's choice.
    void SetLineList(std::deque<LineItem> lines);
    std::deque<LineItem> GetLineList() const;
    // A copy of the first entry with lineId (the mode-1 entry of a line offered in both modes); false when none.
    [[nodiscard]] bool FindLine(const int& lineId, LineItem* out) const;
    void SetLineInfo(const LineInfo& info);
    LineInfo* GetLineInfo(LineInfo* out) const;
    void SetSelectedLine(const int& lineId);
    int GetSelectedLine() const;
    void SetSelectedMode(const int& mode);
    int GetSelectedMode() const;

    // The running acceleration. Switching on records the start time; switching off keeps it.
    void SetAccelState(const int& mode, const bool& on, const int& lineId);
    bool IsAccelerating() const;
    int GetAccelLine() const;
    int GetAccelMode() const;
    int64_t GetAccelStartTime() const; // seconds since 1970, 0 before the first start
    void SetStopReason(const int& reason);
    int GetStopReason() const;
    // The "acl" switch of the configuration file (missing: on).
    bool IsAclEnabled() const;
    // True for the service codes that end an acceleration: 0, 10004, 10011, 10012, 10013 and 10015.
    static bool IsStopAccelCode(const int& code);

    // Device identity, request headers and traffic.
    std::wstring GetCpuName();
    std::wstring GetOsName();
    // MD5 of the device fingerprint; built at the first call and kept for the life of the object.
    std::string GetClientUuid();
    std::string GetDeviceFingerprint() const; // "0" until GetClientUuid has built it
    // The extra header lines of every API request, joined with CR LF; *apiBaseUrl, when asked for, receives
    // GetApiBaseUrl() as it was when the lines were read.
    std::string BuildRequestHeaders(std::string* apiBaseUrl = nullptr);
    int64_t GetTrafficKB(int64_t* first, int64_t* second);
    bool IsDebugAccount() const;

    // Ciphers (they touch no state).
    static std::string RsaEncryptHex(const std::string& plain);
    static std::string RsaDecryptHex(const std::string& hex);
    static std::string AesEncryptToBase64(const std::string& plain);
    // The machine key of this computer, computed from its machine GUID.
    static std::wstring ComputeMachineKey();

    // Saved account values (RSA hex text under the account key) of any characters: the text is encrypted as
    // UTF-8 behind a marker; a value without the marker was saved in the ANSI code page and still reads. Null or
    // empty text deletes the value. A load fills out (outChars characters with the terminator) with the saved
    // text, or "" when there is none; a text that does not fit is refused with false and "".
    void SaveUserName(const wchar_t* name);
    bool LoadUserName(wchar_t* out, size_t outChars);
    void SavePassword(const wchar_t* password);
    bool LoadPassword(wchar_t* out, size_t outChars);
    void SaveEncryptedValue(const wchar_t* data, const std::wstring& valueName);
    bool LoadEncryptedValue(wchar_t* out, size_t outChars, const std::wstring& valueName);
    // Puts back the time zone named by the account key's "SystemDefaultTimeZone" and deletes that value; true
    // when there was nothing to restore or the zone was set.
    bool RestoreTimeZone(TimeZoneApi& api = SystemTimeZoneApi());

private:
    // The fields' reported values; the caller holds lock_.
    std::string OuterIpLocked() const;
    std::wstring UserIdTextLocked() const;
    void SaveValue(const std::wstring& valueName, const wchar_t* text);
    bool LoadValue(const std::wstring& valueName, wchar_t* out, size_t outChars);

    const std::wstring accountKey_;
    const std::wstring configFile_;
    TrafficCounters& traffic_;

    // Workers that take these are ended with TerminateThread by the windows that own them: a worker killed while
    // it holds one must not lock the client out, so the locks are handed on when their holder dies.
    mutable CMutexLock lock_; // every field below but the line list
    std::wstring cpuName_;
    std::wstring osName_;
    std::deque<std::string> debugAccounts_;
    std::string outerIp_;
    std::string innerIp_;
    std::string apiBaseUrl_;
    std::string backupBaseUrl_;
    int apiHostIndex_ = 1;
    std::string deviceFingerprint_;
    std::string clientId_;
    int pingInterval_ = kDefaultPingIntervalSeconds;
    std::wstring serviceQQ_;
    std::wstring serviceChatLink_;
    std::wstring notice_;
    ServerConfig serverConfig_;
    std::string token_;
    std::string machineKey_;
    int userId_ = 0;
    std::wstring userIdText_;
    std::wstring userName_;
    std::wstring nickname_;
    int remainingTime_ = 0;
    mutable CMutexLock lineLock_;
    std::deque<LineItem> lines_;
    LineInfo lineInfo_;
    int selectedLine_ = 0;
    int selectedMode_ = 0;
    int64_t accelStartTime_ = 0;
    bool accelerating_ = false;
    int accelLine_ = 0;
    int accelMode_ = 0;
    int stopReason_ = kStopReasonUser;
};
