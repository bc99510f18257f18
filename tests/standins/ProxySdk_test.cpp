// proxysdk.dll as the client uses it: imported by name, its calls logged, its state kept in the state file, its
// failures scripted.

#include "StandinTestSupport.h"
#include "tests/foundation/TestSupport.h"

#include "standins/common/CallLog.h"
#include "standins/common/ProxySdkState.h"
#include "standins/proxysdk/proxysdk.h"

#include "foundation/StringUtil.h"
#include "foundation/SystemInfo.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::vector<std::string>>;

// Every test gets its own log and state file and no scripts; the driver files exist in its scratch folder.
class ProxySdkTest : public ::testing::Test {
protected:
    // Points the library's log and state files into this test's scratch folder and removes the
    // failure-script and flow-step variables, so no outside setting or earlier test reaches the
    // library. All four driver files then exist, whichever pair this system needs.
    ProxySdkTest()
        : log_(L"VELKARO_PROXYSDK_LOG", logPath().c_str()), state_(L"VELKARO_PROXYSDK_STATE", statePath().c_str()),
          fail_(L"VELKARO_PROXYSDK_FAIL", nullptr), step_(L"VELKARO_PROXYSDK_FLOW_STEP", nullptr) {
        for (const wchar_t* name : {L"proxy32.sys", L"proxy64.sys", L"process32.sys", L"process64.sys"})
            WriteFileBytes(scratch_.File(name), "driver");
    }

    std::wstring logPath() const { return scratch_.File(L"proxysdk.log"); }
    std::wstring statePath() const { return scratch_.File(L"proxysdk.state"); }
    // InitDriver takes paths in the ANSI code page. DriverUtf8 gives the same path as UTF-8, which
    // is the form the call log and the state file hold.
    std::string Driver(const wchar_t* name) const { return WideToAnsi(scratch_.File(name)); }
    std::string DriverUtf8(const wchar_t* name) const { return WideToUtf8(scratch_.File(name)); }

    // The pair of this Windows by the client's rule (64-bit Windows: a 64-bit process or a 32-bit one under WoW64)
    // and the other pair.
    const wchar_t* OwnProxy() const { return sixtyFour_ ? L"proxy64.sys" : L"proxy32.sys"; }
    const wchar_t* OwnProcess() const { return sixtyFour_ ? L"process64.sys" : L"process32.sys"; }
    const wchar_t* OtherProxy() const { return sixtyFour_ ? L"proxy32.sys" : L"proxy64.sys"; }
    const wchar_t* OtherProcess() const { return sixtyFour_ ? L"process32.sys" : L"process64.sys"; }

    // Returns InitDriver's result, which is nonzero when the drivers loaded.
    int LoadDrivers() const { return LoadDriverPair(Driver(OwnProxy()), Driver(OwnProcess())); }

    // How LoadDrivers is logged.
    std::vector<std::string> LoadLine() const {
        // On 64-bit Windows the expected line is InitDriver, "(null)", the proxy path, "(null)",
        // the process path; a null slot is logged as the text "(null)".
        const std::string proxy = DriverUtf8(OwnProxy());
        const std::string process = DriverUtf8(OwnProcess());
        std::vector<std::string> line{"InitDriver"};
        for (const char* slot : DriverSlots(sixtyFour_, proxy.c_str(), process.c_str()))
            line.push_back(slot != nullptr ? slot : "(null)");
        return line;
    }

    // Reads the file again on each call. If the read fails, the test is marked failed and an empty
    // record comes back, so later checks fail on content.
    StateRecord State() const {
        StateRecord state;
        EXPECT_TRUE(ReadState(statePath(), state));
        return state;
    }

    ScratchFolder scratch_;
    ScopedEnv log_;
    ScopedEnv state_;
    ScopedEnv fail_;
    ScopedEnv step_;
    // Every Own/Other choice reads this one flag, so the helpers agree with LoadDriverPair, which
    // asks Is64BitWindows itself.
    const bool sixtyFour_ = Is64BitWindows();
};

} // namespace

TEST_F(ProxySdkTest, mode1_run_is_logged_in_order_and_leaves_rules_in_the_state) {
    // The state file starts out absent, so nothing counts as running before the first load.
    EXPECT_EQ(DriverIsRun(), 0);
    InitDriverFirst();
    ASSERT_NE(LoadDrivers(), 0);
    EXPECT_NE(DriverIsRun(), 0);
    DeleteRuleAll();
    SetLoadingFlow(0);
    ProcessMd5AndSign("0123456789abcdef0123456789abcdef", "c2lnbg==");
    InsertProcessForPot(L"game.exe", 48080);
    // An empty process name is accepted and stored as a rule; only a null name is refused.
    InsertProcessForPot(L"", 48080);
    InsertProcessForPot(L"\u6e38\u620f.exe", 48080);
    AddPidFromProcess(1234, "game.exe");
    int64_t first = -1;
    int64_t second = -1;
    // No flow step is set here, so the counters stay at zero even though rules exist.
    EXPECT_NE(GetFlowData(&first, &second), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);

    // Every call is logged in the order it was made, failed or not, and wide-character names
    // appear in their UTF-8 form.
    const Lines expected = {
        {"DriverIsRun"},
        {"InitDriverFirst"},
        LoadLine(),
        {"DriverIsRun"},
        {"DeleteRuleAll"},
        {"SetLoadingFlow", "0"},
        {"ProcessMd5AndSign", "0123456789abcdef0123456789abcdef", "c2lnbg=="},
        {"InsertProcessForPot", "game.exe", "48080"},
        {"InsertProcessForPot", "", "48080"},
        {"InsertProcessForPot", "\xE6\xB8\xB8\xE6\x88\x8F.exe", "48080"},
        {"AddPidFromProcess", "1234", "game.exe"},
        {"GetFlowData"},
    };
    EXPECT_EQ(ReadCallLog(logPath()), expected);

    StateRecord state = State();
    EXPECT_EQ(state.Get(StateKey::kDriverFirst), "1");
    EXPECT_EQ(state.Get(StateKey::kDriver), "1");
    EXPECT_EQ(state.Get(StateKey::kDriverProxy), DriverUtf8(OwnProxy()));
    EXPECT_EQ(state.Get(StateKey::kDriverProcess), DriverUtf8(OwnProcess()));
    EXPECT_EQ(state.Get(StateKey::kMd5), "0123456789abcdef0123456789abcdef");
    // Each rule is stored as "port:name" in insertion order; an empty name keeps its trailing
    // colon.
    EXPECT_EQ(state.GetAll(StateKey::kRule),
              (std::vector<std::string>{"48080:game.exe", "48080:", "48080:\xE6\xB8\xB8\xE6\x88\x8F.exe"}));
    EXPECT_EQ(state.GetAll(StateKey::kPid), std::vector<std::string>{"1234:game.exe"});
    // Both DriverIsRun calls are counted, the one made before loading included.
    EXPECT_EQ(state.GetNumber("calls.DriverIsRun"), 2);

    // A stop clears the rules; the drivers stay loaded, as kernel drivers do.
    DeleteRuleAll();
    state = State();
    EXPECT_FALSE(state.Has(StateKey::kRule));
    EXPECT_FALSE(state.Has(StateKey::kPid));
    EXPECT_NE(DriverIsRun(), 0);
}

TEST_F(ProxySdkTest, init_driver_needs_the_existing_pair_of_this_architecture) {
    // A directory with a driver's name must not pass as a driver file; the sixth row relies on it.
    CreateDirectoryW(scratch_.File(L"folder.sys").c_str(), nullptr);
    // Driver paths in the ANSI code page (936 here) that only exist under their Chinese names.
    WriteFileBytes(scratch_.File(L"\u9a71\u52a8proxy.sys"), "driver");
    WriteFileBytes(scratch_.File(L"\u9a71\u52a8process.sys"), "driver");
    const std::string proxy = Driver(OwnProxy());
    const std::string process = Driver(OwnProcess());
    const std::string otherProxy = Driver(OtherProxy());
    const std::string otherProcess = Driver(OtherProcess());
    const std::string missing = Driver(L"missing.sys");
    const std::string folder = Driver(L"folder.sys");
    const std::string ansiProxy = Driver(L"\u9a71\u52a8proxy.sys");
    const std::string ansiProcess = Driver(L"\u9a71\u52a8process.sys");
    const auto own = [this](const std::string& proxyPath, const std::string& processPath) {
        return DriverSlots(sixtyFour_, proxyPath.c_str(), processPath.c_str());
    };
    // Here the other system's files sit in the other system's slots, so the pair is valid in form
    // but wrong for this Windows, and loading fails.
    const auto other = DriverSlots(!sixtyFour_, otherProxy.c_str(), otherProcess.c_str());
    // Both pairs at once: the files of each in their own slots.
    const std::array<const char*, 4> both = {sixtyFour_ ? otherProxy.c_str() : proxy.c_str(),
                                             sixtyFour_ ? proxy.c_str() : otherProxy.c_str(),
                                             sixtyFour_ ? otherProcess.c_str() : process.c_str(),
                                             sixtyFour_ ? process.c_str() : otherProcess.c_str()};
    struct Row {
        std::array<const char*, 4> slots;
        bool loads;
    } rows[] = {
        {own(proxy, process), true},
        {own(ansiProxy, ansiProcess), true},
        {other, false},
        {both, false},
        {own(missing, process), false},
        {own(proxy, folder), false},
        {own("", process), false},
        {{nullptr, nullptr, nullptr, nullptr}, false},
    };
    int index = 0;
    for (const Row& row : rows) {
        const std::wstring rowState = scratch_.File(L"row" + std::to_wstring(++index) + L".state");
        // Each row gets its own state file, so drivers loaded by a successful row cannot make a
        // later row's DriverIsRun succeed.
        const ScopedEnv state(L"VELKARO_PROXYSDK_STATE", rowState.c_str());
        EXPECT_EQ(InitDriver(row.slots[0], row.slots[1], row.slots[2], row.slots[3]) != 0, row.loads)
            << "row " << index;
        // A failed load must leave nothing running.
        EXPECT_EQ(DriverIsRun() != 0, row.loads) << "row " << index;
    }
    RemoveDirectoryW(scratch_.File(L"folder.sys").c_str());
    // The ANSI paths are logged as the text they stand for.
    const auto lines = ReadCallLog(logPath());
    ASSERT_GE(lines.size(), 3u);
    // The log is shared across rows: row 1 wrote InitDriver and then DriverIsRun, so index 2 is
    // row 2's InitDriver, the one with the Chinese-named files. Its proxy path is in field 2 on
    // 64-bit Windows (the proxy64 slot) and in field 1 otherwise.
    EXPECT_EQ(lines[2][sixtyFour_ ? 2 : 1], DriverUtf8(L"\u9a71\u52a8proxy.sys"));
}

TEST_F(ProxySdkTest, redirection_needs_the_drivers_and_a_valid_rule) {
    // Before the drivers load, both redirection calls fail.
    EXPECT_EQ(InsertProcessForPot(L"game.exe", 48080), 0);
    EXPECT_EQ(AddPidFromProcess(1234, "game.exe"), 0);
    ASSERT_NE(LoadDrivers(), 0);
    // Null names, ports 0 and 65536, pid 0 and a null md5 are all refused even once the drivers
    // are loaded.
    EXPECT_EQ(InsertProcessForPot(nullptr, 48080), 0);
    EXPECT_EQ(InsertProcessForPot(L"game.exe", 0), 0);
    EXPECT_EQ(InsertProcessForPot(L"game.exe", 65536), 0);
    EXPECT_EQ(AddPidFromProcess(0, "game.exe"), 0);
    EXPECT_EQ(AddPidFromProcess(1234, nullptr), 0);
    EXPECT_EQ(ProcessMd5AndSign(nullptr, "sign"), 0);
    // 65535 is the largest port accepted.
    EXPECT_NE(InsertProcessForPot(L"game.exe", 65535), 0);
    EXPECT_EQ(State().GetAll(StateKey::kRule), std::vector<std::string>{"65535:game.exe"});
    // Every AddPidFromProcess call failed, so no pid entry was written.
    EXPECT_FALSE(State().Has(StateKey::kPid));
    // FindLogLine returns the first match, which is the call made before loading. This shows that
    // refused calls are logged too.
    EXPECT_EQ(FindLogLine(ReadCallLog(logPath()), "AddPidFromProcess"),
              (std::vector<std::string>{"AddPidFromProcess", "1234", "game.exe"}));
    // Index 2 holds the load because the two calls made before loading come first.
    EXPECT_EQ(ReadCallLog(logPath())[2], LoadLine());
}

TEST_F(ProxySdkTest, vpn_connection_comes_and_goes) {
    // Removing a connection that does not exist still reports success.
    EXPECT_NE(DeleteVpn(), 0) << "nothing to remove is no error";
    // An empty or null server is refused and writes no VPN state.
    EXPECT_EQ(CreateVpn("user", "pass", "", 0), 0);
    EXPECT_EQ(CreateVpn("user", "pass", nullptr, 0), 0);
    EXPECT_FALSE(State().Has(StateKey::kVpn));

    ASSERT_NE(CreateVpn("vpnuser", "p@ss\tword", "198.51.100.4", 0), 0);
    StateRecord state = State();
    EXPECT_EQ(state.Get(StateKey::kVpn), "1");
    EXPECT_EQ(state.Get(StateKey::kVpnUser), "vpnuser");
    // A tab inside the password comes back unchanged from the state file.
    EXPECT_EQ(state.Get(StateKey::kVpnPassword), "p@ss\tword");
    EXPECT_EQ(state.Get(StateKey::kVpnServer), "198.51.100.4");
    // The first CreateVpn line in the log is the refused call with the empty server.
    EXPECT_EQ(FindLogLine(ReadCallLog(logPath()), "CreateVpn"),
              (std::vector<std::string>{"CreateVpn", "user", "pass", "", "0"}));

    DeleteVpn();
    state = State();
    // DeleteVpn removes the connection flag and its details along with it.
    EXPECT_FALSE(state.Has(StateKey::kVpn));
    EXPECT_FALSE(state.Has(StateKey::kVpnServer));
}

TEST_F(ProxySdkTest, scripted_failures_fail_the_first_calls_or_all_of_them) {
    // "Name:N" fails that function's first N calls, and a bare name fails all of them.
    const ScopedEnv fail(L"VELKARO_PROXYSDK_FAIL", L"InitDriver:1,CreateVpn,DeleteRuleAll:2");
    EXPECT_EQ(LoadDrivers(), 0);
    EXPECT_EQ(DriverIsRun(), 0);
    EXPECT_NE(LoadDrivers(), 0) << "only the first call fails";
    EXPECT_NE(DriverIsRun(), 0);
    // CreateVpn has no count, so all three calls fail.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CreateVpn("user", "pass", "198.51.100.4", 0), 0);
    EXPECT_FALSE(State().Has(StateKey::kVpn));

    // A failed call changes nothing: the rule stays until the third DeleteRuleAll.
    InsertProcessForPot(L"game.exe", 48080);
    DeleteRuleAll();
    DeleteRuleAll();
    EXPECT_TRUE(State().Has(StateKey::kRule));
    DeleteRuleAll();
    EXPECT_FALSE(State().Has(StateKey::kRule));

    // The calls are counted in the state file, so the count goes on in the next process that loads the library.
    EXPECT_EQ(State().GetNumber("calls.InitDriver"), 2);
    EXPECT_EQ(State().GetNumber("calls.CreateVpn"), 3);
    // The 11 lines are 2 InitDriver, 2 DriverIsRun, 3 CreateVpn, 1 InsertProcessForPot and 3
    // DeleteRuleAll.
    EXPECT_EQ(ReadCallLog(logPath()).size(), 11u) << "failed calls are logged too";
}

TEST_F(ProxySdkTest, traffic_counters_need_the_drivers_and_grow_while_rules_exist) {
    const ScopedEnv step(L"VELKARO_PROXYSDK_FLOW_STEP", L"1536");
    int64_t first = 5;
    int64_t second = 5;
    EXPECT_EQ(GetFlowData(&first, &second), 0);
    EXPECT_EQ(first, 5) << "a failed reading leaves the counters alone";
    ASSERT_NE(LoadDrivers(), 0);
    // A null counter pointer makes the reading fail even with the drivers loaded.
    EXPECT_EQ(GetFlowData(nullptr, &second), 0);

    EXPECT_NE(GetFlowData(&first, &second), 0);
    EXPECT_EQ(first, 0) << "no rule, no traffic";
    InsertProcessForPot(L"game.exe", 48080);
    EXPECT_NE(GetFlowData(&first, &second), 0);
    EXPECT_NE(GetFlowData(&first, &second), 0);
    // Each reading taken while a rule exists adds the step to both counters. The first reading
    // gives 1536 and the second 2 × 1536 = 3072.
    EXPECT_EQ(first, 3072);
    EXPECT_EQ(second, 3072);

    // SetLoadingFlow(0) resets the counters, so the next reading is again one step, 1536.
    SetLoadingFlow(0);
    EXPECT_NE(GetFlowData(&first, &second), 0);
    EXPECT_EQ(first, 1536);
    EXPECT_EQ(second, 1536);
}

TEST_F(ProxySdkTest, library_exports_the_eleven_functions_by_their_plain_names) {
    // Loaded at run time, so the exports are looked up by name as an importing client would look
    // them up.
    const UniqueModule library(LoadLibraryW(L"proxysdk.dll"));
    ASSERT_TRUE(library);
    for (const char* name :
         {"InitDriverFirst", "InitDriver", "DriverIsRun", "DeleteRuleAll", "SetLoadingFlow", "ProcessMd5AndSign",
          "InsertProcessForPot", "AddPidFromProcess", "CreateVpn", "DeleteVpn", "GetFlowData"})
        EXPECT_NE(GetProcAddress(library.get(), name), nullptr) << name;
    const auto driverIsRun =
        reinterpret_cast<int(__cdecl*)()>(reinterpret_cast<void*>(GetProcAddress(library.get(), "DriverIsRun")));
    ASSERT_NE(driverIsRun, nullptr);
    // Called through the pointer, DriverIsRun still logs to the fixture's file: the library reads
    // the same environment variables.
    EXPECT_EQ(driverIsRun(), 0);
    EXPECT_EQ(ReadCallLog(logPath()), (Lines{{"DriverIsRun"}}));
}

TEST_F(ProxySdkTest, without_a_state_file_the_state_lives_in_the_process) {
    // Both variables are removed, so the load must succeed without a state file and the state
    // stays in memory.
    const ScopedEnv noState(L"VELKARO_PROXYSDK_STATE", nullptr);
    const ScopedEnv noLog(L"VELKARO_PROXYSDK_LOG", nullptr);
    ASSERT_NE(LoadDrivers(), 0);
    EXPECT_NE(DriverIsRun(), 0);
    EXPECT_FALSE(FileExists(logPath()));
    EXPECT_FALSE(FileExists(statePath()));
}
