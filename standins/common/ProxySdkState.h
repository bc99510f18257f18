#pragma once
// The state the driver library stand-in keeps between its calls and between processes, as a driver would keep
// it in the kernel: it lives in the file named by VELKARO_PROXYSDK_STATE, next to the call log, so that a client
// started after a "crash" finds the rules and the VPN the previous one left, and Torv.exe can add the bytes it
// relays to the traffic counters.
//
// The file holds "key=value" lines, values escaped with EscapeField. Keys:
//   driver_first=1                 InitDriverFirst was called
//   driver=1                       the drivers are loaded (driver_proxy, driver_process: the loaded files)
//   md5, sign                      the process list's MD5 and signature of ProcessMd5AndSign
//   rule=PORT:NAME                 one redirection rule per InsertProcessForPot (repeated key)
//   pid=PID:NAME                   one redirected process per AddPidFromProcess (repeated key)
//   loading_flow                   the value of the last SetLoadingFlow
//   flow_first, flow_second        bytes sent to and received from the line (Torv.exe adds to them)
//   vpn=1                          the "game" VPN connection is up (vpn_user, vpn_password, vpn_server)
//   calls.NAME                     how many times the function NAME was called (for "Name:N" failure scripts)

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace StateKey {
constexpr char kDriverFirst[] = "driver_first";
constexpr char kDriver[] = "driver";
constexpr char kDriverProxy[] = "driver_proxy";
constexpr char kDriverProcess[] = "driver_process";
constexpr char kMd5[] = "md5";
constexpr char kSign[] = "sign";
constexpr char kRule[] = "rule";
constexpr char kPid[] = "pid";
constexpr char kLoadingFlow[] = "loading_flow";
constexpr char kFlowFirst[] = "flow_first";
constexpr char kFlowSecond[] = "flow_second";
constexpr char kVpn[] = "vpn";
constexpr char kVpnUser[] = "vpn_user";
constexpr char kVpnPassword[] = "vpn_password";
constexpr char kVpnServer[] = "vpn_server";
constexpr char kCallsPrefix[] = "calls.";
} // namespace StateKey

// An ordered list of key/value entries; a key may repeat.
class StateRecord {
public:
    // The first value of key; "" when absent.
    std::string Get(const std::string& key) const;
    // The first value of key as a signed decimal number; 0 when absent or not a number.
    long long GetNumber(const std::string& key) const;
    // Every value of key, in order.
    std::vector<std::string> GetAll(const std::string& key) const;
    bool Has(const std::string& key) const;

    // Replaces every entry of key with one entry.
    void Set(const std::string& key, const std::string& value);
    // Appends one more entry of key.
    void Add(const std::string& key, const std::string& value);
    // Removes every entry of key.
    void Remove(const std::string& key);

    std::string Serialize() const;
    // Lines without "=" are skipped.
    static StateRecord Parse(const std::string& text);

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// The state file that VELKARO_PROXYSDK_STATE names; "" when it is unset, and the state then lives in the memory of
// the module that holds this code (each stand-in module has its own copy).
std::wstring ProxySdkStatePath();

// Reads the state under the stand-ins' file lock; a missing file is an empty state. False when the lock could not
// be had.
[[nodiscard]] bool ReadState(const std::wstring& path, StateRecord& state);

// Reads the state, lets change alter it and writes it back, all under the file lock; false when the lock could not
// be had or the write failed (the change may then be lost).
[[nodiscard]] bool UpdateState(const std::wstring& path, const std::function<void(StateRecord&)>& change);
