// Each endpoint against the local service: its real answer, and scripted answers where the service would not
// give the case on its own.
#include "foundation/FileUtil.h"
#include "foundation/Md5.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"
#include "service/ApiHosts.h"
#include "tests/service/DevService.h"
#include "tests/service/TestDoubles.h"
#include "tests/service/TestLog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <thread>

using namespace devservice;

namespace {

class NetManagerEndpoints : public ::testing::Test {
protected:
    // Runs Reset before every test; the counts of logged requests checked below start from it.
    void SetUp() override { Reset(); }

    static void SignIn(ServiceClient& client) {
        int code = 0;
        std::wstring error;
        // Signs in with the demo account the local service knows. A failure stops the test and
        // shows the error text.
        ASSERT_TRUE(client.net.Login(&code, &error, "demo", "demo123")) << WideToUtf8(error);
    }

    // Signed in, with the connection details of line 101 in mode 1 stored.
    static void SignInOnLine101(ServiceClient& client) {
        SignIn(client);
        int code = 0;
        std::wstring error;
        LineInfo line;
        // The details are stored in the state object, where heartbeats and reports later read
        // them.
        ASSERT_TRUE(client.net.GetLineInfo(&code, &error, 101, 1, &line)) << WideToUtf8(error);
    }
    // Signed in and accelerating on line 101 in mode 1, with a run of heartbeats opened by the start report (which
    // sends the run's first heartbeat).
    static void AccelerateOnLine101(ServiceClient& client) {
        SignInOnLine101(client);
        client.data->SetAccelState(1, true, 101);
        ASSERT_TRUE(client.net.SuccessUp(101));
    }
};

// The whole text of every logged reply body of path, oldest first.
std::string ReplyBody(const std::string& path) {
    const Json::Value log = Log(path);
    // Returns the reply body of the newest logged entry for path, or an empty string when nothing
    // is logged.
    return log.empty() ? std::string() : log[log.size() - 1]["reply"]["body"].asString();
}

// The logged requests of path once there are count of them, or whatever there is after ten seconds.
Json::Value LoggedAtLeast(const std::string& path, Json::ArrayIndex count) {
    // Polls the service log every 20 ms, so a test can wait for a request that another thread
    // sends.
    const ULONGLONG deadline = ::GetTickCount64() + 10000;
    for (;;) {
        Json::Value entries = Log(path);
        if (entries.size() >= count || ::GetTickCount64() >= deadline)
            return entries;
        ::Sleep(20);
    }
}

// Points TEMP at a fresh folder for one test and puts it back afterwards.
class TempFolder {
public:
    TempFolder() {
        wchar_t old[1024] = {};
        // Remembers whether TEMP was set at all, so the destructor can remove it again instead of
        // setting it empty.
        hadOld_ = GetEnvironmentVariableW(L"TEMP", old, 1024) > 0;
        old_ = old;
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        // The folder name is per process, and a folder already there under that name is deleted
        // first.
        path_ = std::wstring(base) + L"velkaro-core-" + std::to_wstring(GetCurrentProcessId());
        (void)DeletePath(path_);
        EXPECT_TRUE(CreateDirectoryTree(path_));
        SetEnvironmentVariableW(L"TEMP", path_.c_str());
    }
    ~TempFolder() {
        SetEnvironmentVariableW(L"TEMP", hadOld_ ? old_.c_str() : nullptr);
        (void)DeletePath(path_);
    }
    // Core files are stored with their MD5 text as the file name.
    std::wstring File(const std::string& md5) const { return path_ + L"\\" + Utf8ToWide(md5); }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
    std::wstring old_;
    bool hadOld_ = false;
};

int lastServerTime = 0;
void RecordServerTime(const int* serverTime) {
    // Receives the server time the client reports; tests zero it before a call and then check
    // whether it was set.
    lastServerTime = *serverTime;
}

} // namespace

TEST_F(NetManagerEndpoints, account_requests_from_registration_to_recharge) {
    ServiceClient client;
    int code = 0;
    std::wstring error;
    // The name is passed as UTF-8 bytes, and the saved account below holds it as wide text.
    ASSERT_TRUE(client.net.Register(&code, &error, "\xE6\x96\xB0\xE7\x94\xA8\xE6\x88\xB7 one", "secret1"));
    // 10001 is the service's success code throughout these tests.
    EXPECT_EQ(code, 10001);
    const std::string token = client.data->GetToken();
    EXPECT_FALSE(token.empty());
    // The account is saved as name, password and token, joined by '|'.
    EXPECT_EQ(client.data.SavedAccount(), L"新用户 one|secret1|" + Utf8ToWide(token));
    EXPECT_EQ(client.data->GetMachineKey(), WideToUtf8(CDataManager::ComputeMachineKey()));

    ASSERT_TRUE(client.net.GetUser(&code, &error));
    EXPECT_GE(client.data->GetUserId(), 1);
    ASSERT_TRUE(client.net.GetServerTime(&code, &error));
    // 86400 s is one day, and the 60 s of slack covers the time between the calls.
    EXPECT_NEAR(client.data->GetRemainingTime(), 86400, 60); // the trial of a new account

    // Cards are matched trimmed and without regard to case.
    ASSERT_TRUE(client.net.PayCard(&code, &error, L" vk-demo-day-0001 "));
    ASSERT_TRUE(client.net.GetServerTime(&code, &error));
    // The card adds one day, so about two days remain.
    EXPECT_NEAR(client.data->GetRemainingTime(), 2 * 86400, 60);
    // The card already used is refused, even written in capitals, with 10008.
    EXPECT_FALSE(client.net.PayCard(&code, &error, L"VK-DEMO-DAY-0001"));
    EXPECT_EQ(code, 10008);
    EXPECT_FALSE(error.empty());

    // A changed password replaces the saved one, while the name and token stay.
    ASSERT_TRUE(client.net.SetPassword(&code, &error, L"newpass1"));
    EXPECT_EQ(client.data.SavedAccount(), L"新用户 one|newpass1|" + Utf8ToWide(token));
    EXPECT_TRUE(client.net.ExtendToken(&code, &error));

    // A refused change keeps the saved password.
    Script("/Speed/User/setPassword", Reply(R"({"code": 10011, "message": "登录已失效"})"));
    EXPECT_FALSE(client.net.SetPassword(&code, &error, L"other99"));
    EXPECT_EQ(code, 10011);
    EXPECT_EQ(error, L"登录已失效");
    EXPECT_EQ(client.data.SavedAccount(), L"新用户 one|newpass1|" + Utf8ToWide(token));

    EXPECT_TRUE(client.net.Login(&code, &error, "\xE6\x96\xB0\xE7\x94\xA8\xE6\x88\xB7 one", "newpass1"));
    // A new sign-in issues a different token.
    EXPECT_NE(client.data->GetToken(), token);
}

TEST_F(NetManagerEndpoints, every_endpoint_reports_a_refusal_with_the_service_code_and_message) {
    struct Outcome {
        bool ok;
        int code;
        std::wstring error;
    };
    using Call = std::function<Outcome(NetManager&)>;
    // Wraps the operations that take only a code and an error into the common Call form.
    const auto standard = [](bool (NetManager::*operation)(int*, std::wstring*)) {
        return [operation](NetManager& net) {
            Outcome out{false, -1, L""};
            out.ok = (net.*operation)(&out.code, &out.error);
            return out;
        };
    };
    const struct {
        const char* path;
        Call call;
        bool reportsText;           // false: the operation only says whether it worked
        bool messageAsSent = false; // the text is only logged: an empty message stays empty
        unsigned requests = 1;      // requests to path the call makes; the refusal answers each
    } cases[] = {
        {"/Speed/User/register",
         [](NetManager& net) {
             Outcome out{false, -1, L""};
             out.ok = net.Register(&out.code, &out.error, "someone", "secret1");
             return out;
         },
         true},
        {"/Speed/User/login",
         [](NetManager& net) {
             Outcome out{false, -1, L""};
             out.ok = net.Login(&out.code, &out.error, "demo", "demo123");
             return out;
         },
         true},
        {"/Speed/User/getUser", standard(&NetManager::GetUser), true},
        {"/Speed/User/setPassword",
         [](NetManager& net) {
             Outcome out{false, -1, L""};
             out.ok = net.SetPassword(&out.code, &out.error, L"secret2");
             return out;
         },
         true},
        {"/Speed/User/getServerTime", standard(&NetManager::GetServerTime), true},
        {"/Speed/User/extendToken", standard(&NetManager::ExtendToken), true},
        {"/Speed/Recharge/payCard",
         [](NetManager& net) {
             Outcome out{false, -1, L""};
             out.ok = net.PayCard(&out.code, &out.error, L"VK-DEMO-DAY-0001");
             return out;
         },
         true},
        {"/Speed/Server/getLines", standard(&NetManager::GetLines), true},
        {"/Speed/Server/getLineInfo",
         [](NetManager& net) {
             Outcome out{false, -1, L""};
             LineInfo info;
             out.ok = net.GetLineInfo(&out.code, &out.error, 101, 1, &info);
             return out;
         },
         true},
        {"/Speed/Server/pingLink",
         [](NetManager& net) {
             // A heartbeat goes out only within a run; the start report that opens it sends one of its own.
             (void)net.SuccessUp(101);
             Outcome out{false, -1, L""};
             out.ok = net.PingLink(&out.code, &out.error);
             return out;
         },
         true, false, 2},
        {"/Speed/Server/signMd5Log",
         [](NetManager& net) {
             Outcome out{false, -1, L""};
             out.ok = net.SignMd5Log("a.exe", &out.code, &out.error);
             return out;
         },
         true, true},
        {"/Speed/Config/checkVersion",
         [](NetManager& net) {
             Outcome out{false, -1, L""};
             std::string offer;
             out.ok = net.CheckVersion(&out.code, &offer);
             return out;
         },
         false},
        {"/Speed/Config/getConfig",
         [](NetManager& net) {
             // Operations that return only a bool keep code -1 and an empty error, and neither is
             // checked.
             return Outcome{net.GetConfig(), -1, L""};
         },
         false},
        {"/Speed/Index/index",
         [](NetManager& net) {
             return Outcome{net.Index(ApiHostUrl(1)), -1, L""};
         },
         false},
        {"/Speed/Server/endUp",
         [](NetManager& net) {
             return Outcome{net.EndUp(101, 200, 60, 10), -1, L""};
         },
         false},
        {"/Speed/Server/errorLog",
         [](NetManager& net) {
             return Outcome{net.ErrorLog(AccError()), -1, L""};
         },
         false},
    };
    // A refusal without a message still tells the user something.
    const struct {
        const char* reply;
        std::wstring error;
    } refusals[] = {{R"({"code": 10011, "message": "登录已失效"})", L"登录已失效"},
                    {R"({"code": 10011, "message": ""})", L"接口访问失败"}};
    for (const auto& refusal : refusals)
        for (const auto& c : cases) {
            // Scripted once per request the call sends, so a resend or follow-up request also
            // meets the refusal.
            for (unsigned request = 0; request < c.requests; ++request)
                Script(c.path, Reply(refusal.reply));
            ServiceClient client;
            // Seeds state that a refusal must leave untouched; it is checked after the call.
            client.data->SetToken("tok");
            client.data->SetRemainingTime(77);
            client.data->SetLineList({{9, 1, 0, L"old", L"old"}});
            const Outcome out = c.call(client.net);
            EXPECT_FALSE(out.ok) << c.path;
            if (c.reportsText) {
                EXPECT_EQ(out.code, 10011) << c.path;
                EXPECT_EQ(out.error, c.messageAsSent && refusal.error == L"接口访问失败" ? L"" : refusal.error)
                    << c.path;
            }
            EXPECT_EQ(client.data->GetToken(), "tok") << c.path;
            EXPECT_EQ(client.data->GetUserId(), 0) << c.path;
            EXPECT_EQ(client.data->GetRemainingTime(), 77) << c.path;
            EXPECT_EQ(client.data->GetLineList().size(), 1u) << c.path;
            // The ping interval stays at 300, since no refused call may change it.
            EXPECT_EQ(client.data->GetPingInterval(), 300) << c.path;
            // Nothing is saved: an empty name, password and token, joined by '|', give "||".
            EXPECT_EQ(client.data.SavedAccount(), L"||") << c.path;
        }
}

TEST_F(NetManagerEndpoints, sign_in_saves_the_account_once_the_payload_reads_whatever_its_token) {
    // A token that can be read as text, including the number 12, is stored and saved. An object or
    // an array fails the sign-in with the parse error and keeps the old token. In both cases the
    // name and password are saved.
    const struct {
        const char* payload;
        bool ok;
        const char* token;  // stored in the state object
        std::wstring saved; // user name, password and saved token
    } cases[] = {
        {R"({"other": "1"})", true, "", L"demo|demo123|"}, // no token: the saved one is forgotten
        {R"({"token": 12})", true, "12", L"demo|demo123|12"},
        {R"({"token": {"a": "1"}})", false, "old", L"demo|demo123|old-token"},
        {R"({"token": ["t"]})", false, "old", L"demo|demo123|old-token"},
    };
    for (const auto& c : cases) {
        ServiceClient client;
        client.data->SetToken("old");
        // Saves "old-token" encrypted with this machine's key, as the account token a failed
        // sign-in must keep.
        client.data->SaveEncryptedValue(L"old-token", CDataManager::ComputeMachineKey());
        Script("/Speed/User/login", Reply(std::string(R"({"payload": )") + c.payload + "}"));
        int code = 0;
        std::wstring error;
        EXPECT_EQ(client.net.Login(&code, &error, "demo", "demo123"), c.ok) << c.payload;
        // The code is 10001 in every case: the exchange itself succeeded, and only reading its
        // payload could fail.
        EXPECT_EQ(code, 10001) << c.payload;
        EXPECT_EQ(error, c.ok ? L"" : L"数据解析异常") << c.payload;
        EXPECT_EQ(client.data->GetToken(), c.token) << c.payload;
        EXPECT_EQ(client.data.SavedAccount(), c.saved) << c.payload;
    }
}

TEST_F(NetManagerEndpoints, numbers_sent_where_decimal_text_belongs_fail_and_store_nothing) {
    ServiceClient client;
    client.data->SetRemainingTime(77);
    LineInfo stored;
    stored.port = 1;
    client.data->SetLineInfo(stored);
    // Each payload holds a field the client cannot read. It is either a number in place of decimal
    // text, an object where a name belongs, or a field left out.
    const struct {
        const char* path;
        const char* payload;
    } cases[] = {
        {"/Speed/User/getUser", R"({"user_id": 5, "username": "a", "nickname": "b"})"},
        {"/Speed/User/getUser", R"({"user_id": "5", "username": "a", "nickname": {"n": 1}})"},
        {"/Speed/User/getServerTime", R"({"lefttime_stamp": 100, "server_expire_time": "1"})"},
        {"/Speed/User/getServerTime", R"({"lefttime_stamp": "100"})"},
        {"/Speed/Server/getLineInfo", R"({"dedicated_id": "1", "entrance_id": "2", "export_id": "3", "port": 18601,
                                          "entrance_ip": "127.0.0.1", "username": "u", "password": "p"})"},
    };
    for (const auto& c : cases) {
        Script(c.path, Reply(std::string(R"({"payload": )") + c.payload + "}"));
        int code = -1;
        std::wstring error;
        LineInfo out;
        // A marker port shows whether GetLineInfo wrote to its output.
        out.port = 99;
        const std::string path = c.path;
        // Picks the operation by path; any other path is the line-info request.
        const bool ok = path == "/Speed/User/getUser"         ? client.net.GetUser(&code, &error)
                        : path == "/Speed/User/getServerTime" ? client.net.GetServerTime(&code, &error)
                                                              : client.net.GetLineInfo(&code, &error, 101, 1, &out);
        EXPECT_FALSE(ok) << c.payload;
        EXPECT_EQ(code, 10001) << c.payload;
        EXPECT_EQ(error, L"数据解析异常") << c.payload;
        EXPECT_EQ(client.data->GetUserId(), 0) << c.payload;
        EXPECT_EQ(client.data->GetNickname(), L"") << c.payload;
        EXPECT_EQ(client.data->GetRemainingTime(), 77) << c.payload;
        EXPECT_EQ(out.port, 99) << c.payload;
        LineInfo now;
        // The line details stored before the loop, with port 1, survive every failure.
        EXPECT_EQ(client.data->GetLineInfo(&now)->port, 1) << c.payload;
    }
}

TEST_F(NetManagerEndpoints, configuration_is_stored_and_core_files_are_fetched_once_and_checked) {
    TempFolder temp;
    ServiceClient client;
    // The sink receives the server time from the configuration reply.
    client.net.SetServerTimeSink(&RecordServerTime);
    lastServerTime = 0;
    ASSERT_TRUE(client.net.GetConfig());
    EXPECT_EQ(client.data->GetPingInterval(), 300);
    EXPECT_EQ(client.data->GetServiceQQ(), L"800012345");
    EXPECT_EQ(client.data->GetServiceChatLink(), L"tencent://message/?uin=800012345&Site=&Menu=yes");
    EXPECT_EQ(client.data->GetNotice(), L"欢迎使用Korvessa加速器，祝您游戏愉快！");
    EXPECT_EQ(client.data->GetOuterIp(), "127.0.0.1");
    EXPECT_NEAR(lastServerTime, static_cast<int>(std::time(nullptr)), 60);
    ServerConfig config;
    ASSERT_TRUE(client.data->GetServerConfig(&config));
    EXPECT_EQ(config.serverId, 1);
    EXPECT_EQ(config.processList, L"Lorvane.exe|LorvaneClient.exe|TqLauncher.exe");
    // The stored process MD5 is the MD5 of the list text itself.
    EXPECT_EQ(config.processMd5, CMd5A().GetStringMd5("Lorvane.exe|LorvaneClient.exe|TqLauncher.exe"));
    // Both core files land in the redirected TEMP, named by their MD5.
    EXPECT_EQ(config.aclPath, temp.File(config.aclMd5));
    EXPECT_EQ(config.routePath, temp.File(config.routeMd5));
    EXPECT_EQ(CMd5A().GetFileMd5(config.aclPath), config.aclMd5);
    EXPECT_EQ(CMd5A().GetFileMd5(config.routePath), config.routeMd5);
    EXPECT_EQ(Log("/files/acl.txt").size(), 1u);

    // A file that still matches is used as it is; one whose content changed is fetched again.
    ASSERT_TRUE(client.net.GetConfig());
    // The second call finds that the file still matches its MD5, so it does not fetch it again.
    EXPECT_EQ(Log("/files/acl.txt").size(), 1u);
    // CREATE_ALWAYS truncates the ACL file to zero bytes, so its MD5 no longer matches.
    HANDLE file = CreateFileW(config.aclPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    ASSERT_TRUE(client.net.GetConfig());
    EXPECT_EQ(Log("/files/acl.txt").size(), 2u);
    ASSERT_TRUE(client.data->GetServerConfig(&config));
    EXPECT_EQ(CMd5A().GetFileMd5(config.aclPath), config.aclMd5);

    // A download that does not match its announced MD5 is deleted and leaves no path; the route file is unharmed.
    Json::Value settings;
    settings["acl_md5_override"] = std::string(32, '0');
    ChangeSettings(settings);
    ASSERT_TRUE(client.net.GetConfig());
    ASSERT_TRUE(client.data->GetServerConfig(&config));
    EXPECT_EQ(config.aclPath, L"");
    // The overriding MD5 is also the name the download would have had, so this checks that the
    // file was deleted.
    EXPECT_FALSE(FileExists(temp.File(std::string(32, '0')).c_str()));
    EXPECT_FALSE(config.routePath.empty());
}

TEST_F(NetManagerEndpoints, a_temp_folder_that_does_not_exist_is_not_made_the_core_files_go_beside_the_program) {
    TempFolder temp;
    const std::wstring missing = temp.Path() + L"\\no\\such\\temp";
    // Points TEMP at a folder three levels below the fresh one, none of which exists.
    SetEnvironmentVariableW(L"TEMP", missing.c_str());
    ServiceClient client;
    ASSERT_TRUE(client.net.GetConfig());
    // Not even the first missing level is created.
    EXPECT_FALSE(FileExists((temp.Path() + L"\\no").c_str()));
    ServerConfig config;
    ASSERT_TRUE(client.data->GetServerConfig(&config));
    const std::wstring program = GetModuleDirectory(nullptr);
    EXPECT_EQ(config.aclPath, program + L"\\" + Utf8ToWide(config.aclMd5));
    EXPECT_EQ(config.routePath, program + L"\\" + Utf8ToWide(config.routeMd5));
    EXPECT_EQ(CMd5A().GetFileMd5(config.aclPath), config.aclMd5);
    (void)DeletePath(config.aclPath);
    (void)DeletePath(config.routePath);
}

TEST_F(NetManagerEndpoints, configuration_that_names_no_usable_file_or_has_a_bad_field) {
    TempFolder temp;
    ServiceClient client;
    ASSERT_TRUE(client.net.GetConfig());
    // The logged payload of the real configuration serves as the template for the scripted
    // variants.
    const Json::Value real = Log("/Speed/Config/getConfig")[0]["reply"]["payload"];
    Json::Value payload = real;
    // The payload may be logged as JSON text, in which case it is parsed into an object.
    if (real.isString()) {
        ASSERT_TRUE(ParseJson(real.asString(), &payload));
    }
    ASSERT_TRUE(payload.isObject());

    // The MD5 names the file: a path in its place is never used, and nothing is fetched for it.
    Json::Value traversal = payload;
    // An MD5 field holding a relative path, which as a file name would point outside the folder.
    traversal["acl_md5"] = "..\\..\\evil";
    Json::Value reply;
    reply["payload"] = traversal;
    Script("/Speed/Config/getConfig", reply);
    // Counts the earlier ACL fetches, so the check below can see whether this call added one.
    const size_t fetched = Log("/files/acl.txt").size();
    ASSERT_TRUE(client.net.GetConfig());
    ServerConfig config;
    ASSERT_TRUE(client.data->GetServerConfig(&config));
    EXPECT_EQ(config.aclPath, L"");
    EXPECT_EQ(Log("/files/acl.txt").size(), fetched);

    // A numeric field sent as a number fails the whole configuration before anything is applied.
    client.data->SetPingInterval(42);
    lastServerTime = 0;
    client.net.SetServerTimeSink(&RecordServerTime);
    for (const char* field : {"pingtime", "timestamp", "server_id"}) {
        Json::Value bad = payload;
        // The number 30 takes the place of the decimal text the service normally sends in that
        // field.
        bad[field] = 30;
        reply["payload"] = bad;
        Script("/Speed/Config/getConfig", reply);
        EXPECT_FALSE(client.net.GetConfig()) << field;
        EXPECT_EQ(client.data->GetPingInterval(), 42) << field;
        EXPECT_EQ(lastServerTime, 0) << field;
        ASSERT_TRUE(client.data->GetServerConfig(&config));
        EXPECT_EQ(config.aclPath, L"") << field; // the record of the previous configuration stays
    }
}

TEST_F(NetManagerEndpoints, line_list_is_replaced_only_by_a_whole_good_reply) {
    ServiceClient client;
    SignIn(client);
    int code = 0;
    std::wstring error;
    ASSERT_TRUE(client.net.GetLines(&code, &error));
    const std::deque<LineItem> lines = client.data->GetLineList();
    std::string seen;
    for (const LineItem& item : lines)
        seen += std::to_string(item.lineId) + "/" + std::to_string(item.mode) + " ";
    EXPECT_EQ(seen, "101/1 101/2 102/1 103/2 104/1 104/2 ");
    EXPECT_EQ(lines[0].name, L"华东电信一区");
    EXPECT_EQ(lines[0].englishName, L"East China Telecom 1");
    EXPECT_EQ(lines[0].ping, 35);
    // server_id goes out as -1 while no configuration is stored.
    EXPECT_EQ(FormValue(Log("/Speed/Server/getLines")[0], "server_id"), "-1"); // before any configuration

    // modes is a text of mode digits. "21" and "1,2" each give modes 1 and 2, in ascending order,
    // while "" and "3" give none. A ping of "abc" becomes 0, and " 12" is read as 12.
    Script("/Speed/Server/getLines", Reply(R"({"payload": {"line_list": [
        {"line_id": "1", "ping": "abc", "name": "甲", "en_name": "A", "modes": "21"},
        {"line_id": " 12", "ping": "5", "name": "乙", "en_name": "B", "modes": "2"},
        {"line_id": "3", "ping": "5", "name": "丙", "en_name": "C", "modes": ""},
        {"line_id": "4", "ping": "5", "name": "丁", "en_name": "D", "modes": "3"},
        {"line_id": "5", "ping": "8", "name": "戊", "en_name": "E", "modes": "1,2"}]}})"));
    ServerConfig zero;
    zero.serverId = 0;
    // A stored configuration with server id 0, which getLines then sends.
    client.data->SetServerConfig(zero);
    ASSERT_TRUE(client.net.GetLines(&code, &error));
    EXPECT_EQ(FormValue(Log("/Speed/Server/getLines")[1], "server_id"), "0");
    seen.clear();
    for (const LineItem& item : client.data->GetLineList())
        seen += std::to_string(item.lineId) + "/" + std::to_string(item.mode) + "/" + std::to_string(item.ping) + " ";
    EXPECT_EQ(seen, "1/1/0 1/2/0 12/2/5 5/1/8 5/2/8 ");

    const std::deque<LineItem> before = client.data->GetLineList();
    // Each of these fails as a whole: a numeric line id, an element that is not an object, a list
    // given as an object with members, and no payload.
    const char* broken[] = {
        R"({"payload": {"line_list": [{"line_id": "1", "ping": "1", "modes": "1"}, {"line_id": 7, "ping": "1"}]}})",
        R"({"payload": {"line_list": [{"line_id": "1", "ping": "1", "modes": "1"}, "line"]}})",
        R"({"payload": {"line_list": {"line_id": "1"}}})",
        R"({"data": "00"})",
    };
    for (const char* reply : broken) {
        Script("/Speed/Server/getLines", Reply(reply));
        code = -1;
        EXPECT_FALSE(client.net.GetLines(&code, &error)) << reply;
        EXPECT_EQ(code, 10001) << reply;
        EXPECT_EQ(error, L"数据解析异常") << reply;
        // The list from before keeps its size.
        EXPECT_EQ(client.data->GetLineList().size(), before.size()) << reply;
    }

    // No list, or a value that is no list at all, is an empty list.
    for (const char* reply :
         {R"({"payload": {}})", R"({"payload": {"line_list": "none"}})", R"({"payload": {"line_list": 3}})",
          R"({"payload": {"line_list": true}})", R"({"payload": {"line_list": {}}})"}) {
        // Restores the full list, so each case shows that it cleared it.
        client.data->SetLineList(before);
        Script("/Speed/Server/getLines", Reply(reply));
        EXPECT_TRUE(client.net.GetLines(&code, &error)) << reply;
        EXPECT_TRUE(client.data->GetLineList().empty()) << reply;
    }
}

TEST_F(NetManagerEndpoints, line_connection_details) {
    ServiceClient client;
    SignIn(client);
    int code = 0;
    std::wstring error;
    LineInfo out;
    ASSERT_TRUE(client.net.GetLineInfo(&code, &error, 101, 1, &out));
    EXPECT_EQ(out.dedicatedId, 11);
    EXPECT_EQ(out.entranceId, 2101);
    EXPECT_EQ(out.exportId, 3101);
    EXPECT_EQ(out.port, 18601);
    EXPECT_EQ(out.entranceIp, "127.0.0.1");
    EXPECT_EQ(out.userName, "vpn101");
    EXPECT_EQ(out.password, "Vp101secret");
    LineInfo stored;
    EXPECT_EQ(client.data->GetLineInfo(&stored)->userName, "vpn101");

    EXPECT_FALSE(client.net.GetLineInfo(&code, &error, 102, 2, &out)); // line 102 offers mode 1 only
    EXPECT_EQ(code, 10009);
    EXPECT_FALSE(error.empty());
    // The refused request leaves the output of the earlier call as it was.
    EXPECT_EQ(out.userName, "vpn101");
}

TEST_F(NetManagerEndpoints, heartbeat_hides_nine_failures_then_reports_the_connection_lost) {
    ServiceClient client;
    SignInOnLine101(client);
    int code = 0;
    std::wstring error;

    // Outside a run nothing is sent.
    EXPECT_FALSE(client.net.PingLink(&code, &error));
    // This code marks a heartbeat refused locally, before any request.
    EXPECT_EQ(code, NetManager::kHeartbeatOutsideRun);
    EXPECT_EQ(Log("/Speed/Server/pingLink").size(), 0u);

    // Before any acceleration the elapsed time is 0 (the start report sends the run's first heartbeat).
    ASSERT_TRUE(client.net.SuccessUp(101));
    EXPECT_FALSE(client.net.PingLink(&code, &error)); // line 0 is no open line
    const Json::Value early = Log("/Speed/Server/pingLink");
    ASSERT_EQ(early.size(), 2u);
    for (const Json::Value& ping : early)
        EXPECT_EQ(FormValue(ping, "speed_times"), "0");

    client.data->SetAccelState(1, true, 101);
    ASSERT_TRUE(client.net.PingLink(&code, &error)) << WideToUtf8(error);
    EXPECT_EQ(code, 10001);
    // The silence watch takes its time from the test clock, so the answer moved it to clock.now.
    EXPECT_EQ(client.net.GetLastResponseTick(), static_cast<DWORD>(client.clock.now));
    const Json::Value ping = Log("/Speed/Server/pingLink")[2];
    EXPECT_EQ(FormNames(ping), "account,dedicated_id,entrance_id,export_id,line_id,line_port,mode,netflow,speed_"
                               "times,token,ts,sign");
    EXPECT_EQ(FormValue(ping, "account"), "vpn101");
    EXPECT_EQ(FormValue(ping, "dedicated_id"), "11");
    EXPECT_EQ(FormValue(ping, "entrance_id"), "2101");
    EXPECT_EQ(FormValue(ping, "export_id"), "3101");
    EXPECT_EQ(FormValue(ping, "line_id"), "101");
    EXPECT_EQ(FormValue(ping, "line_port"), "18601");
    EXPECT_EQ(FormValue(ping, "mode"), "1");
    EXPECT_EQ(FormValue(ping, "netflow"), "0");
    // speed_times is at most 5 this soon after the acceleration began.
    EXPECT_LE(std::stoi(FormValue(ping, "speed_times")), 5);
    EXPECT_EQ(FormValue(ping, "token"), client.data->GetToken());

    const DWORD answered = client.net.GetLastResponseTick();
    const Json::Value twoCloses = Reply(R"({"close": true, "count": 2})"); // the attempt and its resend
    // Eleven failed heartbeats in a row. Those up to kToleratedPingFailures still return true with
    // 10001 and an error text; the rest return false with code 0 and the lost-connection text.
    for (int failure = 1; failure <= 11; ++failure) {
        Script("/Speed/Server/pingLink", twoCloses);
        code = -1;
        error.clear();
        const bool ok = client.net.PingLink(&code, &error);
        if (failure <= NetManager::kToleratedPingFailures) {
            EXPECT_TRUE(ok) << failure;
            EXPECT_EQ(code, 10001) << failure;
            EXPECT_FALSE(error.empty()) << failure;
        } else {
            EXPECT_FALSE(ok) << failure;
            EXPECT_EQ(code, 0) << failure;
            EXPECT_EQ(error, L"与服务器断开连接") << failure;
        }
        // No failed exchange moves the silence watch.
        EXPECT_EQ(client.net.GetLastResponseTick(), answered) << failure;
    }

    // A refusal is an answer: it ends the series and moves the silence watch.
    Script("/Speed/Server/pingLink", Reply(R"({"code": 10004, "message": "服务时间已用完"})"));
    EXPECT_FALSE(client.net.PingLink(&code, &error));
    EXPECT_EQ(code, 10004);
    EXPECT_EQ(error, L"服务时间已用完");
    EXPECT_NE(client.net.GetLastResponseTick(), answered);
    Script("/Speed/Server/pingLink", twoCloses);
    // After the refusal ended the series, a failure is hidden again as the first of a new one.
    EXPECT_TRUE(client.net.PingLink(&code, &error));
    EXPECT_EQ(code, 10001);
}

TEST_F(NetManagerEndpoints, a_heartbeat_reply_with_a_code_but_a_broken_rest_is_the_first_failure_of_a_new_series) {
    ServiceClient client;
    AccelerateOnLine101(client);
    int code = 0;
    std::wstring error;
    const Json::Value twoCloses = Reply(R"({"close": true, "count": 2})"); // the attempt and its resend
    // Five hidden failures build up a series that the broken refusal below must reset.
    for (int failure = 1; failure <= 5; ++failure) {
        Script("/Speed/Server/pingLink", twoCloses);
        ASSERT_TRUE(client.net.PingLink(&code, &error)) << failure;
    }
    // A refusal whose message is an object: the code was read, so the service is there, but the exchange failed.
    Script("/Speed/Server/pingLink", Reply(R"({"code": 10004, "message": {"text": "服务时间已用完"}})"));
    // Advances the test clock, so the moved watch can be told apart from the old one.
    client.clock.now += 5000;
    EXPECT_TRUE(client.net.PingLink(&code, &error));
    EXPECT_EQ(code, 10001);
    EXPECT_EQ(error, L"数据解析异常");
    EXPECT_EQ(client.net.GetLastResponseTick(), static_cast<DWORD>(client.clock.now)) << "the silence watch moves";
    // That was failure 1 of a new series: eight more are hidden, the ninth reports the connection lost.
    for (int failure = 2; failure <= 10; ++failure) {
        Script("/Speed/Server/pingLink", twoCloses);
        code = -1;
        const bool ok = client.net.PingLink(&code, &error);
        EXPECT_EQ(ok, failure <= NetManager::kToleratedPingFailures) << failure;
        EXPECT_EQ(code, failure <= NetManager::kToleratedPingFailures ? 10001 : 0) << failure;
    }
}

TEST_F(NetManagerEndpoints, heartbeats_of_an_ended_run_are_neither_sent_nor_counted_and_the_end_report_waits) {
    ServiceClient client;
    AccelerateOnLine101(client);
    int code = 0;
    std::wstring error;
    ASSERT_TRUE(client.net.PingLink(&code, &error)) << WideToUtf8(error);
    const DWORD answered = client.net.GetLastResponseTick();

    // A heartbeat on the way while the run ends: its slow refusal is not counted, and the end report waits for it.
    Script("/Speed/Server/pingLink", Reply(R"({"delay_ms": 1500, "code": 10004, "message": "服务时间已用完"})"));
    // The clock moves, so a late reply that was counted would show up as a new response tick.
    client.clock.now += 5000;
    std::atomic<bool> lateDone{false};
    int lateCode = 0;
    std::wstring lateError;
    // The slow heartbeat runs on its own thread while the main thread ends the run.
    std::thread late([&] {
        (void)client.net.PingLink(&lateCode, &lateError);
        lateDone = true;
    });
    // The start report's heartbeat, the one above and the late one.
    (void)LoggedAtLeast("/Speed/Server/pingLink", 3);
    // Closes the run and returns its id for the end report; 0 means there is no end to report.
    const unsigned run = client.net.EndHeartbeats();
    EXPECT_NE(run, 0u) << "a run whose reports went out has an end to report";
    // Passing the run id ties the end report to this run.
    EXPECT_TRUE(client.net.EndUp(101, 200, 10, 20, run));
    EXPECT_TRUE(lateDone.load()) << "the end report went out before the heartbeat on the way had ended";
    late.join();
    // The late heartbeat finished outside its run, so it gives the outside-run code instead of the
    // refusal.
    EXPECT_EQ(lateCode, NetManager::kHeartbeatOutsideRun);
    EXPECT_EQ(client.net.GetLastResponseTick(), answered) << "a reply after its run ended was counted";

    // Once the run has ended no heartbeat goes out, until the next run.
    EXPECT_FALSE(client.net.PingLink(&code, &error));
    EXPECT_EQ(code, NetManager::kHeartbeatOutsideRun);
    // Still three, since the refused call sent nothing.
    EXPECT_EQ(Log("/Speed/Server/pingLink").size(), 3u);
    ASSERT_TRUE(client.net.SuccessUp(101)); // with the run's first heartbeat
    EXPECT_TRUE(client.net.PingLink(&code, &error)) << WideToUtf8(error);
    // Two more: the start report's heartbeat and this one.
    EXPECT_EQ(Log("/Speed/Server/pingLink").size(), 5u);
}

// Runs follow one another: the next one opens once the end report of the last has its answer, and the failed
// heartbeats of the last one do not count towards the next one's limit.
TEST_F(NetManagerEndpoints, a_new_run_waits_for_the_last_end_report_and_counts_its_own_failures_only) {
    ServiceClient client;
    SignInOnLine101(client);
    client.data->SetAccelState(1, true, 101);
    ASSERT_TRUE(client.net.SuccessUp(101));
    int code = 0;
    std::wstring error;
    const Json::Value twoCloses = Reply(R"({"close": true, "count": 2})"); // the attempt and its resend
    // Uses up every failure the first run tolerates, so one more in that run would report the
    // loss.
    for (int failure = 1; failure <= NetManager::kToleratedPingFailures; ++failure) {
        Script("/Speed/Server/pingLink", twoCloses);
        ASSERT_TRUE(client.net.PingLink(&code, &error)) << failure;
    }

    // The run ends and its end report is slow to be answered; the next run begins meanwhile.
    const unsigned run = client.net.EndHeartbeats();
    // The service holds back its answer to the end report for 1.5 s.
    Script("/Speed/Server/endUp", Reply(R"({"delay_ms": 1500})"));
    std::thread ending([&] { EXPECT_TRUE(client.net.EndUp(101, 200, 10, 20, run)); });
    (void)LoggedAtLeast("/Speed/Server/endUp", 1);
    // The first heartbeat of the new run, the one its start report sends, fails too.
    Script("/Speed/Server/pingLink", twoCloses);
    // This start has to wait until the end report above has its answer.
    ASSERT_TRUE(client.net.SuccessUp(101));
    // Read before the end thread is joined, so a logged reply here means the answer came before
    // the new run opened.
    const Json::Value ended = Log("/Speed/Server/endUp");
    ending.join();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0]["reply"].isNull()) << "the next run began while the last one's end report was unanswered";

    // The new run's second failure is its second: hidden like the others.
    Script("/Speed/Server/pingLink", twoCloses);
    code = -1;
    // True, because the failure count started over with the new run.
    EXPECT_TRUE(client.net.PingLink(&code, &error));
    EXPECT_EQ(code, 10001);
}

// The next run waits for the end report of the last run itself, until it has its answer or was given up: an answer
// to another end report (here one of no run) does not let it open, nor does the time a report could take, and a
// start stopped during that wait sends nothing and leaves no end to report.
TEST_F(NetManagerEndpoints, only_the_last_runs_own_end_report_lets_the_next_run_open) {
    ServiceClient client(1); // two failed exchanges take a few seconds
    SignInOnLine101(client);
    client.data->SetAccelState(1, true, 101);
    ASSERT_TRUE(client.net.SuccessUp(101));
    const unsigned first = client.net.EndHeartbeats();
    ASSERT_NE(first, 0u);

    // A manual-reset event, set just after the thread starts, so that start is stopped while it
    // waits for the first run's end report.
    const UniqueKernelHandle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread stopped([&] { EXPECT_FALSE(client.net.SuccessUp(101, stop.get())); });
    ::SetEvent(stop.get());
    stopped.join();
    EXPECT_EQ(client.net.EndHeartbeats(), 0u) << "a run that sent nothing has an end to report";

    // This start has to wait too; the end report on the next line names no run and does not
    // release it.
    std::thread next([&] { EXPECT_TRUE(client.net.SuccessUp(101)); });
    EXPECT_TRUE(client.net.EndUp(101, 200, 0, 0));
    // The first run's end report goes out late: later than two whole exchanges, both attempts at their limits.
    ::Sleep(15000);
    // Only this report, for the first run, lets the waiting start go on.
    EXPECT_TRUE(client.net.EndUp(101, 200, 10, 20, first));
    next.join();
    const Json::Value ends = Log("/Speed/Server/endUp");
    const Json::Value starts = Log("/Speed/Server/successUp");
    ASSERT_EQ(ends.size(), 2u);
    ASSERT_EQ(starts.size(), 2u) << "the stopped start sent its report";
    // The service logs a reply before sending it: a request sent once the client had it comes later.
    const double startAfterAnswer = starts[1]["time"].asDouble() - ends[1]["reply"]["time"].asDouble();
    EXPECT_GE(startAfterAnswer, 0.0) << "the next run opened before the last run's end report had its answer";
}

TEST_F(NetManagerEndpoints, reports_send_their_fields) {
    ServiceClient client;
    SignInOnLine101(client);
    int code = 0;
    std::wstring error;

    // A refused start report still sends the first heartbeat.
    Script("/Speed/Server/successUp", Reply(R"({"code": 10011, "message": "登录已失效"})"));
    // The result is not checked; only what was sent matters here.
    client.net.SuccessUp(101);
    const Json::Value log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2]["path"].asString(), "/Speed/Server/successUp");
    EXPECT_EQ(log[log.size() - 1]["path"].asString(), "/Speed/Server/pingLink");
    const Json::Value& up = log[log.size() - 2];
    EXPECT_EQ(FormNames(up), "clinet_info,line_id,token,ts,sign");
    EXPECT_EQ(FormValue(up, "clinet_info"), client.data->GetDeviceFingerprint());
    // The fingerprint sent must not be "0".
    EXPECT_NE(client.data->GetDeviceFingerprint(), "0");

    // A refused start report leaves a log line only when the service said something.
    for (const auto& refusal : {std::make_pair(R"({"code": 10011, "message": ""})", false),
                                std::make_pair(R"({"code": 10011, "message": "登录已失效"})", true)}) {
        Script("/Speed/Server/successUp", Reply(refusal.first));
        // Marks the current end of the log, so only the lines this call writes are searched.
        const size_t mark = ReadTestLog().size();
        client.net.SuccessUp(101);
        // The number searched for is the failure number that the ordering test lists for
        // successUp.
        EXPECT_EQ(ReadTestLogSince(mark).find(L" 1618]") != std::wstring::npos, refusal.second) << refusal.first;
    }

    // The stop reason is not sent.
    EXPECT_TRUE(client.net.EndUp(101, 109, 90, 2048));
    const Json::Value end = Log("/Speed/Server/endUp")[0];
    // The stop reason, 109, appears under no name.
    EXPECT_EQ(FormNames(end), "line_id,netflow,speed_times,token,ts,sign");
    EXPECT_EQ(FormValue(end, "netflow"), "2048");
    EXPECT_EQ(FormValue(end, "speed_times"), "90");

    AccError failure;
    failure.type = AccError::kTypeStartFailed;
    failure.code = 103;
    failure.SetMessage(L"no free engine port 端口");
    EXPECT_TRUE(client.net.ErrorLog(failure));
    const Json::Value report = Log("/Speed/Server/errorLog")[0];
    EXPECT_EQ(FormNames(report), "error_code,error_msg,error_type,token,ts,sign");
    EXPECT_EQ(FormValue(report, "error_code"), "103");
    EXPECT_EQ(FormValue(report, "error_msg"), "no free engine port 端口");
    // kTypeStartFailed goes out as 10001.
    EXPECT_EQ(FormValue(report, "error_type"), "10001");
    failure.SetMessage(std::wstring(600, L'm'));
    // A 600-character message is cut to 511 characters.
    EXPECT_EQ(std::wstring(failure.message), std::wstring(511, L'm'));

    // The process list goes without a token, in Base64.
    EXPECT_TRUE(client.net.SignMd5Log("Lorvane.exe|\xE6\xB8\xB8\xE6\x88\x8F", &code, &error));
    const Json::Value md5Log = Log("/Speed/Server/signMd5Log")[0];
    EXPECT_EQ(FormNames(md5Log), "process_list,ts,sign");
    EXPECT_EQ(FormValue(md5Log, "process_list"), "TG9ydmFuZS5leGV85ri45oiP");
}

TEST_F(NetManagerEndpoints, process_list_report_failures_carry_the_reply_text) {
    ServiceClient client;
    // A reply that is not JSON, a code sent as text, and a refusal. The first two keep code -1 and
    // give the body as received; the refusal gives the service's code and message.
    const struct {
        const char* reply;
        int code;
        const char* error; // null: the reply body as received
    } cases[] = {
        {R"({"body": "<html>维护中</html>"})", -1, "<html>维护中</html>"},
        {R"({"code": "10001"})", -1, nullptr},
        {R"({"code": 10003, "message": "参数错误：process_list"})", 10003, "参数错误：process_list"},
    };
    for (const auto& c : cases) {
        Script("/Speed/Server/signMd5Log", Reply(c.reply));
        int code = -1;
        std::wstring error;
        EXPECT_FALSE(client.net.SignMd5Log("a.exe", &code, &error)) << c.reply;
        EXPECT_EQ(code, c.code) << c.reply;
        // A null expectation is compared with the body the service logged for its last reply.
        EXPECT_EQ(WideToUtf8(error), c.error != nullptr ? c.error : ReplyBody("/Speed/Server/signMd5Log")) << c.reply;
    }
}

// Every request emits its parameters in ascending order of their names (the service checks the signature in the
// order received, so only its order flag shows a wrong one), and logs its retry and failure under its own lines.
TEST_F(NetManagerEndpoints, every_request_sends_its_parameters_in_order_and_logs_under_its_own_lines) {
    TempFolder temp;
    ServiceClient client;
    SignInOnLine101(client);
    using Call = std::function<void(NetManager&)>;
    const auto standard = [](bool (NetManager::*operation)(int*, std::wstring*)) {
        return [operation](NetManager& net) {
            int code = 0;
            std::wstring error;
            (void)(net.*operation)(&code, &error);
        };
    };
    const struct {
        const char* path;
        Call call;
        const char* names;
        // The number that the log line of the resend carries.
        int retryLine;
        int failureLine; // the line that keeps the transfer text of the failed resend
    } cases[] = {
        {"/Speed/Index/index", [](NetManager& net) { (void)net.Index(ApiHostUrl(1)); }, "ts,sign", 306, 355},
        {"/Speed/Config/checkVersion",
         [](NetManager& net) {
             int code = 0;
             std::string offer;
             (void)net.CheckVersion(&code, &offer);
         },
         "ts,sign", 393, 426},
        {"/Speed/Config/getConfig", [](NetManager& net) { (void)net.GetConfig(); }, "ts,sign", 463, 618},
        {"/Speed/User/register",
         [](NetManager& net) {
             int code = 0;
             std::wstring error;
             (void)net.Register(&code, &error, "order check", "secret1");
         },
         "password,ts,username,sign", 669, 728},
        {"/Speed/User/login",
         [](NetManager& net) {
             int code = 0;
             std::wstring error;
             (void)net.Login(&code, &error, "demo", "demo123");
         },
         "password,ts,username,sign", 778, 837},
        {"/Speed/User/getUser", standard(&NetManager::GetUser), "token,ts,sign", 881, 930},
        {"/Speed/User/setPassword",
         [](NetManager& net) {
             int code = 0;
             std::wstring error;
             (void)net.SetPassword(&code, &error, L"demo123");
         },
         "password,token,ts,sign", 980, 1018},
        {"/Speed/User/getServerTime", standard(&NetManager::GetServerTime), "token,ts,sign", 1062, 1111},
        {"/Speed/User/extendToken", standard(&NetManager::ExtendToken), "token,ts,sign", 1155, 1192},
        {"/Speed/Recharge/payCard",
         [](NetManager& net) {
             int code = 0;
             std::wstring error;
             (void)net.PayCard(&code, &error, L"no such card");
         },
         "card_code,token,ts,sign", 1242, 1279},
        {"/Speed/Server/getLines", standard(&NetManager::GetLines), "server_id,token,ts,sign", 1337, 1404},
        {"/Speed/Server/getLineInfo",
         [](NetManager& net) {
             int code = 0;
             std::wstring error;
             LineInfo info;
             (void)net.GetLineInfo(&code, &error, 101, 1, &info);
         },
         "line_id,mode,token,ts,sign", 1463, 1516},
        {"/Speed/Server/successUp", [](NetManager& net) { net.SuccessUp(101); }, "clinet_info,line_id,token,ts,sign",
         1576, 1618},
        {"/Speed/Server/endUp", [](NetManager& net) { (void)net.EndUp(101, 200, 60, 10); },
         "line_id,netflow,speed_times,token,ts,sign", 1691, 1727},
        {"/Speed/Server/signMd5Log",
         [](NetManager& net) {
             int code = 0;
             std::wstring error;
             (void)net.SignMd5Log("a.exe", &code, &error);
         },
         "process_list,ts,sign", 1774, 1805},
        {"/Speed/Server/pingLink", standard(&NetManager::PingLink),
         "account,dedicated_id,entrance_id,export_id,line_id,line_port,mode,netflow,speed_times,token,ts,sign", 1927,
         1974},
        {"/Speed/Server/errorLog", [](NetManager& net) { (void)net.ErrorLog(AccError()); },
         "error_code,error_msg,error_type,token,ts,sign", 2046, 2082},
    };
    // Each expected log line ends with its number followed by "]" and this transport text.
    const std::wstring transport = L"]Server returned nothing (no headers, no data)\r\n";
    for (const auto& c : cases) {
        c.call(client.net);
        const Json::Value sent = Log(c.path);
        ASSERT_FALSE(sent.empty()) << c.path;
        const Json::Value& entry = sent[sent.size() - 1];
        EXPECT_EQ(FormNames(entry), c.names) << c.path;
        // Flags the service set on the logged request: names in ascending order and a signature
        // that matches.
        EXPECT_TRUE(entry["names_ascending"].asBool()) << c.path;
        EXPECT_TRUE(entry["signature_valid"].asBool()) << c.path;

        // Both the attempt and its resend meet a closed connection, so the call logs its retry and
        // then its failure.
        Script(c.path, Reply(R"({"close": true, "count": 2})"));
        const size_t mark = ReadTestLog().size();
        c.call(client.net);
        const std::wstring log = ReadTestLogSince(mark);
        EXPECT_NE(log.find(L" " + std::to_wstring(c.retryLine) + transport), std::wstring::npos) << c.path;
        EXPECT_NE(log.find(L" " + std::to_wstring(c.failureLine) + transport), std::wstring::npos) << c.path;
    }
}
