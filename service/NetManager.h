#pragma once
// The client's API client: one blocking, signed request per endpoint of the service.
//
// Every request runs the same frame: a percent-encoded form body signed with MD5, posted with the request
// header block to the chosen API host (or, for the host probe, to the host being probed); a failed first attempt
// is sent once more to the backup host after a pause. The JSON reply's "code" decides success; its "data" is
// RSA-encrypted JSON. The operations run on worker threads, any number at once.

#include "foundation/Clock.h"
#include "service/DataManager.h"
#include "service/HeartbeatRuns.h"
#include "service/ReplyDecoder.h"
#include "service/RequestFrame.h"
#include "service/ServiceTypes.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

// Receives the service's clock (seconds since 1970, UTC) from the configuration request, on its thread.
using ServerTimeSink = void (*)(const int* serverTime);

// An endpoint's path and the log lines its requests write.
struct ApiEndpoint;

class NetManager {
public:
    static constexpr DWORD kResendDelayMs = 3000;
    static constexpr DWORD kHostWaitStepMs = 50;
    static constexpr int kTransferTimeoutSeconds = 30;
    // Consecutive failed heartbeats that still count as answered; the next one reports the connection lost.
    static constexpr int kToleratedPingFailures = 9;
    // PingLink's code for a heartbeat that belongs to no open run: not sent, or its run ended meanwhile.
    static constexpr int kHeartbeatOutsideRun = -1;

    // The clock paces the resend and the wait for a chosen host, and stamps heartbeat replies.
    explicit NetManager(CDataManager& data, Clock& clock = SystemClock(),
                        int transferTimeoutSeconds = kTransferTimeoutSeconds);
    NetManager(const NetManager&) = delete;
    NetManager& operator=(const NetManager&) = delete;

    // The main window sets it once it exists; until then the configuration's clock is dropped.
    void SetServerTimeSink(ServerTimeSink sink);
    // The current time in seconds since 1970 as decimal text: the "ts" of every request.
    std::string GetTimestamp() const;

    // Probes host (a base URL): true when it answered with success. A probe made before any host was chosen has
    // no backup host to resend to, so a host that fails its first attempt fails the probe.
    [[nodiscard]] bool Index(const char* host);
    // Probes the API hosts from host firstIndex on (out of range: 1), each at most once, wrapping around; the
    // index of the host that answered, or 0 when none did.
    int ProbeApiHosts(int firstIndex);
    // Asks whether a newer client exists: true with *offer the decrypted reply text ("" or "{}" when none);
    // *code is the reply's code once read.
    [[nodiscard]] bool CheckVersion(int* code, std::string* offer);
    // Loads the global configuration and the core-info files it names into the state object.
    [[nodiscard]] bool GetConfig();

    // Account requests: true on success; *code is the reply's code once read, *error the failure text.
    [[nodiscard]] bool Register(int* code, std::wstring* error, const std::string& userName,
                                const std::string& password);
    [[nodiscard]] bool Login(int* code, std::wstring* error, const std::string& userName, const std::string& password);
    [[nodiscard]] bool GetUser(int* code, std::wstring* error);
    [[nodiscard]] bool SetPassword(int* code, std::wstring* error, const std::wstring& newPassword);
    [[nodiscard]] bool GetServerTime(int* code, std::wstring* error);
    [[nodiscard]] bool ExtendToken(int* code, std::wstring* error);
    [[nodiscard]] bool PayCard(int* code, std::wstring* error, const std::wstring& cardCode);

    // Line requests; a failure leaves the stored list and connection details as they were.
    [[nodiscard]] bool GetLines(int* code, std::wstring* error);
    [[nodiscard]] bool GetLineInfo(int* code, std::wstring* error, const int& lineId, const int& mode, LineInfo* out);

    // Reports. SuccessUp opens the run of the heartbeats with the start report on the way, once the end report of
    // the last run has its answer or was given up, then sends its first heartbeat, whatever the report's own
    // outcome; false, with nothing sent, when stop (a manual-reset event or null) was set before the run opened.
    // EndUp goes out once the reports of the run still on the way have ended, so that none of them reaches the
    // service after it; run is the run it reports the end of (EndHeartbeats), whose answer or give-up lets the next
    // run open.
    bool SuccessUp(const int& lineId, HANDLE stop = nullptr);
    bool EndUp(const int& lineId, const int& reason, const int& speedTimes, const int& netflow, unsigned run = 0);
    // The end report of run will not be sent (it could not be started): the next run need not wait for it.
    void AbandonEndUp(unsigned run);
    // Closes the run of the heartbeats that SuccessUp opened (see HeartbeatRuns) and returns it: its end is then to
    // be reported with EndUp. 0: no run was open (none began, or its start was stopped), so no end to report.
    [[nodiscard]] unsigned EndHeartbeats();
    bool SignMd5Log(const std::string& processList, int* code, std::wstring* error);
    // The heartbeat of the open run. Up to kToleratedPingFailures failed exchanges in a row report success with
    // code 10001; after them each reports code 0 and "与服务器断开连接" until a reply's code can be read again.
    // Without an open run nothing is sent, and a reply that comes after its run ended is not counted: false with
    // code kHeartbeatOutsideRun then.
    bool PingLink(int* code, std::wstring* error);
    bool ErrorLog(const AccError& error);
    // The clock's tick (low 32 bits) of the last heartbeat reply whose code could be read; 0 before.
    DWORD GetLastResponseTick() const { return lastResponseTick_; }

private:
    struct Exchange {
        std::string transferText; // the body, or libcurl's description of the failure
        // The last attempt's transfer ran to its end or was ended for a body past the limit (the service sent
        // something).
        bool transferred = false;
        bool certificateRejected = false; // the last attempt failed on the server's certificate
        DecodedReply reply;
    };

    FormParam Timestamp() const { return {"ts", GetTimestamp(), true}; }
    // The longest a request can take: both attempts at their time limits.
    DWORD LongestExchangeMs() const;
    // One request: givenHost names the host to ask first; null waits for the chosen host.
    Exchange Run(const ApiEndpoint& endpoint, const std::vector<FormParam>& params, const char* givenHost = nullptr);
    // Runs the request; true when it succeeded and accept took its reply. Failures fill *code and *error in
    // the common way and are logged.
    template <typename Accept>
    bool RunStandard(const ApiEndpoint& endpoint, const std::vector<FormParam>& params, int* code, std::wstring* error,
                     Accept accept);
    // The failure text for the user: the service's message, or a short Chinese text where the service gave none
    // or the transport failed (the raw text goes to the log instead).
    static std::wstring UserFailureText(const Exchange& exchange);
    // Logs the failure text and, for a reply that is not JSON, the transfer text as it came.
    static void LogFailure(int line, const std::wstring& text, const Exchange& exchange);
    bool SignIn(const ApiEndpoint& endpoint, int* code, std::wstring* error, const std::string& userName,
                const std::string& password);
    void CheckCoreFile(int pair, const std::string& url, const std::string& md5, std::wstring* path);

    CDataManager& data_;
    Clock& clock_;
    const int transferTimeoutSeconds_;
    std::atomic<ServerTimeSink> serverTimeSink_{nullptr};
    std::atomic<DWORD> lastResponseTick_{0};
    std::atomic<int> pingFailures_{0};
    HeartbeatRuns heartbeatRuns_;
};
