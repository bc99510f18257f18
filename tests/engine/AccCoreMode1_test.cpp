// Mode 1: the drivers through the driver library stand-in, the engine ports, the engine program Torv relaying to
// a local echo server that stands for the line's entrance, and the reports on the local service.
#include "tests/engine/EngineTestSupport.h"

#include "engine/EngineCommandLine.h"
#include "engine/LocalConfig.h"
#include "foundation/StringUtil.h"
#include "foundation/SystemHelper.h"
#include "standins/common/CallLog.h"
#include "tests/service/DevService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The names of the driver library's calls, in order.
std::vector<std::string> CallNames(const CallLogLines& lines) {
    std::vector<std::string> names;
    for (const auto& line : lines)
        names.push_back(line.empty() ? "" : line[0]);
    return names;
}

// The first bytes of a staged driver file name the file it came from ("Velkaro stand-in driver sys2/proxy64.sys").
std::string DriverOrigin(const std::wstring& path) {
    const std::string bytes = ReadFileBytes(path);
    const std::string prefix = "Velkaro stand-in driver ";
    if (bytes.compare(0, prefix.size(), prefix) != 0)
        return "<" + bytes.substr(0, 40) + ">";
    const size_t end = bytes.find_first_of("\r\n", prefix.size());
    return bytes.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
}

std::string Utf8(const std::wstring& text) {
    return WideToUtf8(text);
}

// Programs that stand for running games: copies of a program that only waits, under the games' names, ended with
// the test.
class GamePrograms {
public:
    GamePrograms(EngineBed& bed, std::vector<std::wstring> names) : names_(std::move(names)) {
        const std::wstring folder = bed.File(L"games");
        ::CreateDirectoryW(folder.c_str(), nullptr);
        for (const std::wstring& name : names_) {
            programs_.push_back(std::make_unique<ChildProcess>());
            EXPECT_TRUE(programs_.back()->StartWaiting(folder, name));
        }
    }

    const std::wstring& Name(size_t index) const { return names_[index]; }

    // What a snapshot in which a game is missing shows: the games and the test program it lists, with their ids,
    // and each game it misses with the state of that game's process.
    std::string Describe(const std::vector<ProcessEntry>& snapshot) const {
        std::string text = "found in the snapshot:";
        for (const ProcessEntry& process : snapshot)
            text += " " + Utf8(process.exeName) + "=" + std::to_string(process.id);
        text += " (this test program is " + std::to_string(::GetCurrentProcessId()) + ")";
        for (size_t index = 0; index < names_.size(); ++index) {
            const DWORD id = programs_[index]->Id();
            const bool listed = std::any_of(snapshot.begin(), snapshot.end(),
                                            [&](const ProcessEntry& process) { return process.id == id; });
            if (!listed)
                text += "; missing " + Utf8(names_[index]) + " (id " + std::to_string(id) + ", " +
                        programs_[index]->State() + ")";
        }
        return text;
    }

    // The games and the test program as one snapshot lists them, in its order.
    std::vector<ProcessEntry> InSnapshotOrder() const {
        std::vector<ProcessEntry> found;
        for (const ProcessEntry& process : ListProcesses()) {
            if (process.id == ::GetCurrentProcessId() ||
                std::find(names_.begin(), names_.end(), process.exeName) != names_.end())
                found.push_back(process);
        }
        return found;
    }

private:
    std::vector<std::wstring> names_;
    std::vector<std::unique_ptr<ChildProcess>> programs_;
};

} // namespace

TEST(AccCoreMode1, drivers_come_from_the_folder_and_pair_of_each_windows_version_and_bitness) {
    struct Case {
        int major;
        int minor;
        bool is64;
        const char* folder;      // the resource folder the files come from
        const char* versionFile; // the sixth file, only in that folder
    };
    const Case cases[] = {
        {5, 1, false, "sys", "proxy64_old.sys"},
        {6, 1, true, "sys", "proxy64_old.sys"},
        {6, 2, false, "sys2", "proxy64_win8.sys"},
        {10, 0, true, "sys2", "proxy64_win8.sys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + (c.is64 ? " 64-bit" : " 32-bit"));
        EngineBed bed;
        bed.os.majorVersion = c.major;
        bed.os.minorVersion = c.minor;
        bed.os.is64 = c.is64;
        // The driver library loads only the pair of the Windows it really runs on, as a real one does: the pair of
        // a bitness that the core is told but that is not the real one is handed over and refused.
        const bool loads = c.is64 == Is64BitWindows();
        EXPECT_EQ(bed.core().PrepareDriver(), loads);

        const std::wstring sys = bed.os.windowsDirectory + L"\\sys";
        const std::string null = "(null)";
        const std::vector<std::string> load =
            c.is64 ? std::vector<std::string>{"InitDriver", null, Utf8(sys + L"\\proxy64.sys"), null,
                                              Utf8(sys + L"\\process64.sys")}
                   : std::vector<std::string>{"InitDriver", Utf8(sys + L"\\proxy32.sys"), null,
                                              Utf8(sys + L"\\process32.sys"), null};
        const CallLogLines expected = {{"InitDriverFirst"}, load, {"DeleteRuleAll"}};
        EXPECT_EQ(bed.DriverCalls(), expected);
        const std::string from = c.folder;
        for (const wchar_t* name :
             {L"proxy32.sys", L"proxy64.sys", L"process32.sys", L"process64.sys", L"process64_new.sys"})
            EXPECT_EQ(DriverOrigin(sys + L"\\" + name), from + "/" + Utf8(name));
        EXPECT_EQ(DriverOrigin(sys + L"\\" + Utf8ToWide(c.versionFile)), from + "/" + c.versionFile);
        EXPECT_EQ(bed.DriverState().Get(StateKey::kDriver), loads ? "1" : "");
    }
}

TEST(AccCoreMode1, failed_loads_on_64_bit_windows_try_the_alternative_driver_files) {
    struct Case {
        const char* fail; // the driver library's failure script
        int major;
        bool is64;
        size_t loads;
        bool loaded;
        const char* proxy64;   // where the final proxy64.sys came from
        const char* process64; // and process64.sys
    };
    const Case cases[] = {
        {"InitDriver:1", 6, true, 2, true, "sys/proxy64_old.sys", "sys/process64.sys"},
        {"InitDriver:1", 10, true, 2, true, "sys2/proxy64_win8.sys", "sys2/process64.sys"},
        {"InitDriver:2", 6, true, 3, true, "sys/proxy64_old.sys", "sys/process64_new.sys"},
        {"InitDriver", 6, true, 3, false, "sys/proxy64_old.sys", "sys/process64_new.sys"},
        // 32-bit Windows has no alternative files.
        {"InitDriver:1", 6, false, 1, false, "sys/proxy64.sys", "sys/process64.sys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fail) + " on " + std::to_string(c.major) + (c.is64 ? " 64-bit" : " 32-bit"));
        EngineBed bed;
        bed.os.majorVersion = c.major;
        bed.os.is64 = c.is64;
        ::SetEnvironmentVariableW(L"VELKARO_PROXYSDK_FAIL", Utf8ToWide(c.fail).c_str());
        EXPECT_EQ(bed.core().PrepareDriver(), c.loaded);
        const CallLogLines loads = bed.DriverCalls("InitDriver");
        EXPECT_EQ(loads.size(), c.loads);
        for (const auto& load : loads)
            EXPECT_EQ(load, loads.front()) << "every retry names the same paths";
        const std::wstring sys = bed.os.windowsDirectory + L"\\sys";
        EXPECT_EQ(DriverOrigin(sys + L"\\proxy64.sys"), c.proxy64);
        EXPECT_EQ(DriverOrigin(sys + L"\\process64.sys"), c.process64);
        EXPECT_EQ(bed.LogText().find(L"[InitDriver]") != std::wstring::npos, c.loads > 1);
    }
}

// A driver that would not load once is not loaded again while the program runs: every later start fails with 110
// without touching the drivers.
TEST(AccCoreMode1, failed_driver_preparation_is_final_for_the_program_life) {
    EngineBed bed;
    ::SetEnvironmentVariableW(L"VELKARO_PROXYSDK_FAIL", L"InitDriver");
    EXPECT_FALSE(bed.core().PrepareDriver());
    ::SetEnvironmentVariableW(L"VELKARO_PROXYSDK_FAIL", nullptr);
    EXPECT_FALSE(bed.core().PrepareDriver());
    EXPECT_EQ(bed.DriverCalls("InitDriverFirst").size(), 1u);
    EXPECT_EQ(bed.DriverCalls("InitDriver").size(), 3u); // the first preparation's load and its two retries

    // A resource that cannot be unpacked (no Windows folder) is final too.
    EngineBed unpack;
    unpack.os.windowsDirectory.clear();
    EXPECT_FALSE(unpack.core().PrepareDriver());
    EXPECT_NE(unpack.LogText().find(L"从资源中获取核心文件失败"), std::wstring::npos);
    unpack.os.windowsDirectory = unpack.File(L"windows");
    EXPECT_FALSE(unpack.core().PrepareDriver());
    EXPECT_TRUE(unpack.DriverCalls("InitDriverFirst").empty());

    // Loaded drivers are loaded once.
    EngineBed loaded;
    EXPECT_TRUE(loaded.core().PrepareDriver());
    EXPECT_TRUE(loaded.core().PrepareDriver());
    EXPECT_EQ(loaded.DriverCalls("InitDriver").size(), 1u);
}

TEST(AccCoreMode1, engine_ports_are_the_first_free_pair_from_the_configured_index) {
    struct Case {
        const char* name;
        int index; // "proxy_port_index"; -1: absent
        std::set<int> busy;
        bool picked;
        int mainPort;
        int secondPort;
        const wchar_t* log;
    };
    const Case cases[] = {
        {"absent index starts at pair 1", -1, {}, true, 48080, 58080, nullptr},
        {"index 2", 2, {}, true, 47070, 57070, nullptr},
        {"index 3 wraps to 1", 3, {46060}, true, 48080, 58080, nullptr},
        {"index 7 counts as 1", 7, {48080}, true, 47070, 57070, nullptr},
        {"a busy second port skips the pair", 1, {58080}, true, 47070, 57070, nullptr},
        {"all main ports busy", 1, {48080, 47070, 46060}, false, 0, 0, L"引擎无可用主端口"},
        {"last pair's second port busy", 1, {48080, 47070, 56060}, false, 46060, 0, L"引擎无可用副端口"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineBed bed;
        if (c.index != -1) {
            ASSERT_TRUE(WriteLocalConfigInt(L"proxy_port_index", c.index));
        }
        bed.netstat.busyPorts = c.busy;
        int mainPort = -1;
        int secondPort = -1;
        EXPECT_EQ(bed.core().PickEnginePorts(&mainPort, &secondPort, true), c.picked);
        EXPECT_EQ(mainPort, c.mainPort);
        EXPECT_EQ(secondPort, c.secondPort);
        if (c.log != nullptr) {
            EXPECT_NE(bed.LogText().find(c.log), std::wstring::npos);
        }
        // Only an absent index is written; the pair that worked is not remembered.
        EXPECT_EQ(ReadConfigText(L"proxy_port_index"), c.index == -1 ? L"1" : std::to_wstring(c.index));
    }
}

TEST(AccCoreMode1, settings_choose_the_checks_the_engine_folder_and_the_acl_field) {
    struct Case {
        const char* name;
        std::function<void(EngineBed&)> setUp;
        bool engineInSubfolder; // "Torv\Torv.exe" rather than "Torv.exe"
        bool aclField;          // field 6 carries the ACL path
        const wchar_t* torvType;
        const wchar_t* aclCheck;
    };
    const auto stopTdx = [](EngineBed& bed) { bed.services.SetRunning("tdx", false); };
    // The ACL file the engine gets no longer matches its MD5: a start that checks it fails.
    const auto changeAcl = [](EngineBed& bed) {
        WriteFileBytes(bed.File(L"acl"), "changed");
        ServerConfig config;
        ASSERT_TRUE(bed.data->GetServerConfig(&config));
        config.aclPath = bed.File(L"acl");
        bed.data->SetServerConfig(config);
    };
    const Case cases[] = {
        {"tdx_check 2: the tdx service is not asked",
         [&](EngineBed& bed) {
             stopTdx(bed);
             ASSERT_TRUE(WriteLocalConfigInt(L"tdx_check", 2));
         },
         false, true, L"1", L"1"},
        {"below Windows 6.0: no tdx check and the engine from its subfolder",
         [&](EngineBed& bed) {
             stopTdx(bed);
             bed.os.majorVersion = 5;
         },
         true, true, L"0", L"1"},
        {"TorvType 0: the engine from its subfolder",
         [](EngineBed&) { ASSERT_TRUE(WriteLocalConfigInt(L"TorvType", 0)); }, true, true, L"0", L"1"},
        {"TorvType no number: the default, the engine beside the client",
         [](EngineBed&) {
             ASSERT_TRUE(::WritePrivateProfileStringW(L"config", L"TorvType", L"junk", LocalConfigPath().c_str()));
         },
         false, true, L"1", L"1"},
        {"acl_check 0: a changed ACL file is not checked and the key stays",
         [&](EngineBed& bed) {
             ASSERT_TRUE(WriteLocalConfigInt(L"acl_check", 0));
             changeAcl(bed);
         },
         false, true, L"1", L"0"},
        {"acl_check no number: read as 0, so no check, and the key stays",
         [&](EngineBed& bed) {
             ASSERT_TRUE(::WritePrivateProfileStringW(L"config", L"acl_check", L"no", LocalConfigPath().c_str()));
             changeAcl(bed);
         },
         false, true, L"1", L"no"},
        {"acl off: no ACL path for the engine; acl_check 5 is rewritten",
         [](EngineBed&) {
             ASSERT_TRUE(WriteLocalConfigInt(L"acl", 0));
             ASSERT_TRUE(WriteLocalConfigInt(L"acl_check", 5));
         },
         false, false, L"1", L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devservice::Reset();
        EngineBed bed;
        if (c.engineInSubfolder) {
            ASSERT_TRUE(::CreateDirectoryW(bed.File(L"Torv").c_str(), nullptr));
            CopyStandin(L"Torv.exe", bed.File(L"Torv"), L"Torv.exe");
        } else {
            CopyStandin(L"Torv.exe", bed.folder(), L"Torv.exe");
        }
        ScopedEnv torvLog(L"VELKARO_TORV_LOG", bed.File(L"torv.log").c_str());
        ScopedEnv processIni(L"VELKARO_TORV_PROCESS_INI", L"Lorvane.exe");
        bed.SignIn();
        c.setUp(bed);
        devservice::Post("/log/clear");

        int mode = 1;
        int line = 101;
        AccError error;
        ASSERT_EQ(bed.core().StartAcceleration(&mode, &line, nullptr, &error, nullptr, nullptr), L"")
            << WideToUtf8(error.message);
        ServerConfig config;
        ASSERT_TRUE(bed.data->GetServerConfig(&config));
        const std::vector<std::string> start = FindLogLine(WaitForLogLine(bed.File(L"torv.log"), "Start"), "Start");
        ASSERT_EQ(start.size(), 9u);
        EXPECT_EQ(start[6], c.aclField ? Utf8(config.aclPath) : "");
        EXPECT_EQ(ReadConfigText(L"TorvType"), c.torvType);
        EXPECT_EQ(ReadConfigText(L"acl_check"), c.aclCheck);
        // Wherever the engine sits, the process list it leaves reaches the service.
        EXPECT_EQ(WaitForServiceRequest("/Speed/Server/signMd5Log").size(), 1u);
        const int reason = STOP_REASON_USER;
        bed.core().StopAcceleration(&reason);
    }
}

TEST(AccCoreMode1, start_relays_through_the_engine_reports_and_stop_reports_the_end) {
    devservice::Reset();
    EchoServer entrance;
    SetLinePort(101, entrance.port());
    EngineBed bed(true);
    // Three games run: the test program itself and two programs of their own.
    GamePrograms games(bed, {L"Kestrune.exe", L"Ombrafell.exe"});
    ScopedEnv torvLog(L"VELKARO_TORV_LOG", bed.File(L"torv.log").c_str());
    ScopedEnv processIni(L"VELKARO_TORV_PROCESS_INI", L"Lorvane.exe|TqLauncher.exe");
    ScopedEnv flowStep(L"VELKARO_PROXYSDK_FLOW_STEP", L"1048576");
    bed.SignIn();
    ServerConfig config;
    ASSERT_TRUE(bed.data->GetServerConfig(&config));
    ASSERT_FALSE(config.aclPath.empty()) << "the service's ACL file was downloaded";
    // The games are handed over process by process, in the order of one snapshot: the list names the later of the
    // two games first, so that going name by name would give another order. The test program matches two names
    // and is handed over under each; the empty piece is a rule of its own.
    const std::vector<ProcessEntry> snapshot = games.InSnapshotOrder();
    ASSERT_EQ(snapshot.size(), 3u) << games.Describe(snapshot);
    const bool lastIsGame = snapshot[2].id != ::GetCurrentProcessId();
    const std::wstring later = lastIsGame ? snapshot[2].exeName : snapshot[1].exeName;
    const std::wstring earlier = later == games.Name(0) ? games.Name(1) : games.Name(0);
    config.processList = L"Lorvane.exe||" + later + L"|engine_tests.exe|ENGINE_TESTS.EXE|" + earlier;
    bed.data->SetServerConfig(config);
    WriteFileBytes(bed.File(L"dldomain.txt"), "example");
    devservice::Post("/log/clear");

    int mode = 1;
    int line = 101;
    const int serverTime = 0;
    AccError error;
    static int startedCalls = 0;
    startedCalls = 0;
    const std::wstring text = bed.core().StartAcceleration(
        &mode, &line, &serverTime, &error, [] { ++startedCalls; }, nullptr);
    ASSERT_EQ(text, L"") << WideToUtf8(error.message);
    EXPECT_EQ(error.code, -1);
    EXPECT_EQ(startedCalls, 1);
    EXPECT_TRUE(bed.data->IsAccelerating());
    EXPECT_EQ(bed.data->GetAccelMode(), 1);
    EXPECT_TRUE(bed.core().IsRunning());
    EXPECT_FALSE(FileExists(bed.File(L"dldomain.txt")));
    EXPECT_FALSE(FileExists(bed.File(L"process.ini"))) << "process.ini is consumed";
    EXPECT_EQ(ReadConfigText(L"TorvType"), L"1");
    EXPECT_EQ(ReadConfigText(L"acl_check"), L"1");

    // The engine got exactly the eight fields.
    const CallLogLines torv = WaitForLogLine(bed.File(L"torv.log"), "Listen");
    const std::vector<std::string> start = FindLogLine(torv, "Start");
    const std::vector<std::string> expectedStart = {"Start",
                                                    "127.0.0.1",
                                                    std::to_string(entrance.port()),
                                                    "RvmTbqWsx482#&!",
                                                    "48080",
                                                    std::to_string(::GetCurrentProcessId()),
                                                    Utf8(config.aclPath),
                                                    std::to_string(bed.data->GetRemainingTime()),
                                                    "0"};
    EXPECT_EQ(start, expectedStart);

    // A connection to the engine's local port reaches the entrance.
    EXPECT_EQ(EchoThrough(48080, "hello through the line"), "hello through the line");

    // The driver library saw the run in order.
    CallLogLines expectedTail = {
        {"SetLoadingFlow", "0"},
        {"ProcessMd5AndSign", config.processMd5, config.processSign},
        {"InsertProcessForPot", "Lorvane.exe", "48080"},
        {"InsertProcessForPot", "", "48080"},
        {"InsertProcessForPot", Utf8(later), "48080"},
        {"InsertProcessForPot", "engine_tests.exe", "48080"},
        {"InsertProcessForPot", "ENGINE_TESTS.EXE", "48080"},
        {"InsertProcessForPot", Utf8(earlier), "48080"},
    };
    for (const ProcessEntry& game : snapshot) {
        const std::string pid = std::to_string(game.id);
        if (game.id == ::GetCurrentProcessId()) {
            expectedTail.push_back({"AddPidFromProcess", pid, "engine_tests.exe"});
            expectedTail.push_back({"AddPidFromProcess", pid, "ENGINE_TESTS.EXE"});
        } else {
            expectedTail.push_back({"AddPidFromProcess", pid, Utf8(game.exeName)});
        }
    }
    CallLogLines calls = bed.DriverCalls();
    std::vector<std::string> names = CallNames(calls);
    const CallLogLines head(calls.begin(), calls.begin() + std::min<size_t>(4, calls.size()));
    EXPECT_EQ(CallNames(head),
              (std::vector<std::string>{"InitDriverFirst", "InitDriver", "DeleteRuleAll", "DriverIsRun"}));
    const auto flow = std::find(names.begin(), names.end(), "SetLoadingFlow");
    ASSERT_NE(flow, names.end());
    const size_t from = static_cast<size_t>(flow - names.begin());
    ASSERT_GE(calls.size(), from + expectedTail.size());
    EXPECT_EQ(CallLogLines(calls.begin() + from, calls.begin() + from + expectedTail.size()), expectedTail);

    // The start and the process list reached the service.
    const Json::Value successUp = WaitForServiceRequest("/Speed/Server/successUp");
    ASSERT_EQ(successUp.size(), 1u);
    EXPECT_EQ(devservice::FormValue(successUp[0], "line_id"), "101");
    const Json::Value processes = WaitForServiceRequest("/Speed/Server/signMd5Log");
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(devservice::FormValue(processes[0], "process_list"), "TG9ydmFuZS5leGV8VHFMYXVuY2hlci5leGU=");

    // Stop: the engine and the rules go, and the end report carries the duration and the traffic.
    ::Sleep(1100);
    const time_t started = static_cast<time_t>(bed.data->GetAccelStartTime());
    const int reason = STOP_REASON_USER;
    bed.core().StopAcceleration(&reason);
    const long long elapsed = static_cast<long long>(std::time(nullptr) - started);
    EXPECT_FALSE(bed.data->IsAccelerating());
    EXPECT_FALSE(bed.core().IsRunning());
    EXPECT_EQ(EngineCount(), 0u);
    EXPECT_FALSE(bed.DriverState().Has(StateKey::kRule));
    const Json::Value endUp = WaitForServiceRequest("/Speed/Server/endUp");
    ASSERT_EQ(endUp.size(), 1u);
    EXPECT_EQ(devservice::FormValue(endUp[0], "line_id"), "101");
    const long long speedTimes = std::stoll(devservice::FormValue(endUp[0], "speed_times"));
    EXPECT_GE(speedTimes, 1);
    EXPECT_LE(speedTimes, elapsed);
    // Each reading of the counters adds 1 MB to both, so the end report carries at least 2048 KB.
    EXPECT_GE(std::stoll(devservice::FormValue(endUp[0], "netflow")), 2048);
    EXPECT_NE(bed.LogText().find(L"模式1监控线程已退出"), std::wstring::npos);
}

TEST(AccCoreMode1, engine_that_dies_ends_the_acceleration_with_reason_109) {
    devservice::Reset();
    EchoServer entrance;
    SetLinePort(101, entrance.port());
    EngineBed bed(true);
    FakeMainWindow window;
    bed.SignIn();
    int mode = 1;
    int line = 101;
    AccError error;
    ASSERT_EQ(bed.core().StartAcceleration(&mode, &line, nullptr, &error, nullptr, nullptr), L"");

    CSystemHelper helper;
    ASSERT_TRUE(helper.KillProcessesByName(L"Torv.exe", true));
    const std::vector<QueuedCall> calls = window.WaitFor("StopAcceleration");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "StopAcceleration");
    EXPECT_EQ(calls[0].a, 0u);
    EXPECT_EQ(calls[0].b, 109u);
    EXPECT_NE(bed.LogText().find(L"加速器组件意外终止"), std::wstring::npos);
    EXPECT_EQ(bed.DriverCalls().back(), std::vector<std::string>{"DeleteRuleAll"});

    // The window answers with the stop; the watcher is gone and nothing else is queued.
    const int reason = STOP_REASON_ENGINE_EXIT;
    bed.core().StopAcceleration(&reason);
    EXPECT_FALSE(bed.data->IsAccelerating());
    EXPECT_EQ(bed.core().GetThreadCount() <= 1, true) << "at most the end report is still running";
    EXPECT_EQ(WaitForServiceRequest("/Speed/Server/endUp").size(), 1u);
}

TEST(AccCoreMode1, failed_steps_report_their_code_and_text_and_leave_nothing_running) {
    struct Case {
        const char* name;
        std::function<void(EngineBed&)> setUp;
        int code;
        const wchar_t* userText;
        const wchar_t* englishStart;
    };
    const auto setConfig = [](EngineBed& bed, const std::function<void(ServerConfig&)>& change) {
        ServerConfig config;
        ASSERT_TRUE(bed.data->GetServerConfig(&config));
        change(config);
        bed.data->SetServerConfig(config);
    };
    const Case cases[] = {
        {"tdx not running", [](EngineBed& bed) { bed.services.SetRunning("tdx", false); }, 101,
         L"系统Tdx驱动缺失，请先使用其他加速模式", L"Tdx driver missing: 101"},
        {"drivers do not load", [](EngineBed&) { ::SetEnvironmentVariableW(L"VELKARO_PROXYSDK_FAIL", L"InitDriver"); },
         110, L"引擎初始化失败", L"Engine initialization failed: 110"},
        {"drivers not running", [](EngineBed&) { ::SetEnvironmentVariableW(L"VELKARO_PROXYSDK_FAIL", L"DriverIsRun"); },
         102, L"引擎启动失败", L"Engine start failure: 102"},
        {"no free port",
         [](EngineBed& bed) {
             bed.netstat.busyPorts = {48080, 47070, 46060};
         },
         103, L"引擎可用端口被全部占用,请重启电脑", L"Engine port is occupied: 103,userid=[1001]"},
        {"ACL file missing",
         [&](EngineBed& bed) { setConfig(bed, [&](ServerConfig& c) { c.aclPath = bed.File(L"no-acl"); }); }, 107,
         L"模式1核心信息获取失败,请尝试使用其他模式加速或者重启软件",
         L"Core info get failed: 107,userid=[1001],fileUrl=["},
        {"ACL file changed",
         [&](EngineBed& bed) {
             WriteFileBytes(bed.File(L"acl"), "changed");
             setConfig(bed, [&](ServerConfig& c) { c.aclPath = bed.File(L"acl"); });
         },
         111, L"模式1核心信息校验失败,请尝试使用其他模式加速或者重启软件",
         L"Core info check failed: 111,userid=[1001]"},
        {"line port 1", [](EngineBed&) { SetLinePort(101, 1); }, 108, L"模式1端口号错误,请尝试使用其他模式加速",
         L"Port error: 108"},
        {"no engine program",
         [](EngineBed& bed) {
             ::DeleteFileW(bed.File(L"Torv.exe").c_str());
             bed.timing.engineSettleMs = 5000;
         },
         109, L"组件启动失败,请尝试其他模式", L"Component startup failed: 109,userid=[1001]"},
        {"engine ends at once", [](EngineBed&) { ::SetEnvironmentVariableW(L"VELKARO_TORV_FAIL", L"exit"); }, 109,
         L"组件启动失败,请尝试其他模式", L"Component startup failed: 109,userid=[1001]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devservice::Reset();
        EngineBed bed(true);
        ScopedEnv torvFail(L"VELKARO_TORV_FAIL", nullptr);
        bed.SignIn();
        c.setUp(bed);
        WriteFileBytes(bed.File(L"dldomain.txt"), "example");
        int mode = 1;
        int line = 101;
        AccError error;
        static int startedCalls = 0;
        startedCalls = 0;
        const ULONGLONG before = ::GetTickCount64();
        EXPECT_EQ(bed.core().StartAcceleration(
                      &mode, &line, nullptr, &error, [] { ++startedCalls; }, nullptr),
                  c.userText);
        const ULONGLONG took = ::GetTickCount64() - before;
        EXPECT_EQ(error.type, AccError::kTypeStartFailed);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(std::wstring(error.message).rfind(c.englishStart, 0), 0u) << WideToUtf8(error.message);
        EXPECT_EQ(startedCalls, 0);
        EXPECT_FALSE(bed.data->IsAccelerating());
        EXPECT_FALSE(bed.core().IsRunning());
        EXPECT_FALSE(FileExists(bed.File(L"dldomain.txt"))) << "deleted after every start that reached the mode";
        // Nothing of the attempt stays behind: no engine, no watcher.
        EXPECT_EQ(EngineCount(), 0u);
        EXPECT_EQ(bed.core().GetThreadCount(), 0u);
        if (std::string(c.name) == "no engine program") {
            EXPECT_LT(took, 5000u) << "a start that cannot create the engine fails at once";
        }
    }
}

// Engines are counted without regard to case, but ended by their exact name: the other one is not the client's.
TEST(AccCoreMode1, a_second_engine_fails_the_start_and_ours_is_ended) {
    devservice::Reset();
    EngineBed bed(true);
    bed.SignIn();
    // Another engine program, its name in other letter case, already runs.
    ::CreateDirectoryW(bed.File(L"other").c_str(), nullptr);
    ChildProcess other;
    ASSERT_TRUE(other.StartWaiting(bed.File(L"other"), L"TORV.EXE"));

    int mode = 1;
    int line = 101;
    AccError error;
    EXPECT_EQ(bed.core().StartAcceleration(&mode, &line, nullptr, &error, nullptr, nullptr),
              L"组件启动失败,请尝试其他模式");
    EXPECT_EQ(error.code, 109);
    EXPECT_NE(bed.LogText().find(L"组件启动数应该为1,实际数量为2"), std::wstring::npos);
    std::deque<DWORD> ours;
    ListProcessIdsByName(L"Torv.exe", ours, true);
    EXPECT_TRUE(ours.empty());
    EXPECT_TRUE(other.IsRunning());
}
