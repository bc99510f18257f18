/*
 * Exercises CDataManager, the shared state object. DataManagerSettings lets a test hand in its own
 * configuration file path and a TrafficCounters, here FakeTrafficCounters, in place of the real
 * readings. The lock test uses the allocation park to stop a worker at an allocation inside a call
 * that holds a lock, and kills it there. It then runs a call needing the same lock on a thread of
 * its own, so a lock left held fails a 10-second wait instead of hanging the run. The other tests
 * check default values, header text, the fingerprint and the traffic arithmetic.
 */
#include "service/DataManager.h"
#include "service/DeviceIdentity.h"
#include "service/TrafficCounters.h"
#include "tests/service/TestDoubles.h"

#include "foundation/Md5.h"
#include "foundation/UniqueHandle.h"
#include "tests/foundation/AllocationPark.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <process.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Returns whatever the test set and counts GetFlowData calls, so a test can prove the flow reading
// was never asked for.
class FakeTrafficCounters final : public TrafficCounters {
public:
    int GetFlowData(int64_t* first, int64_t* second) override {
        ++flowCalls;
        *first = flowFirst;
        *second = flowSecond;
        // The manager treats a result of 0 as a failed reading and reports zeros.
        return flowResult;
    }
    bool ReadInterfaceTable(std::vector<InterfaceTraffic>* out) override {
        *out = rows;
        return tableReadable;
    }

    int flowCalls = 0;
    int flowResult = 1;
    int64_t flowFirst = 0;
    int64_t flowSecond = 0;
    bool tableReadable = true;
    std::vector<InterfaceTraffic> rows;
};

// The process id in the name keeps two test processes running at once from sharing a file.
std::wstring TempFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"velkaro-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

// A worker that stops for good inside a setter, while it holds the lock that setter takes.
struct ParkedWriter {
    // The call to make; it must allocate while holding its lock.
    std::function<void()> write;
    // Event the test waits on to know the worker has stopped.
    HANDLE parked;
};

// Arms the park before the call, so the worker stops at the call's next allocation, which for
// these calls happens under the lock.
unsigned __stdcall WriteUntilParked(void* param) {
    auto* writer = static_cast<ParkedWriter*>(param);
    ParkAtNextAllocation(writer->parked);
    writer->write();
    return 0;
}

unsigned __stdcall RunCall(void* param) {
    (*static_cast<std::function<void()>*>(param))();
    return 0;
}

} // namespace

// Windows end their workers with TerminateThread; one killed inside the state object must not hang the client.
TEST(DataManager, a_worker_killed_while_it_holds_a_lock_does_not_lock_out_the_others) {
    CDataManager data;
    // Three entries make GetLineList's copy allocate, so that call parks while it holds the line
    // lock.
    data.SetLineList(std::deque<LineItem>(3));
    const std::wstring longNotice(300, L'n'); // made here: only the copy into the state allocates under the lock
    struct Row {
        const char* what;
        std::function<void()> killedCall; // allocates under the lock it takes
        std::function<void()> laterCall;  // takes the same lock
    };
    const Row rows[] = {
        {"state lock", [&] { data.SetNotice(longNotice); }, [&] { data.SetNotice(L"after"); }},
        {"line lock", [&] { (void)data.GetLineList(); }, [&] { data.SetLineList(std::deque<LineItem>()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        UniqueKernelHandle parked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ParkedWriter writer{row.killedCall, parked.get()};
        UniqueKernelHandle worker(
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WriteUntilParked, &writer, 0, nullptr)));
        ASSERT_EQ(WaitForSingleObject(parked.get(), 10000), WAIT_OBJECT_0);
        StopParking();
        TerminateThread(worker.get(), 0); // as CWindowMultiThreadManager::TerminateAll does
        // The worker handle is signaled only once the thread is gone, so the later call starts
        // after the kill.
        ASSERT_EQ(WaitForSingleObject(worker.get(), 10000), WAIT_OBJECT_0);

        // On a thread of its own, so that a hang fails the test instead of stalling it.
        std::function<void()> later = row.laterCall;
        UniqueKernelHandle caller(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunCall, &later, 0, nullptr)));
        // A later call still blocked after 10 seconds means the killed worker's lock was never
        // released.
        ASSERT_EQ(WaitForSingleObject(caller.get(), 10000), WAIT_OBJECT_0) << "the lock of the killed worker";
    }
    // The later calls took effect, so each row's lock was usable after the kill.
    EXPECT_EQ(data.GetNotice(), L"after");
    EXPECT_TRUE(data.GetLineList().empty());
}

TEST(DataManager, fresh_state_and_plain_accessors) {
    CDataManager data;
    EXPECT_EQ(data.GetOuterIp(), "0");
    EXPECT_EQ(data.GetInnerIp(), "");
    EXPECT_EQ(data.GetApiBaseUrl(), "");
    EXPECT_EQ(data.GetApiHostIndex(), 1);
    EXPECT_EQ(data.GetPingInterval(), 300);
    EXPECT_EQ(data.GetStopReason(), 200);
    EXPECT_EQ(data.GetUserIdText(), L"0");
    EXPECT_EQ(data.GetUserIdUtf8(), "0");
    EXPECT_EQ(data.GetDeviceFingerprint(), "0");
    EXPECT_TRUE(data.GetLineList().empty());
    ServerConfig config;
    ASSERT_TRUE(data.GetServerConfig(&config));
    EXPECT_EQ(config.serverId, -1); // before the first configuration the record is handed out with id -1

    // An id of 0 still reads as "0", the same text as the fresh state.
    data.SetUserInfo(0, L"", L"");
    EXPECT_EQ(data.GetUserIdText(), L"0");
    data.SetUserInfo(1234, L"demo", L"演示");
    EXPECT_EQ(data.GetUserIdText(), L"1234");
    EXPECT_EQ(data.GetUserIdUtf8(), "1234");
    EXPECT_EQ(data.GetNickname(), L"演示");

    data.SetServiceQQ(L"12345");
    EXPECT_EQ(data.GetServiceChatLink(), L"tencent://message/?uin=12345&Site=&Menu=yes");

    config.serverId = 0;
    data.SetServerConfig(config);
    // A record set with id 0 is reported as unavailable, while the first record, with id -1, is
    // handed out.
    EXPECT_FALSE(data.GetServerConfig(&config));
}

TEST(DataManager, acceleration_state_keeps_the_last_start_time_after_a_stop) {
    CDataManager data;
    EXPECT_EQ(data.GetAccelStartTime(), 0);
    // Read before the start, so the start time must be this value or later.
    const int64_t before = static_cast<int64_t>(time(nullptr));
    data.SetAccelState(2, true, 103);
    EXPECT_TRUE(data.IsAccelerating());
    EXPECT_EQ(data.GetAccelMode(), 2);
    EXPECT_EQ(data.GetAccelLine(), 103);
    const int64_t started = data.GetAccelStartTime();
    EXPECT_GE(started, before);
    data.SetAccelState(0, false, 0);
    EXPECT_FALSE(data.IsAccelerating());
    EXPECT_EQ(data.GetAccelMode(), 0);
    // Stopping keeps the start time of the last run rather than resetting it to 0.
    EXPECT_EQ(data.GetAccelStartTime(), started);
}

TEST(DataManager, stop_codes) {
    // The codes that stop acceleration are a fixed set, not a range: 10011 to 10013 and 10015 stop
    // it, while the neighbours 10010, 10014 and 10016 do not.
    for (const int code : {0, 10004, 10011, 10012, 10013, 10015})
        EXPECT_TRUE(CDataManager::IsStopAccelCode(code)) << code;
    for (const int code : {10001, 10010, 10014, 10016, -1, 1})
        EXPECT_FALSE(CDataManager::IsStopAccelCode(code)) << code;
}

TEST(DataManager, line_lookup_finds_the_mode_one_entry_first) {
    CDataManager data;
    // Both 101 entries share every other field, so only the mode tells which one was returned.
    data.SetLineList({{101, 1, 35, L"华东", L"East"}, {101, 2, 35, L"华东", L"East"}, {103, 2, 9, L"香港", L"HK"}});
    LineItem found;
    ASSERT_TRUE(data.FindLine(101, &found));
    EXPECT_EQ(found.mode, 1);
    ASSERT_TRUE(data.FindLine(103, &found));
    EXPECT_EQ(found.name, L"香港");
    EXPECT_FALSE(data.FindLine(999, &found));
}

TEST(DataManager, acl_switch_of_the_configuration_file) {
    const std::wstring file = TempFile(L"local.cfg");
    // Only the texts "0" and "off" turn the list off: no file, no acl key or another number leave
    // it on.
    const struct {
        const char* content; // null: no file
        bool enabled;
    } cases[] = {
        {nullptr, true},
        {"[config]\r\nminorquit=0\r\n", true},
        {"[config]\r\nacl=0\r\n", false},
        {"[config]\r\nacl=2\r\n", true},
        {"[config]\r\nacl=off\r\n", false},
    };
    for (const auto& c : cases) {
        // Deleted first so each case reads only its own content.
        DeleteFileW(file.c_str());
        if (c.content != nullptr) {
            HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(handle, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            WriteFile(handle, c.content, static_cast<DWORD>(strlen(c.content)), &written, nullptr);
            CloseHandle(handle);
        }
        DataManagerSettings settings;
        settings.configFile = file;
        EXPECT_EQ(CDataManager(settings).IsAclEnabled(), c.enabled) << (c.content ? c.content : "no file");
    }
    DeleteFileW(file.c_str());
}

TEST(DataManager, fingerprint_items_depend_on_the_windows_version) {
    DeviceFacts facts;
    facts.computerName = "WORKPC";
    facts.macAddress = "00-1A-2B-3C-4D-5E";
    facts.processorCount = 8;
    facts.totalMemoryBytes = 17179869184ULL;
    facts.cpuSignature = "BFEBFBFF000906EA";
    facts.win8OrLater = true;
    // Fields are joined with '.'; from Windows 8 on, the MAC address is left out.
    EXPECT_EQ(BuildDeviceFingerprint(facts), "WORKPC.8.17179869184.BFEBFBFF000906EA");
    facts.win8OrLater = false;
    EXPECT_EQ(BuildDeviceFingerprint(facts), "WORKPC.00-1A-2B-3C-4D-5E.8.17179869184.BFEBFBFF000906EA");
    facts.macAddress.clear();
    // An empty MAC still keeps its place, giving two dots in a row.
    EXPECT_EQ(BuildDeviceFingerprint(facts), "WORKPC..8.17179869184.BFEBFBFF000906EA");
}

TEST(DataManager, request_headers_and_client_id_of_this_machine) {
    CDataManager data;
    data.SetInnerIp("192.168.1.20");
    std::string base = "stale";
    // The first block of the program builds the client id on the way, and comes with the chosen host ("" yet).
    const std::string first = data.BuildRequestHeaders(&base);
    EXPECT_EQ(base, "");
    data.SetApiHosts("https://a", "https://b", 2);
    const std::string clientId = data.GetClientUuid();
    EXPECT_NE(first.find("\r\nClientuuid: " + clientId + "\r\n"), std::string::npos) << first;
    const std::string fingerprint = data.GetDeviceFingerprint();
    // The client id is the MD5 of the fingerprint text.
    EXPECT_EQ(clientId, CMd5A().GetStringMd5(fingerprint));
    EXPECT_EQ(BuildDeviceFingerprint(ReadDeviceFacts()), fingerprint);
    // Header lines in a fixed order, joined by CRLF with none after the last.
    EXPECT_EQ(data.BuildRequestHeaders(), "Userid: 0\r\nClientuuid: " + clientId +
                                              "\r\nVersion: 9\r\nApihost: 2\r\nLang: zh-cn\r\nOuterip: 0\r\n"
                                              "Innerip: 192.168.1.20");
    data.SetUserInfo(1001, L"demo", L"");
    data.SetOuterIp("203.0.113.7");
    data.SetInnerIp("");
    const std::string headers = data.BuildRequestHeaders(&base);
    // With hosts set, the base comes back as the first URL given.
    EXPECT_EQ(base, "https://a");
    // An empty inner address still sends its header, with nothing after the colon.
    const std::string tail = "\r\nOuterip: 203.0.113.7\r\nInnerip: ";
    EXPECT_EQ(headers.rfind("Userid: 1001\r\n", 0), 0u);
    ASSERT_GT(headers.size(), tail.size());
    EXPECT_EQ(headers.substr(headers.size() - tail.size()), tail);
}

TEST(DataManager, traffic_readings_by_mode) {
    FakeTrafficCounters counters;
    DataManagerSettings settings;
    settings.traffic = &counters;
    CDataManager data(settings);
    int64_t first = -1;
    int64_t second = -1;

    EXPECT_EQ(data.GetTrafficKB(&first, &second), 0); // no acceleration: the driver library is not asked
    EXPECT_EQ(counters.flowCalls, 0);

    data.SetAccelState(1, true, 101);
    counters.flowFirst = 1536;
    counters.flowSecond = 1536;
    // 1536 + 1536 = 3072 bytes, and 3072 / 1024 = 3 KB, while each part alone gives 1536 / 1024 =
    // 1 by integer division.
    EXPECT_EQ(data.GetTrafficKB(&first, &second), 3); // the sum is divided, not the parts added
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    counters.flowResult = 0;
    // A failed reading sets both parts to 0 as well as the total.
    EXPECT_EQ(data.GetTrafficKB(&first, &second), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);

    // In mode 2 the readings come from the interface table instead.
    data.SetAccelState(2, true, 103);
    // In the row that counts, the first number is bytes received and the second bytes sent. 4096
    // and 1024 give (4096 + 1024) / 1024 = 5 KB, 1 sent and 4 received, and the later "game" row
    // with 99999 is not added. The "Game" row gives zeros, and an unreadable table gives zeros
    // whatever rows it has.
    const struct {
        std::vector<InterfaceTraffic> rows;
        bool readable;
        int64_t total, sent, received;
    } cases[] = {
        {{{"loopback game", 4096, 4096}}, true, 0, 0, 0},   // one row is the loopback interface alone
        {{{"lo", 1, 1}, {"game", 0, 4096}}, true, 0, 0, 0}, // nothing received yet
        {{{"lo", 1, 1}, {"Game", 4096, 4096}}, true, 0, 0, 0},
        {{{"lo", 1, 1}, {"WAN game", 4096, 1024}, {"game", 99999, 99999}}, true, 5, 1, 4},
        {{{"lo", 1, 1}, {"game", 4096, 1024}}, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        counters.rows = c.rows;
        counters.tableReadable = c.readable;
        EXPECT_EQ(data.GetTrafficKB(&first, &second), c.total);
        EXPECT_EQ(first, c.sent);
        EXPECT_EQ(second, c.received);
    }
}

// The windows, the workers and the heartbeat read the texts and the line list while sign-in and line requests
// write them; unguarded strings torn by a concurrent write crash or read garbage.
TEST(DataManager, texts_and_line_list_survive_concurrent_writers_and_readers) {
    CDataManager data;
    const std::string longToken(300, 't');
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    // Alternates a one-character and a 300-character token, so a torn read would show a text that
    // is neither.
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            data.SetToken(i % 2 ? longToken : std::string("s"));
            data.SetUserInfo(i, i % 2 ? std::wstring(200, L'n') : L"x", L"nick");
            std::deque<LineItem> lines(static_cast<size_t>(i % 7), LineItem{i, 1, 0, L"line", L"line"});
            data.SetLineList(lines);
        }
        stop = true;
    });
    std::thread reader([&] {
        while (!stop) {
            const std::string token = data.GetToken();
            // An empty token is allowed, as the reader may run before the first write.
            if (token != "s" && token != longToken && !token.empty())
                ++torn;
            for (const LineItem& item : data.GetLineList()) {
                if (item.name != L"line")
                    ++torn;
            }
            LineItem found;
            (void)data.FindLine(3, &found);
        }
    });
    writer.join();
    reader.join();
    EXPECT_EQ(torn, 0);
}
