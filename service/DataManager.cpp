/*
 * Holds the client's shared state behind two mutexes: lineLock_ guards the line list and lock_
 * guards every other field. Setters store under the lock and getters return copies, with a few
 * empty fields reported as "0". CPU name, OS name and client id are built on first request outside
 * the lock and then stored. BuildRequestHeaders reads several fields in one holding of lock_ and
 * builds the client id on its first call. The cipher and machine-key members only forward to the
 * free functions of AccountCipher.h.
 */
#include "service/DataManager.h"

#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/Md5.h"
#include "foundation/StringUtil.h"
#include "foundation/SystemInfo.h"
#include "service/AccountCipher.h"
#include "service/DeviceIdentity.h"

#include <windows.h>

#include <ctime>

namespace {

// The account whose accelerations run with the engine program's window shown.
constexpr char kDebugAccount[] = "debug.velkaro@qq.com";

} // namespace

CDataManager::CDataManager() : CDataManager(DataManagerSettings()) {}

// traffic_ is a reference, so counters passed in through the settings must outlive this object.
CDataManager::CDataManager(const DataManagerSettings& settings)
    : accountKey_(settings.accountKey),
      configFile_(settings.configFile.empty() ? GetModuleDirectory(nullptr) + L"local.cfg" : settings.configFile),
      traffic_(settings.traffic != nullptr ? *settings.traffic : SystemTrafficCounters()) {
    // IsDebugAccount compares the stored user name against this list, which holds this one entry.
    debugAccounts_.push_back(kDebugAccount);
}

void CDataManager::SetOuterIp(const std::string& ip) {
    CMutexLockGuard guard(&lock_);
    outerIp_ = ip;
}

std::string CDataManager::GetOuterIp() const {
    CMutexLockGuard guard(&lock_);
    return OuterIpLocked();
}

std::string CDataManager::OuterIpLocked() const {
    // Before any outer address is stored, the "Outerip" request header and GetOuterIp both read
    // "0" instead of an empty value.
    return outerIp_.empty() ? std::string("0") : outerIp_;
}

void CDataManager::SetInnerIp(const std::string& ip) {
    CMutexLockGuard guard(&lock_);
    innerIp_ = ip;
}

std::string CDataManager::GetInnerIp() const {
    CMutexLockGuard guard(&lock_);
    return innerIp_;
}

// A null URL is stored as "", the same value GetApiBaseUrl reports before any host was chosen.
void CDataManager::SetApiHosts(const char* baseUrl, const char* backupUrl, const int& hostIndex) {
    CMutexLockGuard guard(&lock_);
    apiBaseUrl_ = baseUrl != nullptr ? baseUrl : "";
    backupBaseUrl_ = backupUrl != nullptr ? backupUrl : "";
    apiHostIndex_ = hostIndex;
}

std::string CDataManager::GetApiBaseUrl() const {
    CMutexLockGuard guard(&lock_);
    return apiBaseUrl_;
}

std::string CDataManager::GetBackupBaseUrl() const {
    CMutexLockGuard guard(&lock_);
    return backupBaseUrl_;
}

int CDataManager::GetApiHostIndex() const {
    CMutexLockGuard guard(&lock_);
    return apiHostIndex_;
}

void CDataManager::SetPingInterval(int seconds) {
    CMutexLockGuard guard(&lock_);
    pingInterval_ = seconds;
}

int CDataManager::GetPingInterval() const {
    CMutexLockGuard guard(&lock_);
    return pingInterval_;
}

namespace {

// The messenger's own link scheme opens a chat with that number.
std::wstring ChatLinkFor(const std::wstring& qq) {
    return L"tencent://message/?uin=" + qq + L"&Site=&Menu=yes";
}

} // namespace

void CDataManager::SetServiceQQ(const std::wstring& qq) {
    // The link is built before taking the lock, so the string work does not lengthen the time
    // other threads wait.
    std::wstring link = ChatLinkFor(qq);
    CMutexLockGuard guard(&lock_);
    serviceQQ_ = qq;
    serviceChatLink_ = std::move(link);
}

void CDataManager::SetServiceSettings(int pingInterval, const std::wstring& qq, const std::wstring& notice,
                                      const std::string& outerIp) {
    std::wstring link = ChatLinkFor(qq);
    // Under Wine each taking of the kernel mutex is a round trip to the wineserver.
    CMutexLockGuard guard(&lock_);
    pingInterval_ = pingInterval;
    serviceQQ_ = qq;
    serviceChatLink_ = std::move(link);
    notice_ = notice;
    outerIp_ = outerIp;
}

std::wstring CDataManager::GetServiceQQ() const {
    CMutexLockGuard guard(&lock_);
    return serviceQQ_;
}

std::wstring CDataManager::GetServiceChatLink() const {
    CMutexLockGuard guard(&lock_);
    return serviceChatLink_;
}

void CDataManager::SetNotice(const std::wstring& text) {
    CMutexLockGuard guard(&lock_);
    notice_ = text;
}

std::wstring CDataManager::GetNotice() const {
    CMutexLockGuard guard(&lock_);
    return notice_;
}

void CDataManager::SetServerConfig(const ServerConfig& config) {
    CMutexLockGuard guard(&lock_);
    serverConfig_ = config;
}

bool CDataManager::GetServerConfig(ServerConfig* out) const {
    CMutexLockGuard guard(&lock_);
    if (serverConfig_.serverId == 0)
        return false;
    *out = serverConfig_;
    return true;
}

void CDataManager::SetToken(const std::string& token) {
    CMutexLockGuard guard(&lock_);
    token_ = token;
}

std::string CDataManager::GetToken() const {
    CMutexLockGuard guard(&lock_);
    return token_;
}

void CDataManager::SetMachineKey(const std::string& key) {
    CMutexLockGuard guard(&lock_);
    machineKey_ = key;
}

std::string CDataManager::GetMachineKey() const {
    CMutexLockGuard guard(&lock_);
    return machineKey_;
}

void CDataManager::SetUserInfo(const int& userId, const std::wstring& userName, const std::wstring& nickname) {
    CMutexLockGuard guard(&lock_);
    userId_ = userId;
    // The text form is stored once here, so each request header reuses it instead of converting
    // again; for example, 12345 is stored as L"12345".
    userIdText_ = std::to_wstring(userId);
    userName_ = userName;
    nickname_ = nickname;
}

int CDataManager::GetUserId() const {
    CMutexLockGuard guard(&lock_);
    return userId_;
}

std::wstring CDataManager::GetUserIdText() const {
    CMutexLockGuard guard(&lock_);
    return UserIdTextLocked();
}

std::wstring CDataManager::UserIdTextLocked() const {
    // userIdText_ is empty only until the first SetUserInfo; a stored user id of 0 already has the
    // text "0".
    return userIdText_.empty() ? std::wstring(L"0") : userIdText_;
}

std::string CDataManager::GetUserIdUtf8() const {
    // The lock is held only inside GetUserIdText; the UTF-8 conversion runs after it is released.
    return WideToUtf8(GetUserIdText());
}

std::wstring CDataManager::GetNickname() const {
    CMutexLockGuard guard(&lock_);
    return nickname_;
}

void CDataManager::SetRemainingTime(const int& seconds) {
    CMutexLockGuard guard(&lock_);
    remainingTime_ = seconds;
}

int CDataManager::GetRemainingTime() const {
    CMutexLockGuard guard(&lock_);
    return remainingTime_;
}

void CDataManager::SetLineList(std::deque<LineItem> lines) {
    // The list has its own lock, so copying a long list does not hold up readers of the other
    // fields.
    CMutexLockGuard guard(&lineLock_);
    // The swap moves the caller's list in without copying under the lock. The old entries are
    // freed with the parameter, after the guard has released lineLock_.
    lines_.swap(lines);
}

std::deque<LineItem> CDataManager::GetLineList() const {
    CMutexLockGuard guard(&lineLock_);
    return lines_;
}

bool CDataManager::FindLine(const int& lineId, LineItem* out) const {
    CMutexLockGuard guard(&lineLock_);
    for (const LineItem& item : lines_) {
        // Only the first entry with this id is returned; later entries with the same id are never
        // reached.
        if (item.lineId == lineId) {
            *out = item;
            return true;
        }
    }
    return false;
}

void CDataManager::SetLineInfo(const LineInfo& info) {
    CMutexLockGuard guard(&lock_);
    lineInfo_ = info;
}

LineInfo* CDataManager::GetLineInfo(LineInfo* out) const {
    CMutexLockGuard guard(&lock_);
    *out = lineInfo_;
    // Returns out itself, so the call can be used directly inside an expression.
    return out;
}

void CDataManager::SetSelectedLine(const int& lineId) {
    CMutexLockGuard guard(&lock_);
    selectedLine_ = lineId;
}

int CDataManager::GetSelectedLine() const {
    CMutexLockGuard guard(&lock_);
    return selectedLine_;
}

void CDataManager::SetSelectedMode(const int& mode) {
    CMutexLockGuard guard(&lock_);
    selectedMode_ = mode;
}

int CDataManager::GetSelectedMode() const {
    CMutexLockGuard guard(&lock_);
    return selectedMode_;
}

void CDataManager::SetAccelState(const int& mode, const bool& on, const int& lineId) {
    CMutexLockGuard guard(&lock_);
    accelerating_ = on;
    accelLine_ = lineId;
    accelMode_ = mode;
    // Switching off leaves accelStartTime_ as it was, so after a stop it still holds the start
    // time of the last run.
    if (on)
        accelStartTime_ = static_cast<int64_t>(std::time(nullptr));
}

bool CDataManager::IsAccelerating() const {
    CMutexLockGuard guard(&lock_);
    return accelerating_;
}

int CDataManager::GetAccelLine() const {
    CMutexLockGuard guard(&lock_);
    return accelLine_;
}

int CDataManager::GetAccelMode() const {
    CMutexLockGuard guard(&lock_);
    return accelMode_;
}

int64_t CDataManager::GetAccelStartTime() const {
    CMutexLockGuard guard(&lock_);
    return accelStartTime_;
}

void CDataManager::SetStopReason(const int& reason) {
    CMutexLockGuard guard(&lock_);
    stopReason_ = reason;
}

int CDataManager::GetStopReason() const {
    CMutexLockGuard guard(&lock_);
    return stopReason_;
}

bool CDataManager::IsAclEnabled() const {
    // The file is read on every call, so a changed "acl" entry counts from the next call. A
    // missing file or key gives the default 1, and only an explicit 0 turns the switch off.
    return ::GetPrivateProfileIntW(L"config", L"acl", 1, configFile_.c_str()) != 0;
}

bool CDataManager::IsStopAccelCode(const int& code) {
    switch (code) {
    case 0:
    case 10004:
    case 10011:
    case 10012:
    case 10013:
    case 10015:
        return true;
    default:
        return false;
    }
}

// Fast path: a name already stored is returned under the lock without being read again.
std::wstring CDataManager::GetCpuName() {
    {
        CMutexLockGuard guard(&lock_);
        if (!cpuName_.empty())
            return cpuName_;
    }
    // GetCpuBrand runs outside the lock. Two first callers may both read the name and both store
    // it; the value is the same, and the last store wins.
    const std::wstring name = Utf8ToWide(GetCpuBrand());
    CMutexLockGuard guard(&lock_);
    cpuName_ = name;
    return cpuName_;
}

std::wstring CDataManager::GetOsName() {
    {
        CMutexLockGuard guard(&lock_);
        if (!osName_.empty())
            return osName_;
    }
    // The leading :: calls the free function of the same name, not this member.
    const std::wstring name = ::GetOsName();
    CMutexLockGuard guard(&lock_);
    osName_ = name;
    return osName_;
}

std::string CDataManager::GetClientUuid() {
    {
        CMutexLockGuard guard(&lock_);
        if (!clientId_.empty())
            return clientId_;
    }
    // Built outside the lock: the first requests of several threads may all get here, compute the same text,
    // and the first to finish keeps it.
    const std::string fingerprint = BuildDeviceFingerprint(ReadDeviceFacts());
    // The client id is the MD5 text of the fingerprint, so the same device facts always give the
    // same id.
    const std::string clientId = CMd5A().GetStringMd5(fingerprint);
    {
        CMutexLockGuard guard(&lock_);
        // A thread that lost the race returns the stored id and discards its own; the fingerprint
        // and id therefore always come from the same computation.
        if (!clientId_.empty())
            return clientId_;
        deviceFingerprint_ = fingerprint;
        clientId_ = clientId;
    }
    // Only the thread that stored the fingerprint logs it, so the log shows it once per object.
    VLOG_RAW(Utf8ToWide(fingerprint).c_str());
    return clientId;
}

std::string CDataManager::GetDeviceFingerprint() const {
    CMutexLockGuard guard(&lock_);
    return deviceFingerprint_.empty() ? std::string("0") : deviceFingerprint_;
}

std::string CDataManager::BuildRequestHeaders(std::string* apiBaseUrl) {
    // Every request builds this block, and under Wine each taking and release of the kernel mutex is a round trip to
    // the wineserver: the fields, the client id and the chosen host are read in one holding of the lock.
    std::string clientId;
    std::wstring userId;
    int hostIndex = 0;
    std::string outerIp, innerIp;
    // The lambda is run twice when the client id is missing, so the second read also picks up
    // fields changed meanwhile.
    const auto readFields = [&] {
        CMutexLockGuard guard(&lock_);
        clientId = clientId_;
        userId = UserIdTextLocked();
        hostIndex = apiHostIndex_;
        outerIp = OuterIpLocked();
        innerIp = innerIp_;
        if (apiBaseUrl != nullptr)
            *apiBaseUrl = apiBaseUrl_;
    };
    readFields();
    // An empty clientId_ means GetClientUuid has not finished yet. The lock must be released
    // first, because GetClientUuid takes lock_ itself.
    if (clientId.empty()) {
        // The first request builds the fingerprint outside the lock; the fields are read again after it.
        (void)GetClientUuid();
        readFields();
    }
    // For user 12345 on host 2 the block starts "Userid: 12345\r\nClientuuid: …\r\nVersion:
    // 9\r\nApihost: 2". There is no CR LF after the last line, and an unset inner address gives
    // "Innerip: ".
    return "Userid: " + WideToUtf8(userId) + "\r\nClientuuid: " + clientId + "\r\nVersion: 9\r\nApihost: " +
           std::to_string(hostIndex) + "\r\nLang: zh-cn\r\nOuterip: " + outerIp + "\r\nInnerip: " + innerIp;
}

int64_t CDataManager::GetTrafficKB(int64_t* first, int64_t* second) {
    // The mode is read under lock_, but the counters are computed after it is released, so a mode
    // change during the computation is not seen.
    return ComputeTrafficKB(GetAccelMode(), traffic_, first, second);
}

bool CDataManager::IsDebugAccount() const {
    CMutexLockGuard guard(&lock_);
    // The wide user name is converted to UTF-8 so it can be compared with the narrow list. The
    // match is exact, including letter case.
    const std::string name = WideToUtf8(userName_);
    for (const std::string& account : debugAccounts_) {
        if (account == name) {
            ::OutputDebugStringW(L"是调试帐号\n");
            return true;
        }
    }
    return false;
}

std::string CDataManager::RsaEncryptHex(const std::string& plain) {
    return ::RsaEncryptHex(plain);
}

std::string CDataManager::RsaDecryptHex(const std::string& hex) {
    return ::RsaDecryptHex(hex);
}

std::string CDataManager::AesEncryptToBase64(const std::string& plain) {
    return ::AesEncryptToBase64(plain);
}

// The machine GUID is read again on each call; nothing is cached, and the function touches no
// member.
std::wstring CDataManager::ComputeMachineKey() {
    return MachineKeyFromGuid(GetMachineGuid());
}
