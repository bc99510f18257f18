// The sign-in and account window against the local service: typed, registered and automatic sign-ins, the saved
// sign-in forgotten when it fails, password change, recharge cards, the input checks and the trimming of typed text.

#include "client/RegisterAndLoginWnd.h"

#include "foundation/StringUtil.h"
#include "tests/client/DialogTestSupport.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/service/DevService.h"
#include "uilib/core/UIControl.h"
#include "uilib/core/UITabLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SkinUI;

namespace {

// Every control the window looks up, on five tabs, with the inputs as rich edits as in the skin.
const wchar_t kLayout[] = LR"(<Window size="400,300" caption="0,0,0,30">
  <VerticalLayout>
    <HorizontalLayout height="30">
      <Label name="title_name_lab" />
      <Button name="close_btn" width="30" />
    </HorizontalLayout>
    <TabLayout name="main_tab">
      <VerticalLayout>
        <RichEdit name="login_account_edit" height="24" />
        <RichEdit name="login_pwd_edit" height="24" />
        <Button name="forget_pwd_btn" height="20" />
        <Button name="login_btn" height="20" />
        <Button name="to_register_btn" height="20" />
      </VerticalLayout>
      <VerticalLayout>
        <RichEdit name="register_account_edit" height="24" />
        <RichEdit name="register_pwd_edit" height="24" />
        <RichEdit name="register_verify_pwd_edit" height="24" />
        <Button name="register_btn" height="20" />
        <Button name="to_login_btn" height="20" />
      </VerticalLayout>
      <VerticalLayout>
        <Button name="to_qq_btn" height="20" showhtml="true" />
        <Button name="qq_sure_btn" height="20" />
      </VerticalLayout>
      <VerticalLayout>
        <RichEdit name="new_pwd_edit" height="24" />
        <Button name="reset_pwd_btn" height="20" />
      </VerticalLayout>
      <VerticalLayout>
        <Button name="recharge_qq_btn" height="20" showhtml="true" />
        <RichEdit name="recharge_code_edit" height="24" />
        <Button name="recharge_btn" height="20" />
      </VerticalLayout>
    </TabLayout>
    <VerticalLayout name="init_loading_ver" height="30">
      <Label name="main_loading_lab" />
    </VerticalLayout>
  </VerticalLayout>
</Window>)";

// The window on the test layout; its message boxes are recorded and answered with "确定".
class SignInWindow : public CRegisterAndLoginWnd {
public:
    // The page number picks the starting page. In these tests 1 shows tab 1 (register), 2 shows
    // tab 0 (sign-in), 3 shows tab 3 (password change) and 4 shows tab 4 (recharge). The window is
    // created hidden, so no test needs a visible desktop.
    explicit SignInWindow(int page) : CRegisterAndLoginWnd(page, kLayout) { CreateHiddenDialog(*this, L"注册登录"); }

    // Every box must use the fixed caption and button value 1. The text is kept as UTF-8 so the
    // tests can compare it with narrow literals.
    int ShowMessage(const std::wstring& title, const std::wstring& text, int buttons) override {
        EXPECT_EQ(title, L"Korvessa");
        EXPECT_EQ(buttons, 1);
        messages.push_back(WideToUtf8(text));
        return 1;
    }

    // A missing control fails the current test and names the control, instead of failing without
    // saying which control was absent.
    CControlUI* Control(const wchar_t* name) {
        CControlUI* control = GetManager().FindControlByName(name);
        EXPECT_NE(control, nullptr) << WideToUtf8(name);
        return control;
    }
    std::wstring Text(const wchar_t* name) { return Control(name)->GetText().GetData(); }
    void Type(const wchar_t* name, const wchar_t* text) { Control(name)->SetText(text); }
    // The notification goes straight through the manager rather than through mouse input, so the
    // window's handler has already run when Click returns. This is why a test can check Busy right
    // after a click.
    void Click(const wchar_t* name) { GetManager().SendNotification(Control(name), L"click"); }
    // The loading strip is shown only while a request is outstanding, so its visibility serves as
    // the busy flag.
    bool Busy() { return Control(L"init_loading_ver")->IsVisible(); }
    // The page "main_tab" shows.
    int SelectedTab() {
        // Only one page of the tab layout is visible at a time. The first visible item is taken as
        // the selected page, and -1 means none is visible.
        auto* tab = dynamic_cast<CTabLayoutUI*>(Control(L"main_tab"));
        for (int i = 0; i < tab->GetCount(); ++i) {
            if (tab->GetItemAt(i)->IsVisible())
                return i;
        }
        return -1;
    }
    // Waits for the next message box.
    bool WaitForMessage() {
        // The count is taken before pumping, so a box shown earlier cannot end the wait. PumpUntil
        // returns false if no new box appears in time.
        const size_t seen = messages.size();
        return PumpUntil([&] { return messages.size() > seen; });
    }

    std::vector<std::string> messages;
};

// This counts every request the local service has logged for path since its last reset.
size_t Requests(const char* path) {
    return devservice::Log(path).size();
}

} // namespace

// TrimTypedText strips each kind of blank from both ends, one kind per pass. Every expected value
// follows if line feeds go first, spaces and carriage returns come later, and carriage returns go
// before tabs. Traced on "\r\n\tname\t\n": the line-feed pass drops only the trailing line feed,
// because the front is a carriage return. The carriage-return pass then drops the leading one. The
// tab pass drops only the trailing tab, because the front is now a line feed. That leaves
// "\n\tname". Blanks between other characters, as in "a b", are never touched.
TEST(RegisterAndLoginWnd, typed_text_loses_line_breaks_spaces_and_tabs_one_kind_at_a_time) {
    const struct {
        const wchar_t* typed;
        const wchar_t* used;
    } cases[] = {
        {L"  demo", L"demo"},
        {L"demo123 ", L"demo123"},
        {L"\n\r\tname\t\r\n", L"name"},
        {L"name \t", L"name "},           // spaces go before tabs
        {L" \nname", L"\nname"},          // line breaks go before spaces
        {L"\r\n\tname\t\n", L"\n\tname"}, // the carriage return shields the line break and the tab
        {L" \t\r\n ", L"\r\n"},
        {L"a b", L"a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimTypedText(c.typed), c.used) << WideToUtf8(c.typed);
}

// Sign-in runs twice against the demo account: a refused password first, then the right one.
// Between them the window must go back to idle and stay open.
TEST(RegisterAndLoginWnd, typed_sign_in_closes_with_one_and_a_wrong_password_shows_the_service_text) {
    DialogServiceBed bed;
    {
        SignInWindow window(2);
        // Page 2 starts an automatic sign-in while it opens. The test waits for that attempt to
        // end before typing, so its busy state is not mixed up with the typed attempt.
        ASSERT_TRUE(PumpUntil([&] { return !window.Busy(); })); // nothing saved: the automatic attempt gives up
        // The blanks around both values are trimmed before sending, which the logged form values
        // checked below confirm.
        window.Type(L"login_account_edit", L"  demo\t");
        window.Type(L"login_pwd_edit", L"wrong99 ");
        window.Click(L"login_btn");
        EXPECT_TRUE(window.Busy());
        EXPECT_EQ(window.Text(L"main_loading_lab"), L"正在登录...");
        ASSERT_TRUE(window.WaitForMessage());
        EXPECT_EQ(window.messages.back(), "账号或密码错误");
        EXPECT_FALSE(window.Busy());
        EXPECT_TRUE(::IsWindow(window.GetWindowHandle())) << "a refused sign-in keeps the window open";

        window.Type(L"login_pwd_edit", L"demo123 ");
        window.Click(L"login_btn");
        // RunModalWithin runs the window's modal loop and returns its result. A successful sign-in
        // ends the window with 1.
        EXPECT_EQ(RunModalWithin(window), 1);
    }
    const Json::Value logins = devservice::Log("/Speed/User/login");
    // The log holds the refused attempt and then the accepted one.
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(devservice::FormValue(logins[1], "username"), "demo");
    EXPECT_EQ(devservice::FormValue(logins[1], "password"), "demo123");
    // The local service assigns the demo account the id 1001.
    EXPECT_EQ(bed.data().GetUserId(), 1001);
    // The saved account starts with the name and password, each followed by a bar: "demo" (4) +
    // "|" + "demo123" (7) + "|" is 13 characters. Only those 13 characters are compared.
    EXPECT_EQ(bed.scratch().SavedAccount().substr(0, 13), L"demo|demo123|");
}

// A new account can be registered only once. The second registration of the same name is refused
// by the service, and the window stays open.
TEST(RegisterAndLoginWnd, registration_signs_the_new_account_in) {
    DialogServiceBed bed;
    {
        SignInWindow window(1);
        EXPECT_EQ(window.SelectedTab(), 1);
        EXPECT_EQ(window.Text(L"title_name_lab"), L"注册");
        window.Type(L"register_account_edit", L" newbie");
        window.Type(L"register_pwd_edit", L"secret1");
        // The trailing line feed is trimmed, so the check that both passwords match compares
        // "secret1" with "secret1".
        window.Type(L"register_verify_pwd_edit", L"secret1\n");
        window.Click(L"register_btn");
        EXPECT_EQ(window.Text(L"main_loading_lab"), L"正在注册...");
        EXPECT_EQ(RunModalWithin(window), 1);
        EXPECT_TRUE(window.messages.empty());
    }
    EXPECT_EQ(devservice::FormValue(devservice::Log("/Speed/User/register")[0], "username"), "newbie");
    // The new id comes from the service, so only a positive value is required.
    EXPECT_GE(bed.data().GetUserId(), 1);
    // "newbie" (6) + "|" + "secret1" (7) + "|" is 15 characters. Registering saves the account
    // just as a typed sign-in does.
    EXPECT_EQ(bed.scratch().SavedAccount().substr(0, 15), L"newbie|secret1|");

    // The name is taken now: the service's refusal is shown and the window stays.
    SignInWindow again(1);
    again.Type(L"register_account_edit", L"newbie");
    again.Type(L"register_pwd_edit", L"secret1");
    again.Type(L"register_verify_pwd_edit", L"secret1");
    again.Click(L"register_btn");
    ASSERT_TRUE(again.WaitForMessage());
    EXPECT_EQ(again.messages.back(), "账号已存在");
    EXPECT_FALSE(again.Busy());
}

// The checks run in a fixed order: account, then password, then the match of both passwords. Each
// failing case hits exactly one check.
TEST(RegisterAndLoginWnd, empty_or_mismatched_input_is_refused_before_anything_is_sent) {
    DialogServiceBed bed;
    struct Case {
        int page;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> typed;
        const wchar_t* button;
        const char* message;
    };
    // The first case has mismatched passwords too. Only the account message appears because the
    // account is blank after trimming, and it is checked first.
    const Case cases[] = {
        {1,
         {{L"register_account_edit", L" \t"}, {L"register_pwd_edit", L"a"}, {L"register_verify_pwd_edit", L"b"}},
         L"register_btn",
         "账号不能为空"},
        {1, {{L"register_account_edit", L"newbie"}}, L"register_btn", "密码不能为空"},
        {1,
         {{L"register_account_edit", L"newbie"},
          {L"register_pwd_edit", L"secret1"},
          {L"register_verify_pwd_edit", L"secret2"}},
         L"register_btn",
         "两次输入的密码不一致"},
        {2, {{L"login_account_edit", L"\r\n"}, {L"login_pwd_edit", L"demo123"}}, L"login_btn", "账号不能为空"},
        {2, {{L"login_account_edit", L"demo"}, {L"login_pwd_edit", L"  "}}, L"login_btn", "密码不能为空"},
        {3, {{L"new_pwd_edit", L"\t"}}, L"reset_pwd_btn", "密码不能为空"},
        {4, {{L"recharge_code_edit", L" "}}, L"recharge_btn", "卡密不能为空"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case starts with an empty service log, so the count compared below covers only this
        // window.
        devservice::Reset();
        SignInWindow window(c.page);
        (void)PumpUntil([&] { return !window.Busy(); }); // the sign-in page's automatic attempt gives up
        // The log is snapshotted after any automatic attempt, so only requests caused by the click
        // would add to it.
        const Json::Value before = devservice::Log();
        for (const auto& [name, text] : c.typed)
            window.Type(name, text);
        window.Click(c.button);
        // Exactly one box is expected, holding the check's own text.
        EXPECT_EQ(window.messages, std::vector<std::string>{c.message});
        EXPECT_FALSE(window.Busy());
        (void)PumpUntil([] { return false; }, 200);
        EXPECT_EQ(devservice::Log().size(), before.size()) << "nothing is sent";
    }
}

// Enter must act only on the page that owns the focused input. A focused control that belongs to
// no page lets the key go on unhandled.
TEST(RegisterAndLoginWnd, enter_submits_the_page_of_the_focused_input_only) {
    DialogServiceBed bed;
    const struct {
        int page;
        const wchar_t* focused;
        const char* message; // nullptr: the key goes on to the manager
    } cases[] = {
        {2, L"login_pwd_edit", "账号不能为空"},           {2, L"login_account_edit", "账号不能为空"},
        {1, L"register_verify_pwd_edit", "账号不能为空"}, {3, L"new_pwd_edit", "密码不能为空"},
        {4, L"recharge_code_edit", "卡密不能为空"},       {2, L"title_name_lab", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.focused));
        SignInWindow window(c.page);
        (void)PumpUntil([&] { return !window.Busy(); });
        // The sign-in account is emptied on every page. A focused sign-in input therefore always
        // yields the empty-account message. On the register page the untyped register account
        // fails the same check.
        window.Type(L"login_account_edit", L"");
        window.GetManager().SetFocusedControl(window.Control(c.focused), false);
        // The key is sent straight to the window, so the focus set just before decides which page
        // is submitted.
        window.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
        if (c.message != nullptr)
            EXPECT_EQ(window.messages, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(window.messages.empty());
    }
}

// Repeated Enter presses must not start a second request while the first is still pending.
TEST(RegisterAndLoginWnd, enter_pressed_again_while_a_request_is_pending_sends_nothing_more) {
    struct Case {
        int page;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> typed;
        const char* path;
        int result;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {2, {{L"login_account_edit", L"demo"}, {L"login_pwd_edit", L"demo123"}}, "/Speed/User/login", 1, {}},
        {1,
         {{L"register_account_edit", L"newbie"},
          {L"register_pwd_edit", L"secret1"},
          {L"register_verify_pwd_edit", L"secret1"}},
         "/Speed/User/register",
         1,
         {}},
        {4, {{L"recharge_code_edit", L"VK-DEMO-DAY-0001"}}, "/Speed/Recharge/payCard", 0, {"充值成功"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case gets its own service bed, so the request counts of one case do not leak into
        // the next.
        DialogServiceBed bed;
        // A recharge card can only be used by a signed-in account, so the recharge case signs in
        // the demo account first.
        if (c.page == 4)
            bed.SignInDemo();
        SignInWindow window(c.page);
        (void)PumpUntil([&] { return !window.Busy(); }); // the sign-in page's automatic attempt gives up
        for (const auto& [name, text] : c.typed)
            window.Type(name, text);
        // Enter is pressed on the last input each page fills in, which is the one a user would
        // press it on.
        window.GetManager().SetFocusedControl(window.Control(c.typed.back().first), false);
        // Ten presses before the first reply can come back: the replies reach the window through its queue.
        for (int press = 0; press < 10; ++press)
            window.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_TRUE(window.Busy());
        // Sign-in and registration end the window with 1. A card recharge ends it with 0 after its
        // success box.
        EXPECT_EQ(RunModalWithin(window), c.result);
        EXPECT_EQ(window.messages, c.messages);
        // One request despite ten presses: the first press made the window busy, and the later
        // presses were ignored.
        EXPECT_EQ(Requests(c.path), 1u);
    }
}

// An opening with a saved token checks it with a single getUser request and never calls login.
TEST(RegisterAndLoginWnd, sign_in_page_uses_the_saved_token_and_sends_no_sign_in) {
    DialogServiceBed bed;
    bed.SignInDemo();
    const std::string token = bed.data().GetToken();
    bed.data().SetToken(std::string()); // as after a new start of the client: only the registry has the token
    // This is the baseline for the assertion that opening the window adds no login request.
    const size_t loginsBefore = Requests("/Speed/User/login");
    {
        SignInWindow window(2);
        // Page 2 is the sign-in page, which is tab 0 of the layout.
        EXPECT_EQ(window.SelectedTab(), 0);
        EXPECT_EQ(window.Text(L"title_name_lab"), L"登录");
        // The saved name is filled into the account field before the automatic sign-in finishes.
        EXPECT_EQ(window.Text(L"login_account_edit"), L"demo");
        EXPECT_EQ(RunModalWithin(window), 1);
        EXPECT_TRUE(window.messages.empty());
    }
    EXPECT_EQ(Requests("/Speed/User/login"), loginsBefore);
    ASSERT_EQ(Requests("/Speed/User/getUser"), 1u);
    // The token read back from storage is put back into the data manager unchanged.
    EXPECT_EQ(bed.data().GetToken(), token);
    EXPECT_EQ(bed.data().GetUserId(), 1001);
}

// Without a saved token, a saved password leads to a login request instead. With neither saved,
// the window only fills in the name.
TEST(RegisterAndLoginWnd, without_a_token_the_saved_password_signs_in_and_without_one_the_window_waits) {
    DialogServiceBed bed;
    bed.SignInDemo();
    bed.data().SaveEncryptedValue(L"", CDataManager::ComputeMachineKey()); // the token is gone, the password not
    // The log is emptied so that the single login counted below is the window's automatic one.
    devservice::Reset();
    {
        SignInWindow window(2);
        EXPECT_EQ(RunModalWithin(window), 1);
        EXPECT_TRUE(window.messages.empty());
    }
    const Json::Value logins = devservice::Log("/Speed/User/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(devservice::FormValue(logins[0], "password"), "demo123");

    // Neither token nor password: the saved name is filled in, nothing is sent, nothing is shown.
    bed.data().SavePassword(L"");
    bed.data().SaveEncryptedValue(L"", CDataManager::ComputeMachineKey());
    devservice::Reset();
    SignInWindow window(2);
    // The automatic attempt must end without sending anything, showing a box or leaving the strip
    // shown.
    EXPECT_TRUE(PumpUntil([&] { return !window.Busy(); }));
    EXPECT_EQ(window.Text(L"login_account_edit"), L"demo");
    EXPECT_EQ(window.Text(L"login_pwd_edit"), L"");
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(devservice::Log().size(), 0u);
}

// Characters outside the system code page must survive saving and loading, in both the name and
// the password.
TEST(RegisterAndLoginWnd, a_name_and_password_outside_the_code_page_sign_in_again_from_what_was_saved) {
    DialogServiceBed bed;
    // These characters lie outside the Basic Multilingual Plane, so each takes a surrogate pair in
    // the 16-bit wchar_t. The percent sign in the password must also reach the service unchanged
    // through form encoding.
    const wchar_t name[] = L"\U0001D4B3\U0001F600用户";
    const wchar_t password[] = L"\U0001F600pa%ss\U0001F600";
    {
        SignInWindow window(1);
        window.Type(L"register_account_edit", name);
        window.Type(L"register_pwd_edit", password);
        window.Type(L"register_verify_pwd_edit", password);
        window.Click(L"register_btn");
        ASSERT_EQ(RunModalWithin(window), 1);
    }
    bed.data().SaveEncryptedValue(L"", CDataManager::ComputeMachineKey()); // the saved name and password sign in
    const size_t before = Requests("/Speed/User/login");
    {
        SignInWindow window(2);
        EXPECT_EQ(window.Text(L"login_account_edit"), name);
        EXPECT_EQ(RunModalWithin(window), 1);
        EXPECT_TRUE(window.messages.empty());
    }
    const Json::Value logins = devservice::Log("/Speed/User/login");
    ASSERT_EQ(logins.size(), before + 1);
    // The entry at index before is the first login sent after the baseline, which is the automatic
    // one.
    EXPECT_EQ(devservice::FormValue(logins[static_cast<Json::ArrayIndex>(before)], "username"), WideToUtf8(name));
    EXPECT_EQ(devservice::FormValue(logins[static_cast<Json::ArrayIndex>(before)], "password"), WideToUtf8(password));
}

// A saved sign-in the service refuses is wiped down to the name. The machine key is kept.
TEST(RegisterAndLoginWnd, a_saved_sign_in_that_fails_is_forgotten_but_the_name_stays) {
    DialogServiceBed bed;
    bed.SignInDemo();
    // getUser is scripted to answer with a refusal code, so the saved token is refused.
    devservice::Script("/Speed/User/getUser", devservice::Reply(R"({"code": 10011, "message": "登录已失效"})"));
    SignInWindow window(2);
    // The reply may come while the window is being made.
    ASSERT_TRUE(PumpUntil([&] { return !window.messages.empty(); }));
    EXPECT_EQ(window.messages.back(), "登录已失效");
    EXPECT_FALSE(window.Busy());
    EXPECT_TRUE(::IsWindow(window.GetWindowHandle()));
    // After the refusal only the name is left: "demo||" has an empty password and nothing after
    // the second bar.
    EXPECT_EQ(bed.scratch().SavedAccount(), L"demo||");
    EXPECT_EQ(bed.data().GetToken(), "");
    // The machine key still equals the freshly computed one, so forgetting the sign-in did not
    // touch it.
    EXPECT_EQ(bed.data().GetMachineKey(), WideToUtf8(CDataManager::ComputeMachineKey()));
}

// Only codes 10011, 10012 and 10013 forget the saved sign-in. Transport failures and other
// refusals keep it, so the next opening can try again.
TEST(RegisterAndLoginWnd, a_saved_sign_in_outlives_a_failure_on_the_way_and_goes_only_when_the_token_is_refused) {
    // A transport failure is sent again to the backup host: both attempts get the scripted reply.
    const struct {
        const char* name;
        const char* reply;
        const char* message;
        bool forgotten;
    } cases[] = {
        {"server error", R"({"status": 500, "body": "Internal Server Error", "count": 2})", "接口访问失败", false},
        {"closed connection", R"({"close": true, "count": 2})", "网络连接失败，请检查网络后重试", false},
        {"time-out", R"({"delay_ms": 2500, "code": 10001, "count": 2})", "网络连接失败，请检查网络后重试", false},
        {"other refusal", R"({"code": 10003, "message": "参数错误"})", "参数错误", false},
        {"token invalid", R"({"code": 10011, "message": "登录已失效"})", "登录已失效", true},
        {"token expired", R"({"code": 10012, "message": "登录已过期"})", "登录已过期", true},
        {"token superseded", R"({"code": 10013, "message": "账号已在其他设备登录"})", "账号已在其他设备登录", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogServiceBed bed(1);
        bed.SignInDemo();
        // The saved account is snapshotted so the kept cases can prove it is unchanged byte for
        // byte.
        const std::wstring saved = bed.scratch().SavedAccount();
        bed.data().SetToken(std::string()); // a new start: only the registry has the token
        devservice::Script("/Speed/User/getUser", devservice::Reply(c.reply));
        {
            SignInWindow window(2);
            ASSERT_TRUE(PumpUntil([&] { return !window.messages.empty(); }));
            EXPECT_EQ(window.messages.back(), c.message);
            EXPECT_FALSE(window.Busy());
        }
        // The forgotten cases stop here, since there is no saved token left for a second opening
        // to use.
        if (c.forgotten) {
            EXPECT_EQ(bed.scratch().SavedAccount(), L"demo||");
            continue;
        }
        EXPECT_EQ(bed.scratch().SavedAccount(), saved);
        // The service is healthy again: the next opening signs in with the saved token, asking nothing.
        const size_t logins = Requests("/Speed/User/login");
        SignInWindow again(2);
        EXPECT_EQ(RunModalWithin(again), 1);
        EXPECT_TRUE(again.messages.empty());
        EXPECT_EQ(Requests("/Speed/User/login"), logins);
    }
}

// A password change ends the window with 0 after its success box. The stored password becomes the
// trimmed value.
TEST(RegisterAndLoginWnd, password_change_sends_the_trimmed_password_and_closes_with_zero) {
    DialogServiceBed bed;
    bed.SignInDemo();
    {
        SignInWindow window(3);
        EXPECT_EQ(window.SelectedTab(), 3);
        EXPECT_EQ(window.Text(L"title_name_lab"), L"修改密码");
        window.Type(L"new_pwd_edit", L" newpass1\r\n");
        window.Click(L"reset_pwd_btn");
        EXPECT_EQ(window.Text(L"main_loading_lab"), L"正在提交...");
        // A password change returns 0 on success, unlike sign-in and registration, which return 1.
        EXPECT_EQ(RunModalWithin(window), 0);
        EXPECT_EQ(window.messages, std::vector<std::string>{"密码修改成功"});
    }
    int code = 0;
    std::wstring error;
    // Signing in through the network client with "newpass1" proves the service now holds the
    // trimmed password.
    EXPECT_TRUE(bed.net().Login(&code, &error, "demo", "newpass1")) << WideToUtf8(error);
}

// The first use of a card succeeds and tells the main window to refresh. A second use is refused
// and adds no further refresh call.
TEST(RegisterAndLoginWnd, a_recharge_card_is_good_once_and_refreshes_the_main_window) {
    DialogServiceBed bed;
    bed.SignInDemo();
    // FakeMainWindow records each call the window makes on it, so the refresh can be checked by
    // name and arguments.
    FakeMainWindow main;
    {
        SignInWindow window(4);
        EXPECT_EQ(window.SelectedTab(), 4);
        EXPECT_EQ(window.Text(L"title_name_lab"), L"卡密充值");
        // The blanks around the card code are trimmed, so the code sent matches the card the
        // service knows.
        window.Type(L"recharge_code_edit", L" VK-DEMO-DAY-0001 ");
        window.Click(L"recharge_btn");
        EXPECT_EQ(RunModalWithin(window), 0);
        EXPECT_EQ(window.messages, std::vector<std::string>{"充值成功"});
        // Called directly, before the message box, so the main window shows the new time at once.
        EXPECT_EQ(DescribeCalls(main.calls), std::vector<std::string>{"RefreshRemainingTime(1,0)"});
    }
    // The card is tried again in a new window while the same bed is still up, so the service still
    // remembers the first use.
    SignInWindow window(4);
    window.Type(L"recharge_code_edit", L"VK-DEMO-DAY-0001");
    window.Click(L"recharge_btn");
    ASSERT_TRUE(window.WaitForMessage());
    EXPECT_EQ(window.messages.back(), "卡密已被使用");
    // Still one call: a refused card does not refresh the main window.
    EXPECT_EQ(main.calls.size(), 1u);
    EXPECT_FALSE(window.Busy());
    EXPECT_TRUE(::IsWindow(window.GetWindowHandle()));
}

// The navigation buttons switch the page and the title. The clicks run one after another, so each
// step starts from the page the previous step left.
TEST(RegisterAndLoginWnd, pages_contacts_and_the_ways_out) {
    DialogServiceBed bed;
    // The service QQ number set here appears inside both contact buttons' coloured HTML text.
    bed.data().SetServiceQQ(L"123456");
    SignInWindow window(3);
    EXPECT_EQ(window.Text(L"to_qq_btn"), L"<c a7a5c5>联系客服找回密码，客服QQ：</c><c f89921>123456</c>");
    EXPECT_EQ(window.Text(L"recharge_qq_btn"), L"<c a7a5c5>联系客服获取卡密，客服QQ：</c><c f89921>123456</c>");
    const struct {
        const wchar_t* button;
        int tab;
        const wchar_t* title;
    } steps[] = {
        {L"forget_pwd_btn", 2, L"忘记密码"}, {L"qq_sure_btn", 0, L"登录"}, {L"to_register_btn", 1, L"注册"},
        {L"to_login_btn", 0, L"登录"},       {L"to_qq_btn", 0, L"登录"},   {L"recharge_qq_btn", 0, L"登录"},
    };
    // forget_pwd_btn leads to tab 2. qq_sure_btn, to_login_btn and both contact buttons lead back
    // to the sign-in tab, and to_register_btn leads to tab 1.
    for (const auto& step : steps) {
        window.Click(step.button);
        EXPECT_EQ(window.SelectedTab(), step.tab) << WideToUtf8(step.button);
        EXPECT_EQ(window.Text(L"title_name_lab"), step.title) << WideToUtf8(step.button);
    }
    // The system close ends this modal window like its close button, instead of hiding it over a disabled owner.
    window.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(RunModalWithin(window), 0);

    // The close button also ends the window with 0 and shows no box.
    SignInWindow closed(4);
    closed.Click(L"close_btn");
    EXPECT_EQ(RunModalWithin(closed), 0);
    EXPECT_TRUE(closed.messages.empty());
}

// Creation fails when a page's input or button is missing. Only the title label is optional.
TEST(RegisterAndLoginWnd, a_layout_without_an_input_or_button_of_its_pages_creates_no_window) {
    struct Case {
        const char* name;
        const wchar_t* control;
        bool created;
    };
    const Case cases[] = {
        {"no pages", L"main_tab", false},
        {"no sign-in button", L"login_btn", false},
        {"no password field", L"login_pwd_edit", false},
        {"no card field", L"recharge_code_edit", false},
        {"no title: still usable", L"title_name_lab", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a fresh copy of the layout and renames exactly one control. The
        // window's lookup by that name then finds nothing.
        std::wstring layout = kLayout;
        const std::wstring attribute = L"name=\"" + std::wstring(c.control) + L"\"";
        const size_t at = layout.find(attribute);
        ASSERT_NE(at, std::wstring::npos);
        layout.replace(at, attribute.size(), L"name=\"gone\"");
        // This uses the plain window class, not the test subclass. Creation is judged only by
        // whether it returns a handle.
        CRegisterAndLoginWnd window(2, layout.c_str());
        const HWND hwnd = window.Create(nullptr, L"注册登录", kChildWindowStyle & ~WS_VISIBLE, 0, 0, 0, 0, 0);
        EXPECT_EQ(hwnd != nullptr, c.created);
        // A window that was created is destroyed at once, so cases do not pile up windows.
        if (hwnd != nullptr)
            ::DestroyWindow(hwnd);
    }
}
