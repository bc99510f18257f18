#pragma once
// What the acceleration asks about the running Windows, behind a seam: Wine always reports 6.1 and 64-bit Windows,
// so the version and bitness branches are covered by injecting other answers.

#include <string>

class OsFacts {
public:
    virtual ~OsFacts() = default;
    // The Windows version (major, minor).
    virtual void GetVersion(int* major, int* minor) = 0;
    // 64-bit Windows (foundation's Is64BitWindows), so both builds choose the same drivers.
    virtual bool Is64BitWindows() = 0;
    // The Windows folder without a trailing backslash; "" when it cannot be read.
    virtual std::wstring WindowsDirectory() = 0;

    // Derived thresholds of the version.
    bool IsBelowVista();
    bool IsVistaOrWin7();
    bool IsWin8OrLater();
};

// The system's answers.
OsFacts& SystemOsFacts();
