#include "service/NetManager.h"

#include "foundation/Base64.h"
#include "foundation/Download.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/Md5.h"
#include "foundation/StringUtil.h"
#include "service/ApiHosts.h"
#include "service/HttpClient.h"

#include <ctime>
#include <deque>

// Each request writes its log lines under its own line numbers, so a line tells which request it came from.
struct ApiEndpoint {
    const char* path;
    int retryLine;   // the transfer text of a first attempt that failed, before the resend
    int failureLine; // the failure text (and, for a reply that is not JSON, the transfer text)
};

namespace {

constexpr ApiEndpoint kIndex{"/Speed/Index/index", 306, 355};
constexpr ApiEndpoint kCheckVersion{"/Speed/Config/checkVersion", 393, 426};
constexpr ApiEndpoint kGetConfig{"/Speed/Config/getConfig", 463, 618};
constexpr ApiEndpoint kRegister{"/Speed/User/register", 669, 728};
constexpr ApiEndpoint kLogin{"/Speed/User/login", 778, 837};
constexpr ApiEndpoint kGetUser{"/Speed/User/getUser", 881, 930};
constexpr ApiEndpoint kSetPassword{"/Speed/User/setPassword", 980, 1018};
constexpr ApiEndpoint kGetServerTime{"/Speed/User/getServerTime", 1062, 1111};
constexpr ApiEndpoint kExtendToken{"/Speed/User/extendToken", 1155, 1192};
constexpr ApiEndpoint kPayCard{"/Speed/Recharge/payCard", 1242, 1279};
constexpr ApiEndpoint kGetLines{"/Speed/Server/getLines", 1337, 1404};
constexpr ApiEndpoint kGetLineInfo{"/Speed/Server/getLineInfo", 1463, 1516};
constexpr ApiEndpoint kSuccessUp{"/Speed/Server/successUp", 1576, 1618};
constexpr ApiEndpoint kEndUp{"/Speed/Server/endUp", 1691, 1727};
constexpr ApiEndpoint kSignMd5Log{"/Speed/Server/signMd5Log", 1774, 1805};
constexpr ApiEndpoint kPingLink{"/Speed/Server/pingLink", 1927, 1974};
constexpr ApiEndpoint kErrorLog{"/Speed/Server/errorLog", 2046, 2082};

// The host probe's lines besides its retry and transfer-text lines.
constexpr int kIndexRefusedLine = 340;
constexpr int kIndexParseErrorLine = 346;
constexpr int kIndexNotJsonLine = 352;
// The configuration's core-info file lines, for the ACL pair (0) and the route pair (1).
constexpr int kCoreFileMismatchLines[] = {538, 579};
constexpr int kCoreFileDownloadFailedLines[] = {545, 586};
constexpr int kCoreFileNotReturnedLines[] = {552, 593};
constexpr int kSignMd5LogRefusedLine = 1796;
constexpr int kPingRefusedLine = 1957;
constexpr int kPingLostLine = 1981;

// What the user is told instead of a text the service did not give: a refusal without a message, a reply that
// is not JSON (an error page, a runaway body). The raw text goes to the log.
constexpr wchar_t kServiceFailedText[] = L"接口访问失败";
// The transfer itself failed (no connection, a time-out, a TLS failure): libcurl's English description goes to
// the log only.
constexpr wchar_t kNetworkFailedText[] = L"网络连接失败，请检查网络后重试";
// The server's certificate did not verify: a wrong system clock or something on the path that poses as the
// service.
constexpr wchar_t kCertificateFailedText[] = L"无法验证服务器的证书，请检查系统时间和网络";
constexpr wchar_t kParseErrorText[] = L"数据解析异常";

void LogAt(int line, const std::wstring& text) {
    ProgramLogRaw(VLOG_SOURCE_FILE, line, text.c_str());
}

// The failure text the service and the transport gave: the refusal's message, "数据解析异常", or the transfer
// text (the body as received, or libcurl's description of the failure).
std::wstring RawFailureText(const DecodedReply& reply, const std::string& transferText) {
    switch (reply.kind) {
    case ReplyKind::NotJson:
        return Utf8ToWide(transferText);
    case ReplyKind::Refused:
        return Utf8ToWide(reply.message);
    default:
        return kParseErrorText;
    }
}

std::string Decimal(long long value) {
    return std::to_string(value);
}

bool IsMd5Text(const std::string& text) {
    if (text.size() != 32)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// The folder the core-info files live in: the temporary folder, else the program's folder. A TEMP that names no
// existing folder is not the temporary folder: the download would otherwise create it.
std::wstring CoreFileFolder() {
    wchar_t folder[1022] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"TEMP", folder, 1022);
    const DWORD attributes = length == 0 || length >= 1022 ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return GetModuleDirectory(nullptr);
    return folder;
}

struct ConfigPayload {
    int pingInterval = 0;
    std::wstring qq;
    int serverTime = 0;
    std::wstring notice;
    std::string outerIp;
    ServerConfig config;
};

bool DecodeConfig(const Json::Value& root, ConfigPayload* out) {
    Json::Value payload;
    std::string qq, ipInfo, notice, process;
    long serverTime = 0;
    ServerConfig& config = out->config;
    if (!DecryptPayload(root, &payload) || !ReadDecimal(payload, "pingtime", &out->pingInterval) ||
        !ReadText(payload, "qq", &qq) || !ReadDecimal(payload, "timestamp", &serverTime) ||
        !ReadText(payload, "ipinfo", &ipInfo) || !ReadText(payload, "notice", &notice) ||
        !ReadText(payload, "outerip", &out->outerIp) || !ReadDecimal(payload, "server_id", &config.serverId) ||
        !ReadText(payload, "process", &process) || !ReadText(payload, "process_sign", &config.processSign) ||
        !ReadText(payload, "process_md5", &config.processMd5) || !ReadText(payload, "acl_url", &config.aclUrl) ||
        !ReadText(payload, "acl_md5", &config.aclMd5) || !ReadText(payload, "route_url", &config.routeUrl) ||
        !ReadText(payload, "route_md5", &config.routeMd5))
        return false;
    out->qq = Utf8ToWide(qq);
    out->serverTime = static_cast<int>(serverTime);
    out->notice = Utf8ToWide(notice);
    config.processList = Utf8ToWide(process);
    return true;
}

bool DecodeLines(const Json::Value& root, std::deque<LineItem>* out) {
    Json::Value payload;
    if (!DecryptPayload(root, &payload))
        return false;
    const Json::Value& list = payload["line_list"];
    // A text, a number or true/false there is an empty list; an object in its place cannot be read as one.
    if (list.isObject() && list.size() > 0)
        return false;
    if (!list.isArray())
        return true;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& entry = list[i];
        LineItem item;
        std::string name, englishName, modes;
        if (!entry.isObject() || !ReadDecimal(entry, "line_id", &item.lineId) ||
            !ReadDecimal(entry, "ping", &item.ping) || !ReadText(entry, "name", &name) ||
            !ReadText(entry, "en_name", &englishName) || !ReadText(entry, "modes", &modes))
            return false;
        item.name = Utf8ToWide(name);
        item.englishName = Utf8ToWide(englishName);
        // A line offered in both modes is listed twice, mode 1 first, whatever the order in the text.
        for (const int mode : {1, 2}) {
            if (modes.find(static_cast<char>('0' + mode)) != std::string::npos) {
                item.mode = mode;
                out->push_back(item);
            }
        }
    }
    return true;
}

bool DecodeLineInfo(const Json::Value& root, LineInfo* out) {
    Json::Value payload;
    return DecryptPayload(root, &payload) && ReadDecimal(payload, "dedicated_id", &out->dedicatedId) &&
           ReadDecimal(payload, "entrance_id", &out->entranceId) && ReadDecimal(payload, "export_id", &out->exportId) &&
           ReadDecimal(payload, "port", &out->port) && ReadText(payload, "entrance_ip", &out->entranceIp) &&
           ReadText(payload, "username", &out->userName) && ReadText(payload, "password", &out->password);
}

// Messages of the core-info file check, for the ACL pair (0) and the route pair (1).
const wchar_t* const kCoreFileNotReturned[] = {L"模式一核心信息未从服务端返回[%s][%s]",
                                               L"模式二核心信息未从服务端返回[%s][%s]"};
const wchar_t* const kCoreFileDownloadFailed[] = {L"模式一核心信息下载失败[%s][%s]", L"模式二核心信息下载失败[%s][%s]"};
const wchar_t* const kCoreFileMismatch[] = {L"模式一核心信息不匹配，已删除[%s][%s]",
                                            L"模式二核心信息不匹配，已删除[%s][%s]"};

} // namespace

NetManager::NetManager(CDataManager& data, Clock& clock, int transferTimeoutSeconds)
    : data_(data), clock_(clock), transferTimeoutSeconds_(transferTimeoutSeconds) {}

void NetManager::SetServerTimeSink(ServerTimeSink sink) {
    serverTimeSink_ = sink;
}

std::string NetManager::GetTimestamp() const {
    return Decimal(static_cast<long long>(std::time(nullptr)));
}

NetManager::Exchange NetManager::Run(const ApiEndpoint& endpoint, const std::vector<FormParam>& params,
                                     const char* givenHost) {
    const SignedForm form = BuildSignedForm(params);
    std::string base;
    const std::string headers = data_.BuildRequestHeaders(givenHost != nullptr ? nullptr : &base);
    if (givenHost != nullptr) {
        base = givenHost;
    } else {
        // The start-up thread chooses the host before the windows can ask for anything that needs it.
        while (base.empty()) {
            clock_.SleepMs(kHostWaitStepMs);
            base = data_.GetApiBaseUrl();
        }
    }

    Exchange exchange;
    HttpClient client;
    client.Init();
    client.SetTimeouts(transferTimeoutSeconds_, transferTimeoutSeconds_);
    client.SetPostData(form.body.c_str());
    const int status =
        client.Request(base + endpoint.path, HttpClient::kPost, &exchange.transferText, headers.c_str(), L"");
    bool answered = true;
    if (status < 200 || status > 300 || exchange.transferText.empty()) {
        clock_.SleepMs(kResendDelayMs);
        LogAt(endpoint.retryLine, Utf8ToWide(exchange.transferText));
        const std::string backup = data_.GetBackupBaseUrl();
        if (backup.empty()) {
            // A host probe runs before any host is chosen, so there is no backup host yet and the probe of this
            // host fails. The path alone is not sent: libcurl could read its first part as a host name.
            answered = false;
        } else {
            client.SetPostData(form.body.c_str());
            client.Request(backup + endpoint.path, HttpClient::kPost, &exchange.transferText, headers.c_str(), L"");
        }
    }
    // A body past the limit came from the service all the same: it is told as the service's failure.
    exchange.transferred = answered && (client.LastTransferCompleted() || client.LastReplyTooLarge());
    exchange.certificateRejected = answered && client.LastCertificateRejected();
    client.Cleanup();
    if (answered)
        exchange.reply = DecodeReply(exchange.transferText);
    return exchange;
}

std::wstring NetManager::UserFailureText(const Exchange& exchange) {
    const DecodedReply& reply = exchange.reply;
    if (reply.kind == ReplyKind::NotJson && exchange.certificateRejected)
        return kCertificateFailedText;
    if (reply.kind == ReplyKind::NotJson)
        return exchange.transferred ? kServiceFailedText : kNetworkFailedText;
    const std::wstring text = RawFailureText(reply, exchange.transferText);
    return text.empty() ? std::wstring(kServiceFailedText) : text;
}

void NetManager::LogFailure(int line, const std::wstring& text, const Exchange& exchange) {
    LogAt(line, text);
    if (exchange.reply.kind == ReplyKind::NotJson)
        LogAt(line, Utf8ToWide(exchange.transferText));
}

template <typename Accept>
bool NetManager::RunStandard(const ApiEndpoint& endpoint, const std::vector<FormParam>& params, int* code,
                             std::wstring* error, Accept accept) {
    const Exchange exchange = Run(endpoint, params);
    if (exchange.reply.codeRead)
        *code = exchange.reply.code;
    if (exchange.reply.kind == ReplyKind::Success && accept(exchange.reply.root))
        return true;
    *error = UserFailureText(exchange);
    LogFailure(endpoint.failureLine, *error, exchange);
    return false;
}

bool NetManager::Index(const char* host) {
    const Exchange exchange = Run(kIndex, {Timestamp()}, host != nullptr ? host : "");
    const DecodedReply& reply = exchange.reply;
    std::string data;
    // Any success answers the probe; nothing of its payload is read, but "data" must still be a readable value.
    if (reply.kind == ReplyKind::Success && DecryptDataText(reply.root, &data))
        return true;
    if (reply.kind == ReplyKind::Refused)
        LogAt(kIndexRefusedLine, Utf8ToWide(reply.message));
    else if (reply.kind == ReplyKind::NotJson)
        LogAt(kIndexNotJsonLine, L"接口访问失败");
    else
        LogAt(kIndexParseErrorLine, L"解析异常");
    LogAt(kIndex.failureLine, Utf8ToWide(exchange.transferText));
    return false;
}

int NetManager::ProbeApiHosts(int firstIndex) {
    int index = firstIndex;
    for (int attempt = 0; attempt < kApiHostCount; ++attempt, ++index) {
        if (index < 1 || index > kApiHostCount)
            index = 1;
        if (Index(ApiHostUrl(index)))
            return index;
    }
    return 0;
}

bool NetManager::CheckVersion(int* code, std::string* offer) {
    const Exchange exchange = Run(kCheckVersion, {Timestamp()});
    if (exchange.reply.codeRead)
        *code = exchange.reply.code;
    if (exchange.reply.kind == ReplyKind::Success && DecryptDataText(exchange.reply.root, offer))
        return true;
    offer->clear();
    LogAt(kCheckVersion.failureLine, Utf8ToWide(exchange.transferText));
    return false;
}

bool NetManager::GetConfig() {
    const Exchange exchange = Run(kGetConfig, {Timestamp()});
    ConfigPayload config;
    if (exchange.reply.kind != ReplyKind::Success || !DecodeConfig(exchange.reply.root, &config)) {
        // A refusal without a message is the one failure that leaves no trace.
        if (exchange.reply.kind != ReplyKind::Refused || !exchange.reply.message.empty())
            LogAt(kGetConfig.failureLine, Utf8ToWide(exchange.transferText));
        return false;
    }
    data_.SetServiceSettings(config.pingInterval, config.qq, config.notice, config.outerIp);
    if (const ServerTimeSink sink = serverTimeSink_)
        sink(&config.serverTime);
    ServerConfig& server = config.config;
    CheckCoreFile(0, server.aclUrl, server.aclMd5, &server.aclPath);
    CheckCoreFile(1, server.routeUrl, server.routeMd5, &server.routePath);
    data_.SetServerConfig(server);
    return true;
}

void NetManager::CheckCoreFile(int pair, const std::string& url, const std::string& md5, std::wstring* path) {
    path->clear();
    const std::wstring urlText = Utf8ToWide(url);
    const std::wstring md5Text = Utf8ToWide(md5);
    // The file is named by its MD5: anything but 32 hex digits could name a path outside the folder.
    if (url.empty() || !IsMd5Text(md5)) {
        ProgramLog(VLOG_SOURCE_FILE, kCoreFileNotReturnedLines[pair], kCoreFileNotReturned[pair], urlText.c_str(),
                   md5Text.c_str());
        return;
    }
    const std::wstring file = CoreFileFolder() + L"\\" + md5Text;
    CMd5A md5Of;
    if (md5Of.GetFileMd5(file) == md5) {
        *path = file;
        return;
    }
    ::DeleteFileW(file.c_str());
    if (!DownloadToFile(url.c_str(), file.c_str(), true)) {
        ProgramLog(VLOG_SOURCE_FILE, kCoreFileDownloadFailedLines[pair], kCoreFileDownloadFailed[pair], urlText.c_str(),
                   md5Text.c_str());
        return;
    }
    if (md5Of.GetFileMd5(file) == md5) {
        *path = file;
        return;
    }
    ProgramLog(VLOG_SOURCE_FILE, kCoreFileMismatchLines[pair], kCoreFileMismatch[pair], urlText.c_str(),
               md5Text.c_str());
    ::DeleteFileW(file.c_str());
}

bool NetManager::SignIn(const ApiEndpoint& endpoint, int* code, std::wstring* error, const std::string& userName,
                        const std::string& password) {
    std::string token;
    const bool signedIn = RunStandard(endpoint, {{"password", password}, Timestamp(), {"username", userName}}, code,
                                      error, [&](const Json::Value& root) {
                                          Json::Value payload;
                                          if (!DecryptPayload(root, &payload))
                                              return false;
                                          // The account is saved before the token is read: a token that cannot
                                          // be read still leaves the name and password for the next sign-in.
                                          data_.SaveUserName(Utf8ToWide(userName).c_str());
                                          data_.SavePassword(Utf8ToWide(password).c_str());
                                          return ReadText(payload, "token", &token);
                                      });
    if (!signedIn)
        return false;
    data_.SetToken(token);
    const std::wstring machineKey = CDataManager::ComputeMachineKey();
    data_.SetMachineKey(WideToUtf8(machineKey));
    data_.SaveEncryptedValue(AnsiToWide(token).c_str(), machineKey);
    return true;
}

bool NetManager::Register(int* code, std::wstring* error, const std::string& userName, const std::string& password) {
    return SignIn(kRegister, code, error, userName, password);
}

bool NetManager::Login(int* code, std::wstring* error, const std::string& userName, const std::string& password) {
    return SignIn(kLogin, code, error, userName, password);
}

bool NetManager::GetUser(int* code, std::wstring* error) {
    int userId = 0;
    std::string userName, nickname;
    if (!RunStandard(kGetUser, {{"token", data_.GetToken()}, Timestamp()}, code, error, [&](const Json::Value& root) {
            Json::Value payload;
            return DecryptPayload(root, &payload) && ReadDecimal(payload, "user_id", &userId) &&
                   ReadText(payload, "username", &userName) && ReadText(payload, "nickname", &nickname);
        }))
        return false;
    data_.SetUserInfo(userId, Utf8ToWide(userName), Utf8ToWide(nickname));
    return true;
}

bool NetManager::SetPassword(int* code, std::wstring* error, const std::wstring& newPassword) {
    if (!RunStandard(kSetPassword, {{"password", WideToUtf8(newPassword)}, {"token", data_.GetToken()}, Timestamp()},
                     code, error, [](const Json::Value&) { return true; }))
        return false;
    data_.SavePassword(newPassword.c_str());
    return true;
}

bool NetManager::GetServerTime(int* code, std::wstring* error) {
    long remaining = 0;
    long expiry = 0;
    if (!RunStandard(kGetServerTime, {{"token", data_.GetToken()}, Timestamp()}, code, error,
                     [&](const Json::Value& root) {
                         Json::Value payload;
                         return DecryptPayload(root, &payload) && ReadDecimal(payload, "lefttime_stamp", &remaining) &&
                                ReadDecimal(payload, "server_expire_time", &expiry);
                     }))
        return false;
    data_.SetRemainingTime(static_cast<int>(remaining));
    return true;
}

bool NetManager::ExtendToken(int* code, std::wstring* error) {
    return RunStandard(kExtendToken, {{"token", data_.GetToken()}, Timestamp()}, code, error,
                       [](const Json::Value&) { return true; });
}

bool NetManager::PayCard(int* code, std::wstring* error, const std::wstring& cardCode) {
    return RunStandard(kPayCard, {{"card_code", WideToUtf8(cardCode)}, {"token", data_.GetToken()}, Timestamp()}, code,
                       error, [](const Json::Value&) { return true; });
}

bool NetManager::GetLines(int* code, std::wstring* error) {
    ServerConfig config;
    const int serverId = data_.GetServerConfig(&config) ? config.serverId : 0;
    std::deque<LineItem> lines;
    if (!RunStandard(kGetLines, {{"server_id", Decimal(serverId)}, {"token", data_.GetToken()}, Timestamp()}, code,
                     error, [&lines](const Json::Value& root) { return DecodeLines(root, &lines); }))
        return false;
    data_.SetLineList(std::move(lines));
    return true;
}

bool NetManager::GetLineInfo(int* code, std::wstring* error, const int& lineId, const int& mode, LineInfo* out) {
    LineInfo info;
    if (!RunStandard(kGetLineInfo,
                     {{"line_id", Decimal(lineId)}, {"mode", Decimal(mode)}, {"token", data_.GetToken()}, Timestamp()},
                     code, error, [&info](const Json::Value& root) { return DecodeLineInfo(root, &info); }))
        return false;
    *out = info;
    data_.SetLineInfo(info);
    return true;
}

DWORD NetManager::LongestExchangeMs() const {
    // Both attempts of a request at their time limits, and the pause between them.
    return 2 * static_cast<DWORD>(transferTimeoutSeconds_) * 1000 + kResendDelayMs + 1000;
}

unsigned NetManager::EndHeartbeats() {
    return heartbeatRuns_.End();
}

bool NetManager::SuccessUp(const int& lineId, HANDLE stop) {
    data_.GetClientUuid(); // builds the fingerprint when no request has done so yet
    std::vector<FormParam> params;
    // The run opens with this report on the way, so a run whose end is reported is always one the service was told
    // had started; a stop before it closes nothing and leaves nothing to report.
    const unsigned run = heartbeatRuns_.Begin(LongestExchangeMs(), stop, [&] {
        params = {{"clinet_info", data_.GetDeviceFingerprint()},
                  {"line_id", Decimal(lineId)},
                  {"token", data_.GetToken()},
                  Timestamp()};
    });
    if (run == 0)
        return false;
    pingFailures_ = 0; // failures of an earlier run say nothing about this one
    const Exchange exchange = Run(kSuccessUp, params);
    (void)heartbeatRuns_.Finish(run, [] {});
    // Nobody is shown this text: the log keeps what the service or the transport said, and a refusal without a
    // message leaves no line.
    if (exchange.reply.kind != ReplyKind::Success) {
        const std::wstring error = RawFailureText(exchange.reply, exchange.transferText);
        if (!error.empty())
            LogAt(kSuccessUp.failureLine, error);
    }
    // The first heartbeat starts the watch on the service's silence as soon as the acceleration runs.
    int code = 0;
    std::wstring pingError;
    (void)PingLink(&code, &pingError);
    return true;
}

bool NetManager::EndUp(const int& lineId, const int& /*reason*/, const int& speedTimes, const int& netflow,
                       unsigned run) {
    // Whatever becomes of the report (answered, refused, given up, or an error on the way), the next run waits no
    // longer once it is over.
    struct Reported {
        HeartbeatRuns& runs;
        unsigned run;
        ~Reported() { runs.EndReported(run); }
    } reported{heartbeatRuns_, run};
    if (!heartbeatRuns_.WaitIdle(LongestExchangeMs()))
        VLOG(L"心跳未结束，结束上报照常发送");
    int code = 0;
    std::wstring error;
    return RunStandard(kEndUp,
                       {{"line_id", Decimal(lineId)},
                        {"netflow", Decimal(netflow)},
                        {"speed_times", Decimal(speedTimes)},
                        {"token", data_.GetToken()},
                        Timestamp()},
                       &code, &error, [](const Json::Value&) { return true; });
}

void NetManager::AbandonEndUp(unsigned run) {
    heartbeatRuns_.EndReported(run);
}

bool NetManager::SignMd5Log(const std::string& processList, int* code, std::wstring* error) {
    const Exchange exchange = Run(
        kSignMd5Log,
        {{"process_list", Base64EncodeString(processList.data(), static_cast<int>(processList.size()))}, Timestamp()});
    if (exchange.reply.codeRead)
        *code = exchange.reply.code;
    if (exchange.reply.kind == ReplyKind::Success)
        return true;
    if (exchange.reply.kind == ReplyKind::Refused) {
        *error = Utf8ToWide(exchange.reply.message);
        ProgramLog(VLOG_SOURCE_FILE, kSignMd5LogRefusedLine, L"[%d][%s]", exchange.reply.code, error->c_str());
        return false;
    }
    // The report's caller only logs: a reply that cannot be read is kept as it came, whatever its kind.
    *error = Utf8ToWide(exchange.transferText);
    LogAt(kSignMd5Log.failureLine, *error);
    return false;
}

bool NetManager::PingLink(int* code, std::wstring* error) {
    std::vector<FormParam> params;
    // What the heartbeat reports is read while its run is known to be open.
    const unsigned run = heartbeatRuns_.Enter([&] {
        LineInfo line;
        data_.GetLineInfo(&line);
        int64_t first = 0;
        int64_t second = 0;
        const int64_t netflow = data_.GetTrafficKB(&first, &second);
        const int64_t start = data_.GetAccelStartTime();
        const long long elapsed = start == 0 ? 0 : static_cast<long long>(std::time(nullptr)) - start;
        params = {{"account", line.userName},
                  {"dedicated_id", Decimal(line.dedicatedId)},
                  {"entrance_id", Decimal(line.entranceId)},
                  {"export_id", Decimal(line.exportId)},
                  {"line_id", Decimal(data_.GetAccelLine())},
                  {"line_port", Decimal(line.port)},
                  {"mode", Decimal(data_.GetAccelMode())},
                  {"netflow", Decimal(netflow)},
                  {"speed_times", Decimal(elapsed)},
                  {"token", data_.GetToken()},
                  Timestamp()};
    });
    if (run == 0) {
        *code = kHeartbeatOutsideRun;
        return false;
    }
    const Exchange exchange = Run(kPingLink, params);
    const DecodedReply& reply = exchange.reply;
    int failures = 0;
    const bool counted = heartbeatRuns_.Finish(run, [&] {
        if (reply.codeRead) {
            // Any readable answer, a refusal too, shows the service is there.
            pingFailures_ = 0;
            lastResponseTick_ = static_cast<DWORD>(clock_.NowMs());
        }
        // A reply whose code was read but whose rest does not parse still failed: the first of a new series.
        if (reply.kind != ReplyKind::Success && reply.kind != ReplyKind::Refused)
            failures = ++pingFailures_;
    });
    if (!counted) {
        *code = kHeartbeatOutsideRun;
        return false;
    }
    if (reply.codeRead) {
        if (reply.kind == ReplyKind::Success) {
            *code = reply.code;
            return true;
        }
        if (reply.kind == ReplyKind::Refused) {
            *code = reply.code;
            *error = UserFailureText(exchange);
            LogAt(kPingRefusedLine, *error);
            return false;
        }
    }
    *error = UserFailureText(exchange);
    if (failures <= kToleratedPingFailures) {
        LogFailure(kPingLink.failureLine, *error, exchange);
        *code = API_CODE_SUCCESS;
        return true;
    }
    *code = 0;
    *error = L"与服务器断开连接";
    LogAt(kPingLostLine, *error);
    return false;
}

bool NetManager::ErrorLog(const AccError& error) {
    int code = 0;
    std::wstring text;
    return RunStandard(kErrorLog,
                       {{"error_code", Decimal(error.code)},
                        {"error_msg", WideToUtf8(error.message)},
                        {"error_type", Decimal(error.type)},
                        {"token", data_.GetToken()},
                        Timestamp()},
                       &code, &text, [](const Json::Value&) { return true; });
}
