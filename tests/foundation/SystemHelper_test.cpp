/*
 * Tests CSystemHelper's service queries against injected fakes of the service manager and the
 * clock, so that waits cost no real time, and then against the real service manager and real
 * processes. FakeServiceControl records each Open with its access mask and hands out sessions that
 * replay a ScriptedService's states in order. FakeClock moves only when the helper sleeps, which
 * lets the tests count polls and measure the time-out exactly. The SleeperProcesses fixture copies
 * a sleeper program into numbered scratch folders under names unique to this run, starts detached
 * copies of it, and terminates all of them in TearDown.
 */
#include "foundation/FileUtil.h"
#include "foundation/SystemHelper.h"
#include "foundation/UniqueHandle.h"
#include "tests/foundation/ScratchTree.h"

#include <gtest/gtest.h>

#include <winsvc.h>

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

namespace {

// A clock that advances only when someone sleeps on it.
class FakeClock : public Clock {
public:
    ULONGLONG NowMs() override { return now; }
    // Each sleep adds its delay to now, so the time the helper believes has passed is exactly the
    // sum of the sleeps it asked for.
    void SleepMs(DWORD milliseconds) override {
        now += milliseconds;
        ++sleeps;
    }
    ULONGLONG now = 5000;
    int sleeps = 0;
};

// A service manager with scripted answers: the open error, then the states each query returns in turn (the last
// one repeats); a missing state means the query fails.
struct ScriptedService {
    DWORD openError = ERROR_SUCCESS;
    std::vector<DWORD> states;
    bool queryFails = false;
};

class FakeServiceControl : public ServiceControl {
public:
    // operator[] creates a default script for a name the test never set up, and such a script
    // opens successfully with no states, so every query on it fails.
    std::unique_ptr<ServiceSession> Open(const std::string& serviceName, DWORD access, DWORD* error) override {
        opened.push_back({serviceName, access});
        const ScriptedService& script = services[serviceName];
        *error = script.openError;
        if (script.openError != ERROR_SUCCESS)
            return nullptr;
        // The session holds its own copy of the script, so its read position belongs to that
        // session: each Open replays the states from the first one again.
        return std::make_unique<Session>(script, &starts);
    }

    std::map<std::string, ScriptedService> services;
    std::vector<std::pair<std::string, DWORD>> opened;
    int starts = 0;

private:
    class Session : public ServiceSession {
    public:
        Session(ScriptedService script, int* starts) : script_(std::move(script)), starts_(starts) {}
        // Start only counts the call and reports failure, so the tests show that the helper still
        // goes on to query the state after a failed start.
        bool Start() override {
            ++*starts_;
            return false; // as for a service that already runs
        }
        bool QueryState(DWORD* state) override {
            if (script_.queryFails || script_.states.empty())
                return false;
            *state = script_.states[std::min(next_++, script_.states.size() - 1)];
            return true;
        }

    private:
        ScriptedService script_;
        int* starts_;
        size_t next_ = 0;
    };
};

} // namespace

// Expected codes: 1 for running; -6 for a service that opens and answers but does not run (stopped
// or start pending); -5 when the query fails; -3 when there is no such service; -2 when access is
// denied; -4 for any other open error; -1 when there is no service manager.
TEST(SystemHelper, get_service_state_maps_every_answer) {
    FakeServiceControl services;
    FakeClock clock;
    services.services["running"].states = {SERVICE_RUNNING};
    services.services["stopped"].states = {SERVICE_STOPPED};
    services.services["pending"].states = {SERVICE_START_PENDING};
    services.services["unqueryable"].queryFails = true;
    services.services["missing"].openError = ERROR_SERVICE_DOES_NOT_EXIST;
    services.services["denied"].openError = ERROR_ACCESS_DENIED;
    services.services["odd"].openError = ERROR_INVALID_NAME;
    services.services["nomanager"].openError = ServiceControl::kNoServiceManager;
    CSystemHelper helper(services, clock);
    const std::pair<const char*, int> cases[] = {
        {"running", 1},  {"stopped", -6}, {"pending", -6}, {"unqueryable", -5},
        {"missing", -3}, {"denied", -2},  {"odd", -4},     {"nomanager", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(helper.GetServiceState(c.first), c.second) << c.first;
    // The first open, for "running", asks only for query-status access.
    EXPECT_EQ(services.opened.front().second, static_cast<DWORD>(SERVICE_QUERY_STATUS));
}

TEST(SystemHelper, start_service_and_wait_follows_the_pending_state) {
    FakeServiceControl services;
    FakeClock clock;
    services.services["comes-up"].states = {SERVICE_START_PENDING, SERVICE_START_PENDING, SERVICE_RUNNING};
    // StartService is ignored: a service that runs already is fine.
    services.services["already"].states = {SERVICE_RUNNING};
    services.services["gives-up"].states = {SERVICE_START_PENDING, SERVICE_STOPPED};
    services.services["missing"].openError = ERROR_SERVICE_DOES_NOT_EXIST;
    CSystemHelper helper(services, clock);

    EXPECT_TRUE(helper.StartServiceAndWait("comes-up"));
    // Each of the two pending answers costs one sleep before the third query sees running.
    EXPECT_EQ(clock.sleeps, 2);
    EXPECT_TRUE(helper.StartServiceAndWait("already"));
    EXPECT_FALSE(helper.StartServiceAndWait("gives-up"));
    EXPECT_FALSE(helper.StartServiceAndWait("missing"));
    // Start is called for each of the three services that opened, even the one already running;
    // "missing" fails at Open and never gets there.
    EXPECT_EQ(services.starts, 3);
    // The last open, for "missing", asks for the start right as well as the query right.
    EXPECT_EQ(services.opened.back().second, static_cast<DWORD>(SERVICE_START | SERVICE_QUERY_STATUS));
}

TEST(SystemHelper, start_service_and_wait_gives_up_on_a_service_stuck_in_start_pending) {
    FakeServiceControl services;
    FakeClock clock;
    services.services["stuck"].states = {SERVICE_START_PENDING};
    CSystemHelper helper(services, clock);
    const ULONGLONG started = clock.now;
    EXPECT_FALSE(helper.StartServiceAndWait("stuck"));
    // The fake clock moves only through the helper's sleeps, so the elapsed time must reach the
    // time-out and may overshoot it by no more than 1000 ms of fake time.
    EXPECT_GE(clock.now - started, static_cast<ULONGLONG>(CSystemHelper::kStartTimeoutMs));
    EXPECT_LE(clock.now - started, static_cast<ULONGLONG>(CSystemHelper::kStartTimeoutMs) + 1000);
}

TEST(SystemHelper, service_manager_smoke) {
    // WINE: the service manager answers for the services of the prefix; "tdx" and the RAS services do not exist.
    CSystemHelper helper;
    // A service the prefix lacks gives -3, the same code the fake gives for
    // ERROR_SERVICE_DOES_NOT_EXIST.
    EXPECT_EQ(helper.GetServiceState("tdx"), -3);
    EXPECT_EQ(helper.GetServiceState("VelkaroNoSuchService"), -3);
    EXPECT_FALSE(helper.StartServiceAndWait("VelkaroNoSuchService"));
    const int rpc = helper.GetServiceState("RpcSs");
    EXPECT_TRUE(rpc == 1 || rpc == -6) << rpc; // it exists; Wine starts it on demand
}

namespace {

// Copies of the sleeper program under names of this run's own, started and reaped by the fixture.
class SleeperProcesses : public ::testing::Test {
protected:
    // Every sleeper the test started is terminated, including any it has already ended; the
    // handles are closed when the fixture is destroyed.
    void TearDown() override {
        for (auto& process : processes_)
            TerminateProcess(process.get(), 0);
    }

    // A copy of the sleeper named name inside its own folder (names that differ only in case need two).
    std::wstring Install(const std::wstring& name) {
        // Each Install gets a fresh numbered folder, so copies with the same name, or with names
        // that differ only in case, can exist side by side on a case-insensitive file system.
        const std::wstring folder = scratch_.File(std::to_wstring(++folders_));
        EXPECT_TRUE(CreateDirectoryTree(folder));
        const std::wstring path = folder + L"\\" + name;
        EXPECT_TRUE(CopyFileW((GetModuleDirectory(nullptr) + L"velkaro_sleeper.exe").c_str(), path.c_str(), FALSE));
        return path;
    }

    DWORD Start(const std::wstring& path) {
        // CreateProcessW may write into its command-line buffer, so the buffer is passed as a
        // writable string rather than as a literal.
        std::wstring commandLine = L"\"" + path + L"\" 60000";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        // WINE: a hidden console (CREATE_NO_WINDOW) leaves a conhost behind that keeps the test's output pipe
        // open after the test ends, so the sleepers get no console at all.
        EXPECT_TRUE(CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                                   nullptr, &startup, &info));
        // Only the process handle is kept for TearDown and Ended; the thread handle is closed at
        // once.
        CloseHandle(info.hThread);
        processes_.emplace_back(info.hProcess);
        return info.dwProcessId;
    }

    // index counts Start calls in the order the test made them, since processes_ grows by one on
    // each Start.
    bool Ended(size_t index, DWORD waitMs = 5000) {
        return WaitForSingleObject(processes_[index].get(), waitMs) == WAIT_OBJECT_0;
    }

    // The current process id in the name keeps this run's sleepers apart from those of other test
    // runs.
    std::wstring UniqueName(const wchar_t* stem) { return stem + std::to_wstring(GetCurrentProcessId()) + L".exe"; }

    ScratchTree scratch_;
    std::vector<UniqueKernelHandle> processes_;
    int folders_ = 0;
};

} // namespace

TEST_F(SleeperProcesses, list_process_ids_by_name_matches_case_as_asked) {
    const std::wstring name = UniqueName(L"VzCount");
    const DWORD first = Start(Install(name));
    const DWORD second = Start(Install(name));
    std::wstring lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::towlower);

    // ids starts with a stale entry, so the exact match below also shows that the list is
    // replaced, not appended to.
    std::deque<DWORD> ids{12345};
    ListProcessIdsByName(name, ids, true);
    std::sort(ids.begin(), ids.end());
    std::deque<DWORD> expected{first, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    // With false the match ignores case, so the lower-case name finds both copies; with true it
    // finds none.
    ListProcessIdsByName(lower, ids, false);
    EXPECT_EQ(ids.size(), 2u);
    ListProcessIdsByName(lower, ids, true);
    EXPECT_TRUE(ids.empty());
    ListProcessIdsByName(name.substr(1), ids, false);
    EXPECT_TRUE(ids.empty()) << "the whole name must match";
}

TEST_F(SleeperProcesses, kill_processes_by_name_ends_every_exact_match_and_nothing_else) {
    const std::wstring name = UniqueName(L"VzKill");
    std::wstring lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::towlower);
    const std::wstring path = Install(name);
    Start(path);
    Start(path);
    // One copy named in lower case and one whose name is longer both have to survive the
    // exact-case kill below.
    const DWORD otherCase = Start(Install(lower));
    const DWORD longer = Start(Install(L"Other" + name));

    CSystemHelper helper;
    EXPECT_TRUE(helper.KillProcessesByName(name, true));
    EXPECT_TRUE(Ended(0));
    EXPECT_TRUE(Ended(1));
    std::deque<DWORD> ids;
    ListProcessIdsByName(lower, ids, true);
    EXPECT_EQ(ids, std::deque<DWORD>{otherCase}) << "a name that differs in case is not matched";
    ListProcessIdsByName(L"Other" + name, ids, true);
    EXPECT_EQ(ids, std::deque<DWORD>{longer}) << "the whole name must match";
    EXPECT_TRUE(helper.KillProcessesByName(L"VzNothing.exe", true)) << "no match is no failure";
}

TEST_F(SleeperProcesses, kill_processes_by_name_ends_one_when_not_asked_for_all) {
    const std::wstring name = UniqueName(L"VzOne");
    const std::wstring path = Install(name);
    for (int i = 0; i < 3; ++i)
        Start(path);
    CSystemHelper helper;
    EXPECT_TRUE(helper.KillProcessesByName(name, false));
    // Ended(i, 0) does not wait, so the pause gives the terminated sleeper time to end before the
    // count is taken.
    Sleep(300);
    int ended = 0;
    for (size_t i = 0; i < 3; ++i)
        ended += Ended(i, 0) ? 1 : 0;
    EXPECT_EQ(ended, 1);
    std::deque<DWORD> ids;
    // The other two copies still run.
    ListProcessIdsByName(name, ids, true);
    EXPECT_EQ(ids.size(), 2u);
}
