#include "foundation/Clock.h"

namespace {

class SystemClockImpl final : public Clock {
public:
    ULONGLONG NowMs() override { return ::GetTickCount64(); }
    void SleepMs(DWORD milliseconds) override { ::Sleep(milliseconds); }
};

} // namespace

Clock& SystemClock() {
    static SystemClockImpl clock;
    return clock;
}
