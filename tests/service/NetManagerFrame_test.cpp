// The request frame against the local service: what goes on the wire, the resend, the host probe and the
// replies that must fail.
#include "service/ApiHosts.h"
#include "tests/service/DevService.h"
#include "tests/service/TestDoubles.h"

#include "foundation/StringUtil.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace devservice;

namespace {

constexpr char kApi1Local[] = "127.0.0.1:443";
constexpr char kBackupLocal[] = "192.0.2.10:8446";

class NetManagerFrame : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
};

// "local" and "host" of each logged request, as "local host" lines.
std::string Route(const Json::Value& log) {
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
    EXPECT_FALSE(client.net.Login(&code, &error, "Li Lei+1 \xE4\xB8\xAD", "pass word"));
    EXPECT_EQ(code, 10006);
    EXPECT_EQ(error, L"账号或密码错误");

    const Json::Value log = Log("/Speed/User/login");
    ASSERT_EQ(log.size(), 1u);
    const Json::Value& entry = log[0];
    EXPECT_EQ(FormNames(entry), "password,ts,username,sign");
    EXPECT_EQ(FormValue(entry, "username", true), "Li+Lei%2B1+%E4%B8%AD");
    EXPECT_EQ(FormValue(entry, "password", true), "pass+word");
    EXPECT_TRUE(entry["signature_valid"].asBool());
    EXPECT_TRUE(entry["encoding_canonical"].asBool());
    const long long ts = std::stoll(FormValue(entry, "ts", true));
    EXPECT_LE(std::llabs(ts - static_cast<long long>(std::time(nullptr))), 60);

    EXPECT_EQ(HeaderValue(entry, "Userid"), "0");
    EXPECT_EQ(HeaderValue(entry, "Clientuuid"), client.data->GetClientUuid());
    EXPECT_EQ(HeaderValue(entry, "Version"), "9");
    EXPECT_EQ(HeaderValue(entry, "Apihost"), "1");
    EXPECT_EQ(HeaderValue(entry, "Lang"), "zh-cn");
    EXPECT_EQ(HeaderValue(entry, "Outerip"), "0");
    EXPECT_EQ(HeaderValue(entry, "Host"), "api1.velkaro.example");
    EXPECT_TRUE(client.clock.sleeps.empty());
}

TEST_F(NetManagerFrame, failed_first_attempt_is_resent_once_to_the_backup_host_after_a_pause) {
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
            EXPECT_EQ(log[1]["body"], log[0]["body"]) << c.reply; // same time stamp, same signature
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
    clock.onSleep = [&] {
        loggedWhileWaiting.push_back(Log().size());
        if (clock.sleeps.size() == 3)
            data->SetApiHosts(ApiHostUrl(2), ApiHostUrl(kBackupHostIndex), 2);
    };
    NetManager net(*data, clock);
    int code = 0;
    std::string offer;
    EXPECT_TRUE(net.CheckVersion(&code, &offer));
    EXPECT_EQ(clock.sleeps, (std::vector<DWORD>{50, 50, 50}));
    EXPECT_EQ(loggedWhileWaiting, (std::vector<size_t>{0, 0, 0}));
    EXPECT_EQ(Route(Log()), std::string(kApi1Local) + " api2.velkaro.example\n");
}

TEST_F(NetManagerFrame, host_probe_order_and_its_resend_to_the_backup_host) {
    const Json::Value fail = Reply(R"({"status": 503, "body": "", "count": -1})");
    {
        // Host 2 first, then host 3, then host 1; each failed probe is resent to the backup host.
        Script("/Speed/Index/index", fail, "api2.velkaro.example");
        Script("/Speed/Index/index", fail, "192.0.2.10");
        ServiceClient client;
        EXPECT_EQ(client.net.ProbeApiHosts(2), 1);
        const std::string backup = std::string(kBackupLocal) + " " + kBackupLocal + "\n";
        EXPECT_EQ(Route(Log()), std::string(kApi1Local) + " api2.velkaro.example\n" + backup + backup + backup +
                                    kApi1Local + " api1.velkaro.example\n");
    }
    {
        // Host 1 fails and the backup host answers its resend: the backup host is the one that works.
        Reset();
        Script("/Speed/Index/index", fail, "api1.velkaro.example");
        ServiceClient client;
        EXPECT_EQ(client.net.ProbeApiHosts(7), kBackupHostIndex); // out of range starts with host 1
        EXPECT_EQ(Route(Log()),
                  std::string(kApi1Local) + " api1.velkaro.example\n" + kBackupLocal + " " + kBackupLocal + "\n");
    }
    {
        Reset();
        Script("/Speed/Index/index", fail);
        ServiceClient client;
        EXPECT_EQ(client.net.ProbeApiHosts(1), 0);
        EXPECT_EQ(Log().size(), 6u);
        bool backupAnswered = true;
        EXPECT_FALSE(client.net.Index(ApiHostUrl(1), &backupAnswered));
    }
}

// Whatever comes back, a request that cannot be read fails with a text the user can understand and leaves the
// account as it was.
TEST_F(NetManagerFrame, bad_replies_fail_clearly_and_store_nothing) {
    const std::string nested = std::string(100000, '[');
    const struct {
        std::string reply;
        int code; // -1: the reply's code was never read
        std::wstring error;
    } cases[] = {
        {R"({"body": "<html>502 网关错误</html>"})", -1, L"<html>502 网关错误</html>"},
        {R"({"code": "10001"})", -1, L"数据解析异常"},
        {R"({"code": 10006, "message": {"text": "x"}})", 10006, L"数据解析异常"},
        {R"({"reply": {"message": "没有代码"}})", 0, L"没有代码"},
        {R"({"code": 10001})", 10001, L"数据解析异常"},
        {R"({"data": ")" + std::string(256, 'z') + R"("})", 10001, L"数据解析异常"},
        {R"({"data": ")" + std::string(256, '0') + R"("})", 10001, L"数据解析异常"},
        {R"({"data": {"token": "t"}})", 10001, L"数据解析异常"},
        {R"({"payload": "not json"})", 10001, L"数据解析异常"},
        {R"({"payload": {"token": {"a": 1}}})", 10001, L"数据解析异常"},
        {R"({"payload": {"token": ["t"]}})", 10001, L"数据解析异常"},
        {R"({"huge_bytes": 3000000})", -1, std::wstring(2048, L'x')},
        {R"({"body": ")" + nested + R"("})", -1, std::wstring(2048, L'[')},
        {R"({"close": true, "count": 2})", -1, L"Server returned nothing (no headers, no data)"},
        {R"({"status": 502, "body": "", "count": 2})", -1, L"接口访问失败"},
        {R"({"body": "\u0000\u0001binary"})", -1, L"接口访问失败"},
    };
    for (const auto& c : cases) {
        Reset();
        Script("/Speed/User/login", Reply(c.reply));
        ServiceClient client;
        int code = -1;
        std::wstring error;
        EXPECT_FALSE(client.net.Login(&code, &error, "demo", "demo123")) << c.reply.substr(0, 80);
        EXPECT_EQ(code, c.code) << c.reply.substr(0, 80);
        EXPECT_EQ(error, c.error) << c.reply.substr(0, 80);
        EXPECT_EQ(client.data->GetToken(), "") << c.reply.substr(0, 80);
        EXPECT_EQ(client.data->GetMachineKey(), "") << c.reply.substr(0, 80);
        EXPECT_EQ(client.data.SavedAccount(), L"||") << c.reply.substr(0, 80);
    }
}

TEST_F(NetManagerFrame, timed_out_request_fails_with_the_transport_text) {
    Script("/Speed/User/getServerTime", Reply(R"({"delay_ms": 2500, "count": 2})"));
    ServiceClient client(1);
    client.data->SetRemainingTime(77);
    int code = -1;
    std::wstring error;
    EXPECT_FALSE(client.net.GetServerTime(&code, &error));
    EXPECT_EQ(code, -1);
    EXPECT_EQ(error, L"Timeout was reached");
    EXPECT_EQ(client.data->GetRemainingTime(), 77);
    EXPECT_EQ(Log("/Speed/User/getServerTime").size(), 2u);
}
