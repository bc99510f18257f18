#include "standins/common/StandinEnv.h"

#include <climits>
#include <vector>

namespace {

// The exit code of a process that died of an access violation, as the engine watcher would see a crash.
constexpr UINT kCrashExitCode = 0xC0000005u;

std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::wstring GetEnvText(const wchar_t* name) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // A buffer that is too small makes the call return the size it needs, including the null,
        // so the loop grows the buffer and retries; a fitting value returns its length without the
        // null.
        const DWORD length = ::GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(length);
    }
}

bool ParseDecimal(const std::string& text, unsigned long long max, unsigned long long& value) {
    // Capping the text at 19 digits keeps result below 10^19, which fits in unsigned long long, so
    // the loop cannot overflow before the max check.
    if (text.empty() || text.size() > 19)
        return false;
    unsigned long long result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + static_cast<unsigned>(c - '0');
    }
    if (result > max)
        return false;
    value = result;
    return true;
}

FailScript::FailScript(const std::string& text) {
    size_t start = 0;
    // The "<=" also visits the entry after a trailing comma or in an empty text; its empty name is
    // skipped.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string entry = text.substr(start, end - start);
        const size_t colon = entry.find(':');
        const std::string name = TrimBlanks(entry.substr(0, colon));
        if (!name.empty()) {
            unsigned long long count = 0;
            const bool counted =
                colon != std::string::npos && ParseDecimal(TrimBlanks(entry.substr(colon + 1)), LLONG_MAX, count);
            // A later entry for the same name replaces an earlier one; "Name:" or "Name:x" stores
            // -1.
            limits_[name] = counted ? static_cast<long long>(count) : -1;
        }
        start = end + 1;
    }
}

bool FailScript::Fails(const std::string& name, long long earlierCalls) const {
    const auto found = limits_.find(name);
    // For "CreateVpn:1" the first call (earlierCalls 0) fails and later ones pass; a count of 0
    // never fails.
    return found != limits_.end() && (found->second < 0 || earlierCalls < found->second);
}

bool ParseScriptedExit(const std::string& text, ScriptedExit& out) {
    static const std::string kExitWithCode = "exit=";
    static const std::string kCrashAfter = "crash_after_ms=";
    unsigned long long number = 0;
    if (text.empty()) {
        out = ScriptedExit{};
    } else if (text == "exit") {
        out = ScriptedExit{ScriptedExit::Kind::Now, 0, 1};
    } else if (text.compare(0, kExitWithCode.size(), kExitWithCode) == 0 &&
               ParseDecimal(text.substr(kExitWithCode.size()), UINT_MAX, number)) {
        out = ScriptedExit{ScriptedExit::Kind::Now, 0, static_cast<UINT>(number)};
    } else if (text.compare(0, kCrashAfter.size(), kCrashAfter) == 0 &&
               ParseDecimal(text.substr(kCrashAfter.size()), INFINITE - 1, number)) {
        out = ScriptedExit{ScriptedExit::Kind::After, static_cast<DWORD>(number), kCrashExitCode};
    } else {
        return false;
    }
    return true;
}
