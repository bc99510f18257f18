#pragma once
// Time as a seam: waits that poll the system take their clock from here, so tests can run them instantly.

#include <windows.h>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start that never goes back.
    virtual ULONGLONG NowMs() = 0;
    virtual void SleepMs(DWORD milliseconds) = 0;
};

// The system's tick count and Sleep.
Clock& SystemClock();
