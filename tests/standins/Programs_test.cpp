// openvpn.exe and update.exe: their command lines logged, how long they live and how they end.

#include "StandinTestSupport.h"
#include "tests/foundation/TestSupport.h"

#include "standins/common/CallLog.h"

#include "foundation/StringUtil.h"

#include <shellapi.h>

#include <gtest/gtest.h>

namespace {

constexpr wchar_t kOpenVpnExitEvent[] = L"__openvpngui__Quilla2_exit_event__";

// Each test gets a scratch folder of its own for program copies and call logs.
class ProgramsTest : public ::testing::Test {
protected:
    std::wstring LogPath() const { return scratch_.File(L"program.log"); }

    ScratchFolder scratch_;
};

} // namespace

TEST_F(ProgramsTest, openvpn_logs_its_arguments_and_ends_on_the_controllers_exit_event) {
    const ScopedEnv log(L"VELKARO_OPENVPN_LOG", LogPath().c_str());
    const ScopedEnv noScript(L"VELKARO_OPENVPN_FAIL", nullptr);
    // Made first, as the client's controller makes it at start-up: manual reset, not signalled.
    const UniqueKernelHandle exitEvent(CreateEventW(nullptr, TRUE, FALSE, kOpenVpnExitEvent));
    ASSERT_TRUE(exitEvent);
    const std::wstring program = CopyStandin(L"openvpn.exe", scratch_.path(), L"openvpn_under_test.exe");
    const std::wstring commandLine = L"\"" + program + L"\" --config game.ovpn --verb 3";
    ChildProcess openvpn;
    ASSERT_TRUE(openvpn.Start(program, commandLine));

    const CallLogLines lines = WaitForLogLine(LogPath(), "Start");
    // The Start line holds the whole command line, then the arguments after the program's name.
    EXPECT_EQ(FindLogLine(lines, "Start"),
              (std::vector<std::string>{"Start", WideToUtf8(commandLine), "--config game.ovpn --verb 3"}));
    DWORD exitCode = 0;
    // A 300 ms wait that times out shows the program is still running.
    EXPECT_FALSE(openvpn.WaitForExit(300, exitCode)) << "it runs until told to end";

    SetEvent(exitEvent.get());
    const bool ended = openvpn.WaitForExit(10000, exitCode);
    // Reset at once, so the named event is not left signalled for later starts while this handle
    // keeps it alive.
    ResetEvent(exitEvent.get());
    ASSERT_TRUE(ended);
    EXPECT_EQ(exitCode, 0u);
    // Its last logged line is ExitEvent, with exit code 0.
    EXPECT_EQ(ReadCallLog(LogPath()).back(), std::vector<std::string>{"ExitEvent"});
}

TEST_F(ProgramsTest, update_logs_the_offer_it_is_opened_with_and_keeps_running) {
    const ScopedEnv log(L"VELKARO_UPDATE_LOG", LogPath().c_str());
    const ScopedEnv noScript(L"VELKARO_UPDATE_FAIL", nullptr);
    const std::wstring program = CopyStandin(L"update.exe", scratch_.path(), L"update_under_test.exe");
    // The client opens the updater with the version check's JSON as its parameters.
    const std::wstring offer = L"{\"version\":\"V1.1.0\",\"url\":\"https://api1.velkaro.example/\u66f4\u65b0.zip\"}";
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The process handle is kept and then handed to ChildProcess.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = offer.c_str();
    info.lpDirectory = L"";
    info.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExW(&info));
    ASSERT_NE(info.hProcess, nullptr);
    ChildProcess update;
    update.Adopt(info.hProcess);

    const std::vector<std::string> start = FindLogLine(WaitForLogLine(LogPath(), "Start"), "Start");
    ASSERT_EQ(start.size(), 3u);
    EXPECT_NE(start[1].find("update_under_test.exe"), std::string::npos) << start[1];
    // The parameters are logged as UTF-8 exactly as passed, non-ASCII characters included.
    EXPECT_EQ(start[2], WideToUtf8(offer));
    DWORD exitCode = 0;
    EXPECT_FALSE(update.WaitForExit(300, exitCode)) << "it runs until it is ended";
}

// The fail variable's script chooses the ending: exit=N exits with N, crash_after_ms ends in an
// access violation, a bare exit gives 1 and later gives 2.
TEST_F(ProgramsTest, programs_end_as_their_script_says) {
    struct Row {
        const wchar_t* standin;
        const wchar_t* logVariable;
        const wchar_t* failVariable;
        const wchar_t* script;
        DWORD exitCode;
    } rows[] = {
        {L"openvpn.exe", L"VELKARO_OPENVPN_LOG", L"VELKARO_OPENVPN_FAIL", L"exit=3", 3},
        {L"openvpn.exe", L"VELKARO_OPENVPN_LOG", L"VELKARO_OPENVPN_FAIL", L"crash_after_ms=200", 0xC0000005u},
        {L"update.exe", L"VELKARO_UPDATE_LOG", L"VELKARO_UPDATE_FAIL", L"exit=0", 0},
        {L"update.exe", L"VELKARO_UPDATE_LOG", L"VELKARO_UPDATE_FAIL", L"exit", 1},
        {L"update.exe", L"VELKARO_UPDATE_LOG", L"VELKARO_UPDATE_FAIL", L"later", 2},
    };
    int index = 0;
    for (const Row& row : rows) {
        // A log per row keeps lines from earlier rows out.
        const std::wstring log = scratch_.File(L"row" + std::to_wstring(++index) + L".log");
        const ScopedEnv logVariable(row.logVariable, log.c_str());
        const ScopedEnv script(row.failVariable, row.script);
        const std::wstring program =
            CopyStandin(row.standin, scratch_.path(), L"row" + std::to_wstring(index) + L"_under_test.exe");
        ChildProcess child;
        // Only the quoted program path is passed.
        ASSERT_TRUE(child.Start(program, L"\"" + program + L"\"")) << "row " << index;
        DWORD exitCode = 0;
        ASSERT_TRUE(child.WaitForExit(10000, exitCode)) << "row " << index;
        EXPECT_EQ(exitCode, row.exitCode) << "row " << index;
        const CallLogLines lines = ReadCallLog(log);
        // At least the Start line and the Exit line.
        ASSERT_GE(lines.size(), 2u) << "row " << index;
        EXPECT_EQ(lines.front()[0], "Start") << "row " << index;
        // Even a crash logs Exit with its code in decimal, so 0xC0000005 appears as 3221225477.
        EXPECT_EQ(lines.back(), (std::vector<std::string>{"Exit", std::to_string(row.exitCode)})) << "row " << index;
    }
}
