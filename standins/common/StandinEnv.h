#pragma once
// The environment scripts that steer the stand-ins, and the strict number parsing they share.

#include <windows.h>

#include <map>
#include <string>

// The value of an environment variable of this process; "" when it is unset.
std::wstring GetEnvText(const wchar_t* name);

// A decimal number of digits only (no sign, no blanks) not above max; false for anything else.
[[nodiscard]] bool ParseDecimal(const std::string& text, unsigned long long max, unsigned long long& value);

// Which calls of the driver library fail, from a comma list of function names: "Name" fails every call of that
// function, "Name:N" only its first N calls; blanks around names and counts are ignored. An entry whose count is not a
// number fails every call, so that a mistyped script still fails rather than silently passing.
class FailScript {
public:
    explicit FailScript(const std::string& text);

    // Whether the call of name that follows earlierCalls calls of the same name fails.
    bool Fails(const std::string& name, long long earlierCalls) const;

private:
    std::map<std::string, long long> limits_; // -1: every call
};

// How a stand-in program ends on its own, from its VELKARO_<NAME>_FAIL variable: unset or empty = never,
// "exit" = at once with code 1, "exit=N" = at once with code N, "crash_after_ms=N" = after N ms with the code of
// an access violation.
struct ScriptedExit {
    enum class Kind { Never, Now, After };
    Kind kind = Kind::Never;
    DWORD delayMs = 0;
    UINT exitCode = 0;
};

// False (out untouched) for a text that is none of the forms above.
[[nodiscard]] bool ParseScriptedExit(const std::string& text, ScriptedExit& out);
