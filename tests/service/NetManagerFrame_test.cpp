// The request frame against the local service: what goes on the wire, the resend, the host probe and the
// replies that must fail.
#include "service/ApiHosts.h"
#include "tests/service/DevService.h"
#include "tests/service/TestDoubles.h"
#include "tests/service/TestLog.h"

#include "foundation/StringUtil.h"
#include "foundation/WriteLogFile.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace devservice;

namespace {

constexpr char kApi1Local[] = "127.0.0.1:443";
constexpr char kBackupLocal[] = "192.0.2.10:8446";

class NetManagerFrame : public ::testing::Test {
protected:
    // Reset runs before every test, and the looping tests call it again for each case, so scripted
    // replies and the request log from earlier runs do not leak into the counts and routes checked
    // below.
    void SetUp() override { Reset(); }
};

// "local" and "host" of each logged request, as "local host" lines.
std::string Route(const Json::Value& log) {
    // Builds one "local host" line per logged request, in log order, so comparing whole strings
    // checks both how many requests were sent and which hosts were tried in which order; an empty
    // log gives "".
    std::string route;
    for (const Json::Value& entry : log)
        route += entry["local"].asString() + " " + entry["host"].asString() + "\n";
    return route;
}

} // namespace

TEST_F(NetManagerFrame, request_is_signed_encoded_and_carries_the_header_block) {
    ServiceClient client;
    int code = -1;
    std::wstring error;
    // The username mixes a space, a plus sign and UTF-8 bytes so the form encoding can be checked
    // below: the space becomes '+', the plus becomes %2B and each UTF-8 byte is percent-escaped.
    EXPECT_FALSE(client.net.Login(&code, &error, "Li Lei+1 \xE4\xB8\xAD", "pass word"));
    EXPECT_EQ(code, 10006);
    EXPECT_EQ(error, L"账号或密码错误");

    const Json::Value log = Log("/Speed/User/login");
    ASSERT_EQ(log.size(), 1u);
    const Json::Value& entry = log[0];
    // Field order is part of what goes on the wire: the other fields appear in alphabetical order
    // and sign comes last.
    EXPECT_EQ(FormNames(entry), "password,ts,username,sign");
    EXPECT_EQ(FormValue(entry, "username", true), "Li+Lei%2B1+%E4%B8%AD");
    EXPECT_EQ(FormValue(entry, "password", true), "pass+word");
    EXPECT_TRUE(entry["signature_valid"].asBool());
    EXPECT_TRUE(entry["encoding_canonical"].asBool());
    const long long ts = std::stoll(FormValue(entry, "ts", true));
    // llabs of the difference allows the time stamp to be up to 60 seconds ahead of or behind the
    // test machine's clock.
    EXPECT_LE(std::llabs(ts - static_cast<long long>(std::time(nullptr))), 60);

    // Even with no one logged in, the header block carries Userid "0" and Outerip "0", and Host
    // names api1 although the connection goes to the local address.
    EXPECT_EQ(HeaderValue(entry, "Userid"), "0");
    EXPECT_EQ(HeaderValue(entry, "Clientuuid"), client.data->GetClientUuid());
    EXPECT_EQ(HeaderValue(entry, "Version"), "9");
    EXPECT_EQ(HeaderValue(entry, "Apihost"), "1");
    EXPECT_EQ(HeaderValue(entry, "Lang"), "zh-cn");
    EXPECT_EQ(HeaderValue(entry, "Outerip"), "0");
    EXPECT_EQ(HeaderValue(entry, "Host"), "api1.velkaro.example");
    // The login is refused with code 10006, but the reply still counts as answered, so there is no
    // resend and the fake clock records no pause.
    EXPECT_TRUE(client.clock.sleeps.empty());
}

TEST_F(NetManagerFrame, failed_first_attempt_is_resent_once_to_the_backup_host_after_a_pause) {
    // Each case's reply is scripted for the api1 host only. In every case CheckVersion must still
    // return true with code 10001 and overwrite offer with "{}", whichever route it took.
    const struct {
        const char* reply;
        bool resent;
    } cases[] = {
        {R"({"status": 502, "body": ""})", true},
        {R"({"body": ""})", true},
        {R"({"status": 301, "body": "moved"})", true},
        {R"({"status": 404, "body": "<html>not found</html>"})", true},
        {R"({"close": true})", true},
        {R"({"status": 300})", false}, // 200 to 300 count as answered
    };
    for (const auto& c : cases) {
        Reset();
        Script("/Speed/Config/checkVersion", Reply(c.reply), "api1.velkaro.example");
        ServiceClient client;
        int code = -1;
        // offer starts as "x" so the test proves CheckVersion overwrote it.
        std::string offer = "x";
        EXPECT_TRUE(client.net.CheckVersion(&code, &offer)) << c.reply;
        EXPECT_EQ(code, 10001) << c.reply;
        EXPECT_EQ(offer, "{}") << c.reply;

        const Json::Value log = Log();
        if (c.resent) {
            EXPECT_EQ(Route(log),
                      std::string(kApi1Local) + " api1.velkaro.example\n" + kBackupLocal + " " + kBackupLocal + "\n")
                << c.reply;
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[1]["path"].asString(), "/Speed/Config/checkVersion");
            // The resend reuses the first attempt's body byte for byte, so ts and sign are not
            // recomputed for the second try.
            EXPECT_EQ(log[1]["body"], log[0]["body"]) << c.reply; // same time stamp, same signature
            // Exactly one pause of kResendDelayMs comes before the resend; the answered case below
            // shows no pause at all.
            EXPECT_EQ(client.clock.sleeps, std::vector<DWORD>{NetManager::kResendDelayMs}) << c.reply;
        } else {
            EXPECT_EQ(Route(log), std::string(kApi1Local) + " api1.velkaro.example\n") << c.reply;
            EXPECT_TRUE(client.clock.sleeps.empty()) << c.reply;
        }
    }
}

TEST_F(NetManagerFrame, request_waits_for_a_chosen_host_and_sends_nothing_before) {
    FakeClock clock;
    ScratchDataManager data;
    std::vector<size_t> loggedWhileWaiting;
    // Each fake sleep records how many requests the service has logged so far. On the third sleep
    // a host set with index 2 as the chosen host is stored, which lets the waiting request go out.
    clock.onSleep = [&] {
        loggedWhileWaiting.push_back(Log().size());
        if (clock.sleeps.size() == 3)
            data->SetApiHosts(ApiHostUrl(2), ApiHostUrl(kBackupHostIndex), 2);
    };
    NetManager net(*data, clock);
    int code = 0;
    std::string offer;
    EXPECT_TRUE(net.CheckVersion(&code, &offer));
    // Three 50 ms polls, each with zero logged requests, show that the client waits in 50 ms steps
    // and sends nothing until a host is chosen; the one request then goes to api2, the host set on
    // the third sleep.
    EXPECT_EQ(clock.sleeps, (std::vector<DWORD>{50, 50, 50}));
    EXPECT_EQ(loggedWhileWaiting, (std::vector<size_t>{0, 0, 0}));
    EXPECT_EQ(Route(Log()), std::string(kApi1Local) + " api2.velkaro.example\n");
}

// At start-up no host is chosen yet, so a probe that fails has no backup host to resend to: the next host in
// the order is probed instead. Any success answers a probe, whatever its "data".
TEST_F(NetManagerFrame, host_probe_goes_through_the_hosts_in_order) {
    const Json::Value fail = Reply(R"({"status": 503, "body": "", "count": -1})");
    const std::string api1 = std::string(kApi1Local) + " api1.velkaro.example\n";
    const std::string api2 = std::string(kApi1Local) + " api2.velkaro.example\n";
    const std::string backup = std::string(kBackupLocal) + " " + kBackupLocal + "\n";
    // first is the index passed to ProbeApiHosts, chosen is its expected result, with 0 when no
    // host answers, and route is the order of hosts tried. For example, with first 2, where api2
    // and the backup fail, the probe goes api2, backup, api1 and returns 1. With first 3 the walk
    // starts at the backup host, and with first 7 it starts at api1.
    const struct {
        int first;
        std::vector<std::string> failing; // hosts whose probe fails
        const char* answer;               // the reply of the hosts that do not fail; null: the service's own
        int chosen;
        std::string route;
    } cases[] = {
        {1, {"api1.velkaro.example"}, nullptr, 2, api1 + api2},
        {2, {"api2.velkaro.example", "192.0.2.10"}, nullptr, 1, api2 + backup + api1},
        {7, {"api1.velkaro.example", "api2.velkaro.example", "192.0.2.10"}, nullptr, 0, api1 + api2 + backup},
        {1, {}, R"({"code":10001,"data":""})", 1, api1},
        {1, {}, R"({"code":10001})", 1, api1},
        {1, {}, R"({"code":10001,"data":"0123"})", 1, api1},
        {3, {}, R"({"code":10001,"data":{"a":"1"}})", 0, backup + api1 + api2},
        {1, {}, R"({"code":10003,"message":"x"})", 0, api1 + api2 + backup},
    };
    for (const auto& c : cases) {
        Reset();
        for (const std::string& host : c.failing)
            Script("/Speed/Index/index", fail, host);
        // Without an answer the hosts that are not failing give the service's own reply; with one,
        // that reply is scripted for every host.
        if (c.answer != nullptr) {
            Json::Value answer;
            answer["body"] = c.answer;
            answer["count"] = -1;
            Script("/Speed/Index/index", answer);
        }
        FakeClock clock;
        ScratchDataManager data;
        NetManager net(*data, clock);
        // Replies with object data or code 10003 are rejected on every host, so these cases also
        // end with 0.
        EXPECT_EQ(net.ProbeApiHosts(c.first), c.chosen) << c.route;
        EXPECT_EQ(Route(Log()), c.route);
        // One kResendDelayMs pause per host listed in failing, and none for hosts rejected by the
        // content of their reply, as in the last two cases.
        EXPECT_EQ(clock.sleeps, std::vector<DWORD>(c.failing.size(), NetManager::kResendDelayMs)) << c.route;
    }
}

// Whatever comes back, a request that cannot be read fails with a text the user can understand and leaves the
// account as it was.
TEST_F(NetManagerFrame, bad_replies_fail_clearly_and_store_nothing) {
    // 100000 opening brackets form a deeply nested body that must fail as a service error and be
    // logged in shortened form.
    const std::string nested = std::string(100000, '[');
    constexpr wchar_t kService[] = L"接口访问失败";
    constexpr wchar_t kNetwork[] = L"网络连接失败，请检查网络后重试";
    const struct {
        std::string reply;
        int code; // -1: the reply's code was never read
        std::wstring error;
        std::wstring logged; // the raw text the log keeps in the failure line ("" when none)
    } cases[] = {
        {R"({"body": "<html>502 网关错误</html>"})", -1, kService, L"<html>502 网关错误</html>"},
        {R"({"code": "10001"})", -1, L"数据解析异常", L""},
        {R"({"code": 10006, "message": {"text": "x"}})", 10006, L"数据解析异常", L""},
        {R"({"reply": {"message": "没有代码"}})", 0, L"没有代码", L""},
        {R"({"code": 10006, "message": ""})", 10006, kService, L""},
        {R"({"code": 10001})", 10001, L"数据解析异常", L""},
        {R"({"data": ")" + std::string(256, 'z') + R"("})", 10001, L"数据解析异常", L""},
        {R"({"data": ")" + std::string(256, '0') + R"("})", 10001, L"数据解析异常", L""},
        {R"({"data": {"token": "t"}})", 10001, L"数据解析异常", L""},
        {R"({"payload": "not json"})", 10001, L"数据解析异常", L""},
        {R"({"huge_bytes": 3000000})", -1, kService, std::wstring(3000000, L'x')},
        {R"({"huge_bytes": 4194305})", -1, kService, L"Reply body larger than 4194304 bytes"},
        {R"({"body": ")" + nested + R"("})", -1, kService, std::wstring(100000, L'[')},
        {R"({"close": true, "count": 2})", -1, kNetwork, L"Server returned nothing (no headers, no data)"},
        {R"({"status": 502, "body": "", "count": 2})", -1, kService, L""},
        {R"({"body": "\u0000\u0001binary"})", -1, kService, L""},
    };
    for (const auto& c : cases) {
        Reset();
        Script("/Speed/User/login", Reply(c.reply));
        ServiceClient client;
        // The log size before the call, so ReadTestLogSince sees only what this Login wrote.
        const size_t mark = ReadTestLog().size();
        int code = -1;
        std::wstring error;
        EXPECT_FALSE(client.net.Login(&code, &error, "demo", "demo123")) << c.reply.substr(0, 80);
        EXPECT_EQ(code, c.code) << c.reply.substr(0, 80);
        EXPECT_EQ(error, c.error) << c.reply.substr(0, 80);
        // Token, machine key and saved account are checked after each failure to show that none of
        // the reply was stored.
        EXPECT_EQ(client.data->GetToken(), "") << c.reply.substr(0, 80);
        EXPECT_EQ(client.data->GetMachineKey(), "") << c.reply.substr(0, 80);
        EXPECT_EQ(client.data.SavedAccount(), L"||") << c.reply.substr(0, 80);
        const std::wstring log = ReadTestLogSince(mark);
        // The user-facing error must appear as a whole log entry after the " 837]" prefix, ended
        // by CRLF.
        EXPECT_NE(log.find(L" 837]" + c.error + L"\r\n"), std::wstring::npos) << c.reply.substr(0, 80);
        if (!c.logged.empty()) { // a long one as its first part and its length
            // Raw text longer than MaxEntryChars is expected cut to that many characters, followed
            // by a suffix that gives its full length in characters.
            const std::wstring entry = c.logged.size() <= CWriteLogFile::MaxEntryChars
                                           ? c.logged
                                           : c.logged.substr(0, CWriteLogFile::MaxEntryChars) + L"…(共" +
                                                 std::to_wstring(c.logged.size()) + L"字)";
            EXPECT_NE(log.find(L" 837]" + entry + L"\r\n"), std::wstring::npos) << c.reply.substr(0, 80);
        }
    }
}

TEST_F(NetManagerFrame, a_server_certificate_that_does_not_verify_is_told_as_such_not_as_a_network_failure) {
    // The service's own certificate, reached under a name it does not carry.
    ServiceClient client;
    // Both the main and the backup URL point at localhost, a name the service's certificate does
    // not carry, so no host can pass verification.
    client.data->SetApiHosts("https://localhost", "https://localhost", 1);
    const size_t mark = ReadTestLog().size();
    int code = -1;
    std::wstring error;
    EXPECT_FALSE(client.net.Login(&code, &error, "demo", "demo123"));
    EXPECT_EQ(code, -1);
    // The error must name certificate verification rather than the kNetwork text that a timeout or
    // a closed connection gives.
    EXPECT_EQ(error, L"无法验证服务器的证书，请检查系统时间和网络");
    EXPECT_NE(ReadTestLogSince(mark).find(L" 837]SSL peer certificate or SSH remote key was not OK\r\n"),
              std::wstring::npos);
    EXPECT_EQ(client.data.SavedAccount(), L"||");
}

TEST_F(NetManagerFrame, timed_out_request_tells_the_user_in_chinese_and_logs_the_transport_text) {
    // The reply is delayed 2500 ms for two requests, and the client constructed with 1 times out
    // on both, so the first attempt and the resend each reach the service, as the log size below
    // confirms.
    Script("/Speed/User/getServerTime", Reply(R"({"delay_ms": 2500, "count": 2})"));
    ServiceClient client(1);
    // Remaining time is set to 77 first so the test can show that a failed GetServerTime leaves it
    // unchanged.
    client.data->SetRemainingTime(77);
    const size_t mark = ReadTestLog().size();
    int code = -1;
    std::wstring error;
    EXPECT_FALSE(client.net.GetServerTime(&code, &error));
    EXPECT_EQ(code, -1);
    EXPECT_EQ(error, L"网络连接失败，请检查网络后重试");
    EXPECT_EQ(client.data->GetRemainingTime(), 77);
    EXPECT_EQ(Log("/Speed/User/getServerTime").size(), 2u);
    const std::wstring log = ReadTestLogSince(mark);
    EXPECT_NE(log.find(L" 1062]Timeout was reached\r\n"), std::wstring::npos); // the first attempt, before the resend
    EXPECT_NE(log.find(L" 1111]Timeout was reached\r\n"), std::wstring::npos); // the resend
}
