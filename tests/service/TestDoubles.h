#pragma once
// Doubles and scratch places shared by the service tests.

#include "foundation/Clock.h"
#include "service/DataManager.h"
#include "service/NetManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A clock whose sleeps return at once; it records them and moves its time on by them.
class FakeClock final : public Clock {
public:
    ULONGLONG NowMs() override { return now; }
    void SleepMs(DWORD milliseconds) override {
        sleeps.push_back(milliseconds);
        now += milliseconds;
        if (onSleep)
            onSleep();
    }

    ULONGLONG now = 0x1'0000'1000ULL; // past 32 bits, so a truncated tick is visible
    std::vector<DWORD> sleeps;
    std::function<void()> onSleep;
};

// A state object whose account values live under a scratch key of the current user, removed at the end.
class ScratchDataManager {
public:
    ScratchDataManager();
    explicit ScratchDataManager(const DataManagerSettings& settings);
    ~ScratchDataManager();
    ScratchDataManager(const ScratchDataManager&) = delete;
    ScratchDataManager& operator=(const ScratchDataManager&) = delete;

    CDataManager& operator*() { return *data_; }
    CDataManager* operator->() { return data_.get(); }
    const std::wstring& AccountKey() const { return accountKey_; }
    // The saved user name, password and token (under this machine's key), in that order, joined with "|".
    std::wstring SavedAccount();

    static std::wstring ScratchRoot();

private:
    std::wstring accountKey_;
    std::unique_ptr<CDataManager> data_;
};

// A state object and an API client with a fake clock, talking to the local service's hosts.
struct ServiceClient {
    explicit ServiceClient(int transferTimeoutSeconds = NetManager::kTransferTimeoutSeconds);

    FakeClock clock;
    ScratchDataManager data;
    NetManager net;
};
