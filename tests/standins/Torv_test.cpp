// Torv.exe started as the client starts it: its command line decoded and logged, TCP relayed from its local port to
// a local echo server standing for the line's entrance, the relayed bytes counted in the driver library's traffic,
// process.ini written as scripted, and its scripted ends.

#include "StandinTestSupport.h"
#include "tests/foundation/TestSupport.h"

#include "standins/common/CallLog.h"
#include "standins/common/Socket.h"
#include "standins/proxysdk/proxysdk.h"

#include "foundation/StringUtil.h"
#include "foundation/Xxtea.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// A line's entrance: answers every connection with what it receives until the client stops sending.
class EchoServer {
public:
    EchoServer() {
        listener_.reset(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (!listener_ || bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_.get(), 4) != 0 ||
            getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~EchoServer() {
        listener_.reset();
        if (thread_.joinable())
            thread_.join();
    }

    int port() const { return port_; }

private:
    void Serve() {
        for (;;) {
            UniqueSocket client(accept(listener_.get(), nullptr, nullptr));
            if (!client)
                return;
            char buffer[4096];
            int received = 0;
            while ((received = recv(client.get(), buffer, sizeof buffer, 0)) > 0) {
                if (!SendAll(client.get(), buffer, static_cast<size_t>(received)))
                    break;
            }
        }
    }

    WinsockSession winsock_;
    UniqueSocket listener_;
    int port_ = 0;
    std::thread thread_;
};

// Connects to 127.0.0.1:port, sends message, ends its sending and reads until the other side ends.
bool Exchange(int port, const std::string& message, std::string& answer) {
    const WinsockSession winsock;
    UniqueSocket client(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    if (!client || connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !SendAll(client.get(), message.data(), message.size()) || shutdown(client.get(), SD_SEND) != 0)
        return false;
    answer.clear();
    char buffer[4096];
    int received = 0;
    while ((received = recv(client.get(), buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<size_t>(received));
    return received == 0;
}

std::wstring EngineCommandLine(const std::string& entranceIp, int entrancePort, int mainPort,
                               const std::string& aclPath = "", const char* debugFlag = "0") {
    const std::string plain = entranceIp + "|" + std::to_string(entrancePort) + "|RvmTbqWsx482#&!|" +
                              std::to_string(mainPort) + "|" + std::to_string(GetCurrentProcessId()) + "|" + aclPath +
                              "|86400|" + debugFlag;
    return Utf8ToWide(XxteaEncryptToBase64(plain, "5172"));
}

class TorvTest : public ::testing::Test {
protected:
    TorvTest()
        : torvLog_(L"VELKARO_TORV_LOG", torvLogPath().c_str()),
          state_(L"VELKARO_PROXYSDK_STATE", scratch_.File(L"proxysdk.state").c_str()),
          sdkLog_(L"VELKARO_PROXYSDK_LOG", nullptr), fail_(L"VELKARO_TORV_FAIL", nullptr),
          processIni_(L"VELKARO_TORV_PROCESS_INI", nullptr),
          torv_(CopyStandin(L"Torv.exe", scratch_.path(), L"torv_under_test.exe")) {}

    std::wstring torvLogPath() const { return scratch_.File(L"torv.log"); }

    ScratchFolder scratch_;
    ScopedEnv torvLog_;
    ScopedEnv state_;
    ScopedEnv sdkLog_;
    ScopedEnv fail_;
    ScopedEnv processIni_;
    std::wstring torv_;
    ChildProcess engine_;
};

ULONGLONG Ticks(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// When the process with this id was created; zero when there is no such process.
ULONGLONG CreationTimeOf(DWORD id) {
    const UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!process || !GetProcessTimes(process.get(), &created, &exited, &kernel, &user))
        return 0;
    return Ticks(created);
}

// The ids of the processes that the process with this id, created at parentCreated, started. A process keeps its
// parent's id after the parent has ended, and a new process may then get that id: Wine's services.exe, started by a
// process of the prefix's start-up long gone, would pass for a child of any process given that id. Only processes
// created after the parent count (one whose time cannot be read still counts).
std::vector<DWORD> ChildrenOf(DWORD parent, ULONGLONG parentCreated) {
    std::vector<DWORD> children;
    const UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID != parent)
            continue;
        const ULONGLONG created = CreationTimeOf(entry.th32ProcessID);
        if (created == 0 || created >= parentCreated)
            children.push_back(entry.th32ProcessID);
    }
    return children;
}

} // namespace

// A console program given a hidden console starts the console's host as its own child while it starts; the tests
// end such programs right after they start, which can leave that host behind for good (see ChildProcess::Start).
TEST_F(TorvTest, started_by_the_tests_it_gets_no_console_host) {
    ASSERT_TRUE(engine_.Start(torv_, EngineCommandLine("127.0.0.1", 9, FreeLoopbackPort())));
    // Logged from its main: any console it gets is set up by then.
    ASSERT_FALSE(FindLogLine(WaitForLogLine(torvLogPath(), "Listen"), "Listen").empty());
    EXPECT_EQ(ChildrenOf(engine_.Id(), CreationTimeOf(engine_.Id())), std::vector<DWORD>{});
}

// A process older than its parent's id: the parent has ended and the id may name a newer process. The system's own
// services are such processes.
TEST(ChildrenOfTest, a_process_that_outlived_its_parent_is_no_child_of_a_newer_process_with_that_id) {
    const UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    BOOL more = Process32FirstW(snapshot.get(), &entry);
    for (; more; more = Process32NextW(snapshot.get(), &entry)) {
        const ULONGLONG created = CreationTimeOf(entry.th32ProcessID);
        const ULONGLONG parentCreated = CreationTimeOf(entry.th32ParentProcessID);
        if (entry.th32ParentProcessID != 0 && created != 0 && (parentCreated == 0 || parentCreated > created))
            break;
    }
    ASSERT_TRUE(more) << "no process outlived its parent";
    SCOPED_TRACE(testing::PrintToString(std::wstring(entry.szExeFile)));
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::vector<DWORD> children = ChildrenOf(entry.th32ParentProcessID, Ticks(now));
    EXPECT_EQ(std::count(children.begin(), children.end(), entry.th32ProcessID), 0)
        << "process " << entry.th32ProcessID << " counted as started by a process newer than itself with id "
        << entry.th32ParentProcessID;
}

TEST_F(TorvTest, decodes_its_command_line_and_relays_to_the_entrance_counting_the_bytes) {
    WriteFileBytes(scratch_.File(L"proxy.sys"), "driver");
    WriteFileBytes(scratch_.File(L"process.sys"), "driver");
    ASSERT_NE(LoadDriverPair(WideToAnsi(scratch_.File(L"proxy.sys")), WideToAnsi(scratch_.File(L"process.sys"))), 0);
    const EchoServer entrance;
    ASSERT_NE(entrance.port(), 0);
    const int mainPort = FreeLoopbackPort();
    const std::string acl = "C:\\Temp\\\xE8\xA7\x84\xE5\x88\x99.acl";
    const std::wstring commandLine = EngineCommandLine("127.0.0.1", entrance.port(), mainPort, acl, "v");
    ASSERT_TRUE(engine_.Start(torv_, commandLine));

    const CallLogLines started = WaitForLogLine(torvLogPath(), "Listen");
    ASSERT_EQ(FindLogLine(started, "Listen"),
              (std::vector<std::string>{"Listen", "127.0.0.1", std::to_string(mainPort)}));
    EXPECT_EQ(FindLogLine(started, "CommandLine"), (std::vector<std::string>{"CommandLine", WideToUtf8(commandLine)}));
    const std::vector<std::string> fields = {"Start",
                                             "127.0.0.1",
                                             std::to_string(entrance.port()),
                                             "RvmTbqWsx482#&!",
                                             std::to_string(mainPort),
                                             std::to_string(GetCurrentProcessId()),
                                             acl,
                                             "86400",
                                             "v"};
    EXPECT_EQ(FindLogLine(started, "Start"), fields);
    EXPECT_FALSE(FileExists(scratch_.File(L"process.ini"))) << "written only when scripted";

    const std::string message = "ping-0123456789";
    std::string answer;
    ASSERT_TRUE(Exchange(mainPort, message, answer));
    EXPECT_EQ(answer, message);
    int64_t sent = 0;
    int64_t received = 0;
    ASSERT_NE(GetFlowData(&sent, &received), 0);
    EXPECT_EQ(sent, 15);
    EXPECT_EQ(received, 15);

    const CallLogLines relayed = WaitForLogLine(torvLogPath(), "Closed");
    EXPECT_EQ(FindLogLine(relayed, "Connect"),
              (std::vector<std::string>{"Connect", "1", "127.0.0.1", std::to_string(entrance.port())}));
    EXPECT_EQ(FindLogLine(relayed, "Closed"), (std::vector<std::string>{"Closed", "1", "15", "15"}));
    EXPECT_TRUE(engine_.IsRunning()) << "the engine stays until it is ended";

    // A second connection is carried as well, and its bytes add up.
    ASSERT_TRUE(Exchange(mainPort, "again", answer));
    EXPECT_EQ(answer, "again");
    ASSERT_NE(GetFlowData(&sent, &received), 0);
    EXPECT_EQ(sent, 20);
    EXPECT_EQ(received, 20);
}

TEST_F(TorvTest, writes_process_ini_beside_itself_as_scripted) {
    const std::string list = "game.exe|\xE6\xB8\xB8\xE6\x88\x8F.exe||launcher.exe";
    const ScopedEnv processIni(L"VELKARO_TORV_PROCESS_INI", Utf8ToWide(list).c_str());
    ASSERT_TRUE(engine_.Start(torv_, EngineCommandLine("127.0.0.1", 9, FreeLoopbackPort())));
    const CallLogLines lines = WaitForLogLine(torvLogPath(), "ProcessIni");
    EXPECT_EQ(FindLogLine(lines, "ProcessIni"),
              (std::vector<std::string>{"ProcessIni", WideToUtf8(scratch_.File(L"process.ini")), list}));
    const std::string ini = ReadFileBytes(scratch_.File(L"process.ini"));
    const size_t equals = ini.find('=');
    ASSERT_NE(equals, std::string::npos) << ini;
    EXPECT_EQ(XxteaDecryptFromBase64(ini.substr(equals + 1), "PLtnvx531762%"), list);
}

TEST_F(TorvTest, carries_nothing_to_an_entrance_off_this_machine) {
    const int mainPort = FreeLoopbackPort();
    ASSERT_TRUE(engine_.Start(torv_, EngineCommandLine("192.0.2.1", 8443, mainPort)));
    ASSERT_FALSE(FindLogLine(WaitForLogLine(torvLogPath(), "Listen"), "Listen").empty());
    // The engine drops the connection (a reset, as the bytes sent are never read): nothing comes back.
    std::string answer;
    (void)Exchange(mainPort, "hello", answer);
    EXPECT_EQ(answer, "");
    EXPECT_EQ(FindLogLine(WaitForLogLine(torvLogPath(), "Refused"), "Refused"),
              (std::vector<std::string>{"Refused", "1", "192.0.2.1", "8443"}));
    EXPECT_TRUE(engine_.IsRunning());
}

TEST_F(TorvTest, ends_by_itself_as_scripted_or_on_a_bad_start) {
    const WinsockSession winsock;
    UniqueSocket occupant(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    ASSERT_EQ(bind(occupant.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(occupant.get(), 1), 0);
    ASSERT_EQ(getsockname(occupant.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int busyPort = ntohs(address.sin_port);

    const std::wstring good = EngineCommandLine("127.0.0.1", 9, FreeLoopbackPort());
    struct Row {
        const wchar_t* script;
        std::wstring commandLine;
        DWORD exitCode;
        std::vector<std::string> lastLine;
        DWORD minimumLifeMs;
    } rows[] = {
        {L"exit", good, 1, {"Exit", "1"}, 0},
        {L"exit=7", good, 7, {"Exit", "7"}, 0},
        {L"crash_after_ms=400", good, 0xC0000005u, {"Exit", "3221225477"}, 350},
        {L"boom", good, 2, {"Exit", "2"}, 0},
        {nullptr, L"bm90IGFuIGVuZ2luZSBsaW5l", 2, {"BadCommandLine", "the command line does not decrypt"}, 0},
        {nullptr,
         EngineCommandLine("127.0.0.1", 9, busyPort),
         4,
         {"ListenFailed", std::to_string(busyPort), "10048"},
         0},
    };
    int index = 0;
    for (const Row& row : rows) {
        const std::wstring log = scratch_.File(L"torv" + std::to_wstring(++index) + L".log");
        const ScopedEnv logVariable(L"VELKARO_TORV_LOG", log.c_str());
        const ScopedEnv script(L"VELKARO_TORV_FAIL", row.script);
        ChildProcess engine;
        const ULONGLONG started = GetTickCount64();
        ASSERT_TRUE(engine.Start(torv_, row.commandLine)) << "row " << index;
        DWORD exitCode = 0;
        ASSERT_TRUE(engine.WaitForExit(10000, exitCode)) << "row " << index;
        EXPECT_GE(GetTickCount64() - started, row.minimumLifeMs) << "row " << index;
        EXPECT_EQ(exitCode, row.exitCode) << "row " << index;
        const CallLogLines lines = ReadCallLog(log);
        ASSERT_FALSE(lines.empty()) << "row " << index;
        EXPECT_EQ(lines.back(), row.lastLine) << "row " << index;
    }
}
