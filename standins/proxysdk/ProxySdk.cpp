#include "standins/proxysdk/proxysdk.h"

#include "standins/common/CallLog.h"
#include "standins/common/ProxySdkState.h"
#include "standins/common/StandinEnv.h"

#include "foundation/StringUtil.h"
#include "foundation/SystemInfo.h"

#include <windows.h>

#include <climits>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kLogVariable[] = L"VELKARO_PROXYSDK_LOG";
constexpr wchar_t kFailVariable[] = L"VELKARO_PROXYSDK_FAIL";
constexpr wchar_t kFlowStepVariable[] = L"VELKARO_PROXYSDK_FLOW_STEP";
constexpr char kNullText[] = "(null)";

// Copies the bytes unchanged, unlike AnsiArg, which converts from the ANSI code page.
std::string NarrowArg(const char* text) {
    return text != nullptr ? std::string(text) : kNullText;
}

// The driver paths come in the ANSI code page; the log is UTF-8.
std::string AnsiArg(const char* text) {
    return text != nullptr ? WideToUtf8(AnsiToWide(text)) : kNullText;
}

std::string WideArg(const wchar_t* text) {
    return text != nullptr ? WideToUtf8(text) : kNullText;
}

bool HasText(const char* text) {
    // A null pointer and an empty text are both treated as absent.
    return text != nullptr && text[0] != '\0';
}

bool IsExistingFile(const char* ansiPath) {
    if (!HasText(ansiPath))
        return false;
    const DWORD attributes = ::GetFileAttributesA(ansiPath);
    // Directories are rejected; the ANSI API matches the ANSI code page the paths arrive in.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One exported call: logs it with the arguments describe gives, counts it, applies the failure script and runs
// effect on the state. 0 when the script fails the call, when the state cannot be read or written, or when
// anything throws: nothing may cross the C boundary, so even the arguments are described inside the catch.
template <typename Describe, typename Effect> int RunCall(const char* name, Describe describe, Effect effect) noexcept {
    try {
        std::vector<std::string> fields{name};
        const std::vector<std::string> arguments = describe();
        fields.insert(fields.end(), arguments.begin(), arguments.end());
        // Logging comes before the lock and the script, so calls that end up failing still appear
        // in the log.
        AppendCallLog(kLogVariable, fields);
        const FailScript script(WideToUtf8(GetEnvText(kFailVariable)));
        int result = 0;
        const bool stored = UpdateState(ProxySdkStatePath(), [&](StateRecord& state) {
            const std::string counter = std::string(StateKey::kCallsPrefix) + name;
            const long long earlierCalls = state.GetNumber(counter);
            // The counter is raised whether or not the call fails, so with "CreateVpn:1" the first
            // call sees 0, fails and stores 1, and the second call sees 1 and runs.
            state.Set(counter, std::to_string(earlierCalls + 1));
            if (!script.Fails(name, earlierCalls))
                result = effect(state);
        });
        // A result of 1 from the effect is discarded when the state could not be written, so the
        // caller never sees success for an unsaved change.
        return stored ? result : 0;
    } catch (...) {
        return 0;
    }
}

// For calls without arguments.
std::vector<std::string> NoArguments() {
    return {};
}

bool DriversLoaded(const StateRecord& state) {
    // Only the exact value "1" counts as loaded.
    return state.Get(StateKey::kDriver) == "1";
}

void ClearRules(StateRecord& state) {
    state.Remove(StateKey::kRule);
    state.Remove(StateKey::kPid);
}

} // namespace

extern "C" {

int __cdecl InitDriverFirst() {
    return RunCall("InitDriverFirst", NoArguments, [](StateRecord& state) {
        state.Set(StateKey::kDriverFirst, "1");
        return 1;
    });
}

int __cdecl InitDriver(const char* proxyDriver32, const char* proxyDriver64, const char* processDriver32,
                       const char* processDriver64) {
    return RunCall(
        "InitDriver",
        [=] {
            return std::vector<std::string>{AnsiArg(proxyDriver32), AnsiArg(proxyDriver64), AnsiArg(processDriver32),
                                            AnsiArg(processDriver64)};
        },
        [&](StateRecord& state) {
            // The pair the client picks by the same rule, as a real library would only load that one.
            const bool want64 = Is64BitWindows();
            const char* proxy = want64 ? proxyDriver64 : proxyDriver32;
            const char* process = want64 ? processDriver64 : processDriver32;
            const char* otherProxy = want64 ? proxyDriver32 : proxyDriver64;
            const char* otherProcess = want64 ? processDriver32 : processDriver64;
            // On 64-bit Windows, for example, both 64-bit paths must name existing files and both
            // 32-bit pointers must be null; otherwise nothing is stored.
            if (!IsExistingFile(proxy) || !IsExistingFile(process) || otherProxy != nullptr || otherProcess != nullptr)
                return 0;
            state.Set(StateKey::kDriver, "1");
            // The stored paths are converted to UTF-8, as in the log.
            state.Set(StateKey::kDriverProxy, AnsiArg(proxy));
            state.Set(StateKey::kDriverProcess, AnsiArg(process));
            return 1;
        });
}

int __cdecl DriverIsRun() {
    return RunCall("DriverIsRun", NoArguments, [](StateRecord& state) { return DriversLoaded(state) ? 1 : 0; });
}

int __cdecl DeleteRuleAll() {
    return RunCall("DeleteRuleAll", NoArguments, [](StateRecord& state) {
        ClearRules(state);
        return 1;
    });
}

int __cdecl SetLoadingFlow(int flow) {
    return RunCall(
        "SetLoadingFlow", [=] { return std::vector<std::string>{std::to_string(flow)}; },
        [flow](StateRecord& state) {
            state.Set(StateKey::kLoadingFlow, std::to_string(flow));
            // Both counters are overwritten, so traffic counted so far, including what GetFlowData
            // added, starts again from flow.
            state.Set(StateKey::kFlowFirst, std::to_string(flow));
            state.Set(StateKey::kFlowSecond, std::to_string(flow));
            return 1;
        });
}

int __cdecl ProcessMd5AndSign(const char* md5, const char* sign) {
    return RunCall(
        "ProcessMd5AndSign",
        [=] {
            return std::vector<std::string>{NarrowArg(md5), NarrowArg(sign)};
        },
        [md5, sign](StateRecord& state) {
            if (!HasText(md5) || !HasText(sign))
                return 0;
            // The two texts are stored byte for byte, without code page conversion.
            state.Set(StateKey::kMd5, md5);
            state.Set(StateKey::kSign, sign);
            return 1;
        });
}

int __cdecl InsertProcessForPot(const wchar_t* processName, int port) {
    return RunCall(
        "InsertProcessForPot",
        [=] {
            return std::vector<std::string>{WideArg(processName), std::to_string(port)};
        },
        [processName, port](StateRecord& state) {
            if (processName == nullptr || port < 1 || port > 65535 || !DriversLoaded(state))
                return 0;
            // Add keeps earlier entries, so repeating a call stores a duplicate rule; port 8080
            // and "game.exe" give "8080:game.exe".
            state.Add(StateKey::kRule, std::to_string(port) + ":" + WideToUtf8(processName));
            return 1;
        });
}

int __cdecl AddPidFromProcess(int pid, const char* processNameUtf8) {
    return RunCall(
        "AddPidFromProcess",
        [=] {
            return std::vector<std::string>{std::to_string(pid), NarrowArg(processNameUtf8)};
        },
        [pid, processNameUtf8](StateRecord& state) {
            if (pid < 1 || processNameUtf8 == nullptr || !DriversLoaded(state))
                return 0;
            // As with rules, a repeated call appends another entry, for example "1234:game.exe".
            state.Add(StateKey::kPid, std::to_string(pid) + ":" + processNameUtf8);
            return 1;
        });
}

int __cdecl CreateVpn(const char* user, const char* password, const char* server, int flags) {
    return RunCall(
        "CreateVpn",
        [=] {
            return std::vector<std::string>{NarrowArg(user), NarrowArg(password), NarrowArg(server),
                                            std::to_string(flags)};
        },
        [user, password, server](StateRecord& state) {
            if (!HasText(server))
                return 0;
            state.Set(StateKey::kVpn, "1");
            // A null user or password is stored as "(null)"; flags is only logged.
            state.Set(StateKey::kVpnUser, NarrowArg(user));
            state.Set(StateKey::kVpnPassword, NarrowArg(password));
            state.Set(StateKey::kVpnServer, server);
            return 1;
        });
}

int __cdecl DeleteVpn() {
    return RunCall("DeleteVpn", NoArguments, [](StateRecord& state) {
        // Each key is removed whether or not it is present, so the call returns 1 even without a
        // VPN.
        state.Remove(StateKey::kVpn);
        state.Remove(StateKey::kVpnUser);
        state.Remove(StateKey::kVpnPassword);
        state.Remove(StateKey::kVpnServer);
        return 1;
    });
}

int __cdecl GetFlowData(int64_t* first, int64_t* second) {
    return RunCall("GetFlowData", NoArguments, [first, second](StateRecord& state) {
        if (first == nullptr || second == nullptr || !DriversLoaded(state))
            return 0;
        // The step is added only while a rule exists and only when the variable holds digits above
        // 0; unset, empty or malformed values add nothing.
        if (state.Has(StateKey::kRule)) {
            unsigned long long step = 0;
            if (ParseDecimal(WideToUtf8(GetEnvText(kFlowStepVariable)), LLONG_MAX / 4, step) && step > 0) {
                // With counters at 0 and a step of 100, the first call reports 100 and 100, and
                // the next reports 200 and 200.
                const auto add = static_cast<long long>(step);
                state.Set(StateKey::kFlowFirst, std::to_string(state.GetNumber(StateKey::kFlowFirst) + add));
                state.Set(StateKey::kFlowSecond, std::to_string(state.GetNumber(StateKey::kFlowSecond) + add));
            }
        }
        *first = state.GetNumber(StateKey::kFlowFirst);
        *second = state.GetNumber(StateKey::kFlowSecond);
        return 1;
    });
}
}
