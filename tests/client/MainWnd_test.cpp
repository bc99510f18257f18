// The main window built from a small layout of its own, on the engine tests' bed: the local service, the driver
// library stand-in and fakes of the network. The window's boxes, child windows, tray menu and shell calls are
// answered by the test window; everything else runs as in the program.

#include "client/MainWnd.h"

#include "engine/LocalConfig.h"
#include "engine/ThreadFunc.h"
#include "foundation/AppDirectory.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/service/DevService.h"
#include "uilib/core/UIControl.h"
#include "uilib/core/UIOption.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace SkinUI;

namespace {

const wchar_t kLayout[] = LR"(<Window size="600,400" caption="0,0,0,40">
  <VerticalLayout>
    <HorizontalLayout height="40">
      <Label name="version_lab" />
      <Option name="acc_opt" group="tab" width="40" />
      <Option name="user_opt" group="tab" width="40" />
      <Button name="notice_btn" width="40" />
      <Button name="min_btn" width="30" />
      <Button name="close_btn" width="30" />
    </HorizontalLayout>
    <HorizontalLayout height="40">
      <Button name="login_btn" width="60" />
      <Button name="register_btn" width="60" />
    </HorizontalLayout>
    <HorizontalLayout height="40" visible="false">
      <Label name="account_lab" />
      <Label name="remain_time_lab" />
      <Button name="update_time_btn" width="40" />
    </HorizontalLayout>
    <Button name="service_btn" height="20" />
    <TabLayout name="main_tab">
      <VerticalLayout>
        <Label name="acc_status_lab" height="20" />
        <Label name="line_info_lab" height="20" />
        <Label name="acc_time_lab" height="20" />
        <Label name="acc_flow_lab" height="20" />
        <Button name="line_sel_btn" height="20" />
        <Button name="acc_btn" height="20" />
        <Button name="stop_acc_btn" height="20" visible="false" />
      </VerticalLayout>
      <VerticalLayout>
        <Button name="recharge_time_btn" height="20" />
        <Button name="recharge_btn1" height="20" />
        <Button name="recharge_btn2" height="20" />
        <Button name="change_pwd_btn" height="20" />
        <Option name="min_opt" group="close" height="20" />
        <Option name="close_opt" group="close" height="20" />
        <Button name="login_out_btn" height="20" />
      </VerticalLayout>
    </TabLayout>
    <Label name="init_loading_ver" height="20" />
  </VerticalLayout>
</Window>)";

struct Box {
    std::wstring title;
    std::wstring text;
    int buttons;
};

class TestMainWnd : public CMainWnd {
public:
    explicit TestMainWnd(const wchar_t* layout = kLayout) : CMainWnd(layout) {}

    int ShowMessage(const std::wstring& title, const std::wstring& text, int buttons) override {
        boxes.push_back({title, text, buttons});
        if (onBox)
            onBox();
        return boxAnswer;
    }
    int RunSignInWindow(SignInPage page, const wchar_t* caption) override {
        signInPages.push_back(static_cast<int>(page));
        return realChildWindows ? CMainWnd::RunSignInWindow(page, caption) : signInAnswer;
    }
    int RunLineWindow(int lineId) override {
        lineWindows.push_back(lineId);
        return realChildWindows ? CMainWnd::RunLineWindow(lineId) : 0;
    }
    UINT TrackTrayMenu() override { return trayAnswer; }
    DWORD TickCount() const override { return ::GetTickCount() + tickOffset; }
    void ShellOpen(const std::wstring& file, const std::wstring& parameters) override {
        shellCalls.push_back(file + L"|" + parameters);
    }

    CControlUI* Find(const wchar_t* name) { return GetManager().FindControlByName(name); }
    std::wstring Text(const wchar_t* name) { return Find(name)->GetText().GetData(); }
    bool Visible(const wchar_t* name) { return Find(name)->IsVisible(); }
    void Click(const wchar_t* name) { GetManager().SendNotification(Find(name), L"click"); }

    std::vector<Box> boxes;
    std::function<void()> onBox;
    int boxAnswer = 1;
    std::vector<int> signInPages;
    int signInAnswer = 0;
    // The real sign-in and line windows, built from the skin's layouts, instead of recording only.
    bool realChildWindows = false;
    std::vector<int> lineWindows;
    UINT trayAnswer = 0;
    std::vector<std::wstring> shellCalls;
    // Moves the window's clock ahead of the system's.
    DWORD tickOffset = 0;
};

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (done())
            return true;
        if (::GetTickCount64() > deadline)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// The bed, the local service and a main window that has been initialised and has seen its start-up outcome.
class MainWindowBed : public EngineBed {
public:
    // prepare: runs on the window before it is created.
    explicit MainWindowBed(const std::function<void()>& script = nullptr, const wchar_t* layout = kLayout,
                           const std::function<void(TestMainWnd&)>& prepare = nullptr)
        : window(layout) {
        devservice::Reset();
        if (script)
            script();
        if (prepare)
            prepare(window);
        SetWorkerServices({&*data, &net, &core()});
        EXPECT_NE(window.Create(nullptr, kMainWindowTitle, 0x86CF0000, 0, 0, 0, 0, 0), nullptr);
        // The manager lays out, and sends "windowinit", in the first paint.
        window.ShowWindow(true, false);
        ::UpdateWindow(window.GetWindowHandle());
    }
    ~MainWindowBed() {
        // Workers are let finish: one killed inside a transfer could leave a lock of the process held.
        PumpUntil([&] { return window.GetThreads().GetThreadCount() == 0; });
        window.GetThreads().TerminateAll();
        // A test that failed half-way leaves nothing running for the next one.
        const int reason = STOP_REASON_USER;
        if (data->IsAccelerating())
            core().StopAcceleration(&reason);
        if (::IsWindow(window.GetWindowHandle())) {
            window.GetTrayIcon().Remove();
            ::DestroyWindow(window.GetWindowHandle());
        }
        SetWorkerServices({});
    }

    // Waits for the start-up worker's outcome to have been shown.
    void WaitForStartup() {
        ASSERT_TRUE(PumpUntil([&] { return !window.signInPages.empty() || !window.boxes.empty(); }));
    }

    bool Closed() { return !::IsWindow(window.GetWindowHandle()); }

    TestMainWnd window;
};


// Signs in with an hour of service left, loads the lines and chooses line lineId in mode 2, on a network where
// mode 2 can start.
void ChooseLine(MainWindowBed& bed, int lineId) {
    bed.network.AddRouteRow("0.0.0.0", "0.0.0.0", "192.168.1.1", 2);
    bed.network.AddGameAdapter("10.8.0.2", 7);
    bed.SignIn();
    int code = 0;
    std::wstring error;
    ASSERT_TRUE(bed.net.GetLines(&code, &error));
    bed.data->SetRemainingTime(3600);
    bed.data->SetSelectedMode(2);
    bed.data->SetSelectedLine(lineId);
}

// Starts accelerating on line 103 in mode 2 with a click on "acc_btn"; beforeClick runs once the configuration is
// loaded.
void StartAccelerating(MainWindowBed& bed, const std::function<void()>& beforeClick = nullptr) {
    ChooseLine(bed, 103);
    if (beforeClick)
        beforeClick();
    bed.window.Click(L"acc_btn");
    ASSERT_TRUE(PumpUntil([&] { return bed.window.Visible(L"stop_acc_btn"); }));
    ASSERT_TRUE(bed.data->IsAccelerating());
    // The start report follows the panel's change.
    ASSERT_EQ(WaitForServiceRequest("/Speed/Server/successUp").size(), 1u);
}

// One tick of the heartbeat watchdog with the window's clock offset ahead, and what it queued run.
void TickWatchdog(TestMainWnd& w, DWORD offset) {
    w.tickOffset = offset;
    ::SendMessageW(w.GetWindowHandle(), WM_TIMER, kWatchdogTimer, 0);
    PumpUntil([] { return false; }, 200);
}

bool Idle(TestMainWnd& w) {
    return w.Visible(L"acc_btn") && w.Text(L"acc_btn") == L"一键加速" && !w.Visible(L"stop_acc_btn") &&
           w.Text(L"stop_acc_btn") == L"停止加速";
}

} // namespace

TEST(MainWnd, startup_success_shows_the_version_the_clock_and_opens_the_sign_in) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    EXPECT_EQ(w.signInPages, std::vector<int>{2}) << "the sign-in page";
    EXPECT_TRUE(w.boxes.empty());
    EXPECT_EQ(w.Text(L"version_lab"), L"V1.0.9");
    EXPECT_FALSE(w.Visible(L"init_loading_ver"));
    EXPECT_GT(w.GetServerTime(), 1600000000);
    EXPECT_EQ(ReadConfigText(L"minorquit"), L"0") << "an absent setting is written as 0";
    EXPECT_TRUE(FileExists(bed.File(L"cache").c_str()));
    EXPECT_EQ(MainWindowTarget::Instance(), &w);
    // The server clock runs on its own window timer.
    const int before = w.GetServerTime();
    EXPECT_TRUE(PumpUntil([&] { return w.GetServerTime() > before; }, 3000));
}

TEST(MainWnd, first_paint_work_runs_once_on_the_painted_window_before_the_startup_worker) {
    int runs = 0;
    bool painted = false;
    bool beforeOutcome = false;
    int workers = -1;
    Json::ArrayIndex requests = 1000;
    MainWindowBed bed(nullptr, kLayout, [&](TestMainWnd& w) {
        w.SetFirstPaintWork([&] {
            ++runs;
            const HWND hwnd = w.GetWindowHandle();
            painted = ::IsWindowVisible(hwnd) && !::GetUpdateRect(hwnd, nullptr, FALSE);
            beforeOutcome = w.signInPages.empty() && w.boxes.empty();
            // The work is the clean-up of an earlier run: no request may go out beside it.
            workers = w.GetThreads().GetThreadCount();
            requests = devservice::Log().size();
        });
    });
    bed.WaitForStartup();
    bed.window.RunFirstPaintWork();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(painted) << "the window is on screen with nothing left to paint";
    EXPECT_TRUE(beforeOutcome) << "before the start-up worker could report";
    EXPECT_EQ(workers, 0) << "the start-up worker began before the clean-up was done";
    EXPECT_EQ(requests, 0u);
    EXPECT_EQ(bed.window.signInPages, std::vector<int>{2}) << "the worker still runs once the work is done";
}

TEST(MainWnd, startup_failure_shows_an_error_and_quits) {
    MainWindowBed bed(
        [] { devservice::Script("/Speed/Config/checkVersion", devservice::Reply(R"({"code": 10003})")); });
    ASSERT_TRUE(PumpUntil([&] { return bed.Closed(); }));
    ASSERT_EQ(bed.window.boxes.size(), 1u);
    EXPECT_EQ(bed.window.boxes[0].text, L"未知错误");
    EXPECT_TRUE(bed.window.signInPages.empty());
}

TEST(MainWnd, new_version_copies_and_starts_the_updater_then_quits) {
    MainWindowBed bed([] {
        devservice::Script("/Speed/Config/checkVersion", devservice::Reply(R"({"payload": {"update_info": "2.0"}})"));
    });
    ASSERT_TRUE(
        CopyFileW((GetModuleDirectory(nullptr) + L"update.exe").c_str(), bed.File(L"update.exe").c_str(), FALSE));
    ASSERT_TRUE(PumpUntil([&] { return bed.Closed(); }));
    EXPECT_TRUE(bed.window.boxes.empty());
    ASSERT_EQ(bed.window.shellCalls.size(), 1u);
    EXPECT_EQ(bed.window.shellCalls[0], bed.folder() + L"\\update\\update.exe|{\"update_info\":\"2.0\"}");
    EXPECT_TRUE(FileExists(bed.File(L"update\\update.exe").c_str()));
}

TEST(MainWnd, close_button_hides_or_quits_as_the_setting_says) {
    struct Case {
        const char* name;
        int setting; // -1: absent
        const wchar_t* written;
        bool quits;
    };
    const Case cases[] = {
        {"absent", -1, L"0", false},
        {"minimise", 0, L"0", false},
        {"quit", 1, L"1", true},
        {"any other value quits and is written as 1", 5, L"1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowBed bed([&] {
            if (c.setting != -1)
                (void)WriteLocalConfigInt(L"minorquit", c.setting);
        });
        bed.WaitForStartup();
        EXPECT_EQ(ReadConfigText(L"minorquit"), c.written);
        bed.window.Click(L"close_btn");
        EXPECT_TRUE(PumpUntil([&] { return bed.Closed() || !::IsWindowVisible(bed.window.GetWindowHandle()); }));
        PumpUntil([] { return false; }, 100);
        EXPECT_EQ(bed.Closed(), c.quits);
    }
}

TEST(MainWnd, the_close_choice_holds_for_the_run_when_local_cfg_cannot_be_written) {
    MainWindowBed bed;
    bed.WaitForStartup();
    // Held open without sharing, local.cfg can be neither written nor read, as in a read-only folder.
    UniqueKernelHandle held(::CreateFileW(LocalConfigPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    dynamic_cast<COptionUI*>(bed.window.Find(L"close_opt"))->SetSelected(true, true);
    bed.window.Click(L"close_btn");
    EXPECT_TRUE(PumpUntil([&] { return bed.Closed(); })) << "the close button hid the window instead of quitting";
    held.reset();
    EXPECT_EQ(ReadConfigText(L"minorquit"), L"0");
}

TEST(MainWnd, quitting_while_accelerating_asks_first) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    bed.data->SetAccelState(2, true, 103);
    w.boxAnswer = 2;
    w.QueueCall(&CMainWnd::Quit, 0, 0);
    PumpUntil([&] { return !w.boxes.empty(); });
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].text, L"游戏正在加速中，关闭加速器会造成游戏掉线，确认要继续操作吗？");
    EXPECT_EQ(w.boxes[0].buttons, 2);
    EXPECT_FALSE(bed.Closed()) << "cancelled";
    EXPECT_TRUE(bed.data->IsAccelerating());

    w.boxAnswer = 1;
    w.QueueCall(&CMainWnd::Quit, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return bed.Closed(); }));
    EXPECT_NE(bed.LogText().find(L"客户端正常关闭"), std::wstring::npos);
}

TEST(MainWnd, the_uninstallers_quit_request_shuts_down_without_asking_and_only_once) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    const UINT request = ::RegisterWindowMessageW(kQuitForUninstallMessage);
    ASSERT_NE(request, 0u);
    bed.data->SetAccelState(2, true, 103);
    w.boxAnswer = 2; // a question would keep the client running
    // The uninstaller asks again while the client is still shutting down.
    ::PostMessageW(w.GetWindowHandle(), request, 0, 0);
    ::PostMessageW(w.GetWindowHandle(), request, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return bed.Closed(); }));
    EXPECT_TRUE(w.boxes.empty()) << "the user agreed in the uninstaller already";
    EXPECT_FALSE(bed.data->IsAccelerating()) << "the shut-down stopped the acceleration";
    const std::wstring log = bed.LogText();
    const size_t first = log.find(L"客户端正常关闭");
    EXPECT_NE(first, std::wstring::npos);
    EXPECT_EQ(log.find(L"客户端正常关闭", first + 1), std::wstring::npos) << "one shut-down";
}

TEST(MainWnd, tray_icon_shows_the_window_and_its_menu_quits) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    const HWND hwnd = w.GetWindowHandle();
    struct Case {
        const char* name;
        LPARAM mouse;
        UINT menu;
        bool shown;
    };
    const Case cases[] = {
        {"left click", WM_LBUTTONUP, 0, true},
        {"double click", WM_LBUTTONDBLCLK, 0, true},
        {"menu without a choice", WM_RBUTTONDOWN, 0, false},
        {"menu: show", WM_RBUTTONDOWN, 101, true},
        {"right button up", WM_RBUTTONUP, 101, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::ShowWindow(hwnd, SW_HIDE);
        w.trayAnswer = c.menu;
        ::SendMessageW(hwnd, WM_TRAYICON, kTrayIconId, c.mouse);
        EXPECT_EQ(::IsWindowVisible(hwnd) != FALSE, c.shown);
    }
    w.trayAnswer = 100;
    ::SendMessageW(hwnd, WM_TRAYICON, kTrayIconId, WM_RBUTTONDOWN);
    EXPECT_TRUE(PumpUntil([&] { return bed.Closed(); }));
}

TEST(MainWnd, clicks_that_need_an_account_open_the_sign_in_while_signed_out) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    w.signInPages.clear();
    for (const wchar_t* name : {L"update_time_btn", L"line_sel_btn", L"acc_btn", L"recharge_time_btn", L"recharge_btn1",
                                L"recharge_btn2", L"change_pwd_btn", L"login_btn"})
        w.Click(name);
    w.Click(L"register_btn");
    EXPECT_EQ(w.signInPages, (std::vector<int>{2, 2, 2, 2, 2, 2, 2, 2, 1}));
    EXPECT_TRUE(w.lineWindows.empty());
}

TEST(MainWnd, signed_in_panel_shows_the_account_and_remaining_time) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    bed.SignIn();
    w.signInAnswer = 1; // the sign-in completes
    w.Click(L"login_btn");
    ASSERT_TRUE(PumpUntil([&] { return w.Text(L"remain_time_lab").rfind(L"时长：", 0) == 0; }));
    EXPECT_FALSE(w.Find(L"login_btn")->GetParent()->IsVisible());
    EXPECT_TRUE(w.Find(L"update_time_btn")->GetParent()->IsVisible());
    EXPECT_EQ(w.Text(L"account_lab"), bed.data->GetNickname());
    EXPECT_FALSE(w.Text(L"account_lab").empty());
    EXPECT_EQ(w.Text(L"line_info_lab"), L"线路：默认线路");

    // Within 30 seconds of the last request a click starts nothing.
    const size_t requests = devservice::Log("/Speed/User/getServerTime").size();
    w.Click(L"update_time_btn");
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(devservice::Log("/Speed/User/getServerTime").size(), requests);

    struct Case {
        int seconds;
        const wchar_t* text;
    };
    for (const Case& c : {Case{100000, L"时长：01天03小时46分"}, Case{59, L"时长：00天00小时00分"},
                          Case{86400 * 12 + 3599, L"时长：12天00小时59分"}}) {
        bed.data->SetRemainingTime(c.seconds);
        w.OnRemainingTimeLoaded(0, 0);
        EXPECT_EQ(w.Text(L"remain_time_lab"), c.text);
    }

    // 59 seconds left: the accelerate button opens the recharge page.
    bed.data->SetRemainingTime(59);
    w.signInPages.clear();
    w.Click(L"acc_btn");
    EXPECT_EQ(w.signInPages, std::vector<int>{4});

    // Signing out keeps the saved user name, deletes the password and the token.
    w.Click(L"login_out_btn");
    EXPECT_EQ(w.Text(L"account_lab"), L"--");
    EXPECT_EQ(w.Text(L"acc_time_lab"), L"加速时间：--:--:--");
    EXPECT_TRUE(w.Find(L"login_btn")->GetParent()->IsVisible());
    EXPECT_EQ(bed.data->GetUserId(), 0);
    EXPECT_EQ(bed.data.SavedAccount(), L"demo||");
}

TEST(MainWnd, acceleration_starts_ticks_every_second_and_stops) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    ChooseLine(bed, 103);

    w.Click(L"acc_btn");
    PumpUntil([&] { return w.Text(L"acc_btn") == L"启动中..."; }, 2000);
    ASSERT_TRUE(PumpUntil([&] { return w.Visible(L"stop_acc_btn"); }));
    EXPECT_TRUE(bed.data->IsAccelerating());
    EXPECT_FALSE(w.Visible(L"acc_btn"));
    EXPECT_EQ(w.Text(L"acc_btn"), L"一键加速");
    EXPECT_TRUE(w.Find(L"line_sel_btn")->IsEnabled());
    EXPECT_EQ(w.Text(L"acc_flow_lab"), L"加速流量：0 KB");
    ASSERT_TRUE(PumpUntil([&] { return w.Text(L"line_info_lab").find(L"模式二") != std::wstring::npos; }, 3000));
    EXPECT_EQ(w.Find(L"line_info_lab")->GetTag(), 103u);

    // The first second after the start shows 2; the control timer drives it.
    ASSERT_TRUE(PumpUntil([&] { return w.Find(L"acc_time_lab")->GetTag() >= 2; }, 3000));
    EXPECT_EQ(w.Text(L"acc_time_lab"), L"加速时间：00:00:02");
    EXPECT_EQ(w.Text(L"acc_flow_lab").rfind(L"加速流量：", 0), 0u);

    // The watchdog counts from the start of this acceleration, not from a reply that never came.
    ::SendMessageW(w.GetWindowHandle(), WM_TIMER, kWatchdogTimer, 0);
    PumpUntil([] { return false; }, 200);
    EXPECT_NE(w.Text(L"stop_acc_btn"), L"停止中...");

    w.Click(L"stop_acc_btn");
    ASSERT_TRUE(PumpUntil([&] { return w.Visible(L"acc_btn"); }));
    EXPECT_FALSE(bed.data->IsAccelerating());
    EXPECT_FALSE(w.Visible(L"stop_acc_btn"));
    EXPECT_EQ(w.Text(L"acc_time_lab"), L"加速时间：00:00:00");
    EXPECT_EQ(bed.data->GetStopReason(), 200);
    EXPECT_EQ(WaitForServiceRequest("/Speed/Server/endUp").size(), 1u);
    // No tick runs once stopped.
    PumpUntil([] { return false; }, 1300);
    EXPECT_EQ(w.Text(L"acc_time_lab"), L"加速时间：00:00:00");
}

TEST(MainWnd, while_accelerating_the_server_clock_ticks_together_with_the_elapsed_time) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    const auto startAcceleration = [&] {
        w.GetManager().KillControlTimers(w.Find(L"acc_time_lab")); // as the stop before it did
        w.OnAccelerationStarted(0, 0);
    };
    // The window's clock is moved on by hand: the clock starts at 1000 s, and accelerations start 0.7 s, 1.4 s and
    // 2.1 s later, each in the middle of one of its seconds. Each start takes the part of a second the clock had
    // run, plus the real time the test took (at most `took`), and keeps the rest.
    const ULONGLONG begun = ::GetTickCount64();
    w.SetServerTime(1000, 0);
    for (DWORD run = 700; run <= 2100; run += 700) {
        w.tickOffset += 700;
        startAcceleration();
        const auto took = static_cast<DWORD>(::GetTickCount64() - begun);
        EXPECT_GE(w.GetServerTime(), static_cast<int>(1000 + run / 1000)) << "after " << run << " ms";
        EXPECT_LE(w.GetServerTime(), static_cast<int>(1000 + (run + took) / 1000)) << "after " << run << " ms";
    }

    // The part of a second owed is counted from the clock's last tick: a start 0.5 s after it owes 0.5 s, plus the
    // real time since the tick (at most since the last look that had not seen it).
    w.SetServerTime(3000, 0);
    ULONGLONG notTickedAt = ::GetTickCount64();
    ASSERT_TRUE(PumpUntil([&] {
        if (w.GetServerTime() > 3000)
            return true;
        notTickedAt = ::GetTickCount64();
        return false;
    }));
    w.tickOffset += 500;
    startAcceleration();
    const auto sinceTick = static_cast<DWORD>(::GetTickCount64() - notTickedAt);
    EXPECT_GE(w.GetServerTime(), 3001);
    EXPECT_LE(w.GetServerTime(), static_cast<int>(3001 + (500 + sinceTick) / 1000));

    // The clock's timer, overdue at a start, is started again with the elapsed-time tick's: a second must pass
    // before it is due again (the window takes no message meanwhile, so none is taken early).
    ::Sleep(1200);
    const ULONGLONG started = ::GetTickCount64();
    startAcceleration();
    std::vector<MSG> timers;
    MSG message;
    while (::PeekMessageW(&message, w.GetWindowHandle(), WM_TIMER, WM_TIMER, PM_REMOVE))
        timers.push_back(message);
    const ULONGLONG sinceStart = ::GetTickCount64() - started;
    for (const MSG& timer : timers) {
        if (timer.wParam == kServerClockTimer) {
            EXPECT_GE(sinceStart, 950u) << "the clock's timer was due " << sinceStart << " ms after the start";
        }
        ::DispatchMessageW(&timer);
    }
    // The timer started again runs: the clock goes on.
    const int clock = w.GetServerTime();
    EXPECT_TRUE(PumpUntil([&] { return w.GetServerTime() > clock; }));
}

TEST(MainWnd, elapsed_time_is_shown_in_unwrapped_hours) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    struct Case {
        UINT_PTR tag;
        const wchar_t* text;
    };
    for (const Case& c : {Case{1, L"加速时间：00:00:02"}, Case{59, L"加速时间：00:01:00"},
                          Case{25 * 3600 - 1, L"加速时间：25:00:00"}, Case{3600 * 100 + 61, L"加速时间：100:01:02"}}) {
        w.Find(L"acc_time_lab")->SetTag(c.tag);
        w.OnAccelerationTick();
        EXPECT_EQ(w.Text(L"acc_time_lab"), c.text);
        EXPECT_EQ(w.Find(L"acc_time_lab")->GetTag(), c.tag + 1);
        EXPECT_EQ(w.Text(L"acc_flow_lab"), L"加速流量：0 KB") << "nothing runs, nothing counted";
    }
}

TEST(MainWnd, service_codes_sign_out_stop_or_extend_and_show_the_text) {
    struct Case {
        const char* name;
        int code;
        bool heartbeat;
        const wchar_t* shown; // nullptr: no box
        bool signsOut;
        bool stops;
    };
    const Case cases[] = {
        {"no code", 0, false, L"返回码丢失，网络异常请检查网络", false, false},
        {"no code, heartbeat", 0, true, L"返回码丢失，网络异常请检查网络", false, false},
        {"token to extend", 10012, false, L"msg", false, false},
        {"signed out elsewhere", 10011, true, L"msg", true, false},
        {"token invalid", 10013, false, L"msg", true, false},
        {"stop code while idle", 10004, false, L"msg", false, true},
        {"stop code, heartbeat", 10015, true, L"msg", false, true},
        {"other code", 777, false, L"msg", false, false},
        {"other code, heartbeat", 777, true, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowBed bed;
        bed.WaitForStartup();
        TestMainWnd& w = bed.window;
        bed.SignIn();
        w.OnLoggedIn(0, 0);
        bed.data->SetSelectedLine(102);
        bed.data->SetSelectedMode(1);
        w.boxes.clear();
        auto* text = new std::wstring(L"msg");
        if (c.heartbeat)
            w.OnPingLinkFailed(static_cast<uintptr_t>(c.code), reinterpret_cast<uintptr_t>(text));
        else
            w.OnRemainingTimeFailed(static_cast<uintptr_t>(c.code), reinterpret_cast<uintptr_t>(text));
        if (c.shown == nullptr) {
            EXPECT_TRUE(w.boxes.empty());
        } else {
            ASSERT_EQ(w.boxes.size(), 1u);
            EXPECT_EQ(w.boxes[0].text, c.shown);
        }
        EXPECT_EQ(bed.data->GetUserId() == 0, c.signsOut);
        // A signed-out account's line choice does not carry over to the next account.
        EXPECT_EQ(bed.data->GetSelectedLine(), c.signsOut ? 0 : 102);
        EXPECT_EQ(bed.data->GetSelectedMode(), c.signsOut ? 0 : 1);
        PumpUntil([] { return false; }, 100);
        if (c.stops) {
            EXPECT_EQ(bed.data->GetStopReason(), 101);
            EXPECT_TRUE(PumpUntil([&] { return w.Text(L"stop_acc_btn") == L"停止加速"; }));
        } else {
            EXPECT_NE(bed.data->GetStopReason(), 101);
        }
    }
}

TEST(MainWnd, a_heartbeat_failure_while_its_box_is_open_shows_no_second_box) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    w.boxes.clear();
    w.onBox = [&] {
        w.onBox = nullptr;
        w.OnPingLinkFailed(10015, reinterpret_cast<uintptr_t>(new std::wstring(L"second")));
    };
    w.OnPingLinkFailed(0, reinterpret_cast<uintptr_t>(new std::wstring(L"first")));
    ASSERT_EQ(w.boxes.size(), 1u);
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(bed.data->GetStopReason(), 101) << "the second failure still stops";
    w.OnPingLinkFailed(0, reinterpret_cast<uintptr_t>(new std::wstring(L"third")));
    EXPECT_EQ(w.boxes.size(), 2u) << "the box is closed again";
}

// The layout text with the control named name renamed, so that the window finds no control of that name.
std::wstring LayoutWithout(const wchar_t* name) {
    std::wstring layout = kLayout;
    const std::wstring attribute = L"name=\"" + std::wstring(name) + L"\"";
    const size_t at = layout.find(attribute);
    EXPECT_NE(at, std::wstring::npos) << WideToUtf8(name);
    if (at != std::wstring::npos)
        layout.replace(at, attribute.size(), L"name=\"gone\"");
    return layout;
}

TEST(MainWnd, a_layout_that_does_not_build_or_lacks_a_needed_control_creates_no_window) {
    struct Case {
        const char* name;
        std::wstring layout;
        bool created;
        const wchar_t* logged;
    };
    const Case cases[] = {
        {"not a layout", L"<Window><Vert", false, L"窗口布局加载失败"},
        {"empty", L"", false, L"窗口布局加载失败"},
        {"no accelerate button", LayoutWithout(L"acc_btn"), false, L"主窗口布局缺少控件：acc_btn"},
        {"no stop button", LayoutWithout(L"stop_acc_btn"), false, L"主窗口布局缺少控件：stop_acc_btn"},
        {"no sign-in button", LayoutWithout(L"login_btn"), false, L"主窗口布局缺少控件：login_btn"},
        {"no line button", LayoutWithout(L"line_sel_btn"), false, L"主窗口布局缺少控件：line_sel_btn"},
        {"no version label: logged only", LayoutWithout(L"version_lab"), true, L"主窗口布局缺少控件：version_lab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineBed bed;
        SetWorkerServices({&*bed.data, &bed.net, &bed.core()});
        {
            TestMainWnd window(c.layout.c_str());
            const HWND hwnd = window.Create(nullptr, kMainWindowTitle, 0x86CF0000, 0, 0, 0, 0, 0);
            EXPECT_EQ(hwnd != nullptr, c.created);
            if (hwnd != nullptr) {
                window.GetTrayIcon().Remove();
                ::DestroyWindow(hwnd);
            } else {
                EXPECT_EQ(::FindWindowW(kMainWindowClass, kMainWindowTitle), nullptr) << "no window stays behind";
            }
        }
        SetWorkerServices({});
        EXPECT_NE(bed.LogText().find(c.logged), std::wstring::npos) << WideToUtf8(bed.LogText());
    }
}

TEST(MainWnd, a_sign_in_or_line_window_whose_layout_cannot_be_read_is_reported_to_the_user) {
    // The test program has no skin archive: the two windows' layouts cannot be read.
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    w.realChildWindows = true;
    w.boxes.clear();
    w.OpenLoginWindow();
    w.OpenLineWindow();
    ASSERT_EQ(w.boxes.size(), 2u);
    for (const Box& box : w.boxes)
        EXPECT_EQ(box.text, L"skin.txt文件读写异常，请重启尝试！");
    EXPECT_NE(bed.LogText().find(L"注册登录窗口创建失败"), std::wstring::npos);
    EXPECT_NE(bed.LogText().find(L"线路选择窗口创建失败"), std::wstring::npos);
}

TEST(MainWnd, the_workers_end_before_the_window_members_go) {
    // The notification-area icon is one of the window's members: the last copy of its shell function goes with
    // it, and at that moment looks at the worker and at the pointer workers report through.
    struct Probe {
        Probe(const HANDLE* w, bool* alive, bool* instance) : worker(w), workerAlive(alive), instanceSet(instance) {}
        const HANDLE* worker;
        bool* workerAlive;
        bool* instanceSet;
        ~Probe() {
            *workerAlive = *worker != nullptr && ::WaitForSingleObject(*worker, 0) == WAIT_TIMEOUT;
            *instanceSet = MainWindowTarget::Instance() != nullptr;
        }
    };
    HANDLE worker = nullptr;
    bool workerAlive = true;
    bool instanceSet = true;
    {
        CMainWnd window(kLayout, [probe = std::make_shared<Probe>(&worker, &workerAlive, &instanceSet)](
                                     DWORD, NOTIFYICONDATAW*) { return TRUE; });
        const DWORD id = window.GetThreads().StartThread([](void*) { ::Sleep(INFINITE); }, nullptr);
        ASSERT_NE(id, 0u);
        worker = ::OpenThread(SYNCHRONIZE, FALSE, id);
        ASSERT_NE(worker, nullptr);
    }
    EXPECT_FALSE(workerAlive);
    EXPECT_FALSE(instanceSet);
    ::CloseHandle(worker);
}


TEST(MainWnd, heartbeat_interval_is_the_service_pingtime_unless_not_positive_or_overflowing) {
    struct Case {
        int pingtime;
        DWORD ms;
    };
    for (const Case& c : {Case{300, 300000}, Case{1, 1000}, Case{5, 5000}, Case{3601, 3601000}, Case{390451, 390451000},
                          Case{0, 300000}, Case{-1, 300000}, Case{INT_MIN, 300000}, Case{390452, 390451000},
                          Case{4294968, 390451000}, Case{INT_MAX, 390451000}}) {
        SCOPED_TRACE(c.pingtime);
        EXPECT_EQ(HeartbeatIntervalMs(c.pingtime), c.ms);
        // The watchdog's limit neither wraps nor stops at once.
        EXPECT_GT(HeartbeatIntervalMs(c.pingtime) * 11ull, 0ull);
        EXPECT_LT(HeartbeatIntervalMs(c.pingtime) * 11ull, 0x100000000ull);
    }
}

TEST(MainWnd, an_out_of_range_pingtime_does_not_stop_the_acceleration_at_the_first_watchdog_tick) {
    for (const int pingtime : {0, -1, 4294968}) {
        SCOPED_TRACE(pingtime);
        MainWindowBed bed;
        bed.WaitForStartup();
        TestMainWnd& w = bed.window;
        StartAccelerating(bed, [&] { bed.data->SetPingInterval(pingtime); });
        TickWatchdog(w, 5000);
        EXPECT_NE(w.Text(L"stop_acc_btn"), L"停止中...");
        EXPECT_TRUE(bed.data->IsAccelerating());
    }
}

TEST(MainWnd, the_watchdog_stops_an_acceleration_without_heartbeat_replies_for_eleven_intervals) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    StartAccelerating(bed);
    // Eleven intervals of the default 300 s have not quite passed: nothing happens.
    TickWatchdog(w, 300 * 11000 - 5000);
    EXPECT_TRUE(bed.data->IsAccelerating());
    w.tickOffset = 300 * 11000 + 1000;
    ::SendMessageW(w.GetWindowHandle(), WM_TIMER, kWatchdogTimer, 0);
    ::SendMessageW(w.GetWindowHandle(), WM_TIMER, kWatchdogTimer, 0); // a second tick before the stop has ended
    ASSERT_TRUE(PumpUntil([&] { return Idle(w); }));
    EXPECT_FALSE(bed.data->IsAccelerating());
    EXPECT_EQ(bed.data->GetStopReason(), 103);
    EXPECT_TRUE(w.boxes.empty()) << "the watchdog stops without a message";
    EXPECT_EQ(WaitForServiceRequest("/Speed/Server/endUp").size(), 1u);
}

// Once a stop is under way, the stop requests that come before it ends are dropped: the engine's end that the stop
// itself brings about, or a watchdog tick, shows no message and does not change why the acceleration stopped.
TEST(MainWnd, a_stop_under_way_drops_the_stop_requests_that_come_meanwhile) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    StartAccelerating(bed);
    devservice::Post("/log/clear");
    w.boxes.clear();
    w.Click(L"stop_acc_btn");
    w.QueueCall(&MainWindowTarget::StopAcceleration, 0, STOP_REASON_ENGINE_EXIT);
    w.QueueCall(&MainWindowTarget::StopAcceleration, 0, STOP_REASON_PING_TIMEOUT);
    ASSERT_TRUE(PumpUntil([&] { return Idle(w) && !bed.data->IsAccelerating(); }));
    EXPECT_TRUE(w.boxes.empty()) << WideToUtf8(w.boxes.empty() ? L"" : w.boxes[0].text);
    EXPECT_EQ(bed.data->GetStopReason(), STOP_REASON_USER);
    EXPECT_EQ(WaitForServiceRequest("/Speed/Server/endUp").size(), 1u) << "one stop, one end report";
}

TEST(MainWnd, a_confirmed_line_change_while_accelerating_restarts_on_the_new_line) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    StartAccelerating(bed);
    devservice::Post("/log/clear");
    // What the line window does once the user confirmed: the choice is stored, then a stop with restart.
    bed.data->SetSelectedMode(2);
    bed.data->SetSelectedLine(104);
    w.QueueCall(&MainWindowTarget::StopAcceleration, 1, STOP_REASON_USER);
    ASSERT_TRUE(PumpUntil([&] { return bed.data->IsAccelerating() && bed.data->GetAccelLine() == 104; }));
    ASSERT_TRUE(PumpUntil([&] { return w.Visible(L"stop_acc_btn") && w.Find(L"line_info_lab")->GetTag() == 104u; }));
    EXPECT_NE(w.Text(L"line_info_lab").find(L"模式二"), std::wstring::npos);
    EXPECT_TRUE(w.boxes.empty());
    const Json::Value ended = WaitForServiceRequest("/Speed/Server/endUp");
    const Json::Value started = WaitForServiceRequest("/Speed/Server/successUp");
    ASSERT_EQ(ended.size(), 1u);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_LT(ended[0]["id"].asInt(), started[0]["id"].asInt()) << "the old run ends before the new one starts";
}

TEST(MainWnd, a_failed_start_shows_its_message_and_returns_to_idle) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    ChooseLine(bed, 102); // line 102 offers mode 1 only: the service refuses its details
    w.boxes.clear();
    w.Click(L"acc_btn");
    ASSERT_TRUE(PumpUntil([&] { return !w.boxes.empty(); }));
    EXPECT_FALSE(w.boxes[0].text.empty());
    EXPECT_TRUE(Idle(w));
    EXPECT_TRUE(w.Find(L"acc_btn")->IsEnabled());
    EXPECT_TRUE(w.Find(L"line_sel_btn")->IsEnabled());
    EXPECT_EQ(w.Text(L"acc_time_lab"), L"加速时间：00:00:00");
    EXPECT_FALSE(bed.data->IsAccelerating());
}

TEST(MainWnd, the_engine_ending_on_its_own_stops_with_its_message) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    StartAccelerating(bed);
    w.boxes.clear();
    // What the engine watcher queues when the engine program ends during acceleration.
    w.QueueCall(&MainWindowTarget::StopAcceleration, 0, STOP_REASON_ENGINE_EXIT);
    ASSERT_TRUE(PumpUntil([&] { return Idle(w) && !bed.data->IsAccelerating(); }));
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].text, L"加速器组件意外终止");
    EXPECT_EQ(w.boxes[0].buttons, 1);
    EXPECT_EQ(bed.data->GetStopReason(), 109);
}

TEST(MainWnd, clicks_on_the_stop_button_never_start_a_new_acceleration) {
    MainWindowBed bed;
    bed.WaitForStartup();
    TestMainWnd& w = bed.window;
    StartAccelerating(bed);
    devservice::Post("/log/clear");
    w.Click(L"stop_acc_btn");
    // Further clicks while the stop runs, as a double or triple click brings them.
    w.QueueCall(&MainWindowTarget::StopAcceleration, 0, STOP_REASON_USER);
    ASSERT_TRUE(PumpUntil([&] { return Idle(w) && !bed.data->IsAccelerating(); }));
    // The last click of a triple click lands where "acc_btn" now is.
    w.Click(L"acc_btn");
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(Idle(w));
    EXPECT_FALSE(bed.data->IsAccelerating());
    EXPECT_EQ(WaitForServiceRequest("/Speed/Server/endUp").size(), 1u) << "one stop, one end report";
    EXPECT_TRUE(devservice::Log("/Speed/Server/successUp").empty());
    // A click after the double-click time starts again.
    w.tickOffset = ::GetDoubleClickTime() + 1000;
    w.Click(L"acc_btn");
    EXPECT_TRUE(PumpUntil([&] { return w.Visible(L"stop_acc_btn"); }));
}

TEST(MainWnd, installed_under_a_favorites_folder_it_refuses_and_quits) {
    struct Case {
        const wchar_t* folder;
        bool refuses;
    };
    for (const Case& c : {Case{L"Favorites", true}, Case{L"favorites", false}}) {
        SCOPED_TRACE(WideToUtf8(c.folder));
        devservice::Reset();
        EngineBed bed;
        SetWorkerServices({&*bed.data, &bed.net, &bed.core()});
        const std::wstring folder = bed.File(c.folder);
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
        SetAppDirectory(folder);
        {
            TestMainWnd w;
            ASSERT_NE(w.Create(nullptr, kMainWindowTitle, 0x86CF0000, 0, 0, 0, 0, 0), nullptr);
            w.ShowWindow(true, false);
            ::UpdateWindow(w.GetWindowHandle());
            if (c.refuses) {
                EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(w.GetWindowHandle()); }));
                ASSERT_EQ(w.boxes.size(), 1u);
                EXPECT_EQ(w.boxes[0].text, L"缺少必要权限！请勿安装到 收藏夹 或者包含 Favorites 的目录下。");
                EXPECT_TRUE(w.signInPages.empty()) << "start-up does not run";
            } else {
                EXPECT_TRUE(PumpUntil([&] { return !w.signInPages.empty(); }));
                EXPECT_TRUE(w.boxes.empty());
                PumpUntil([&] { return w.GetThreads().GetThreadCount() == 0; });
                w.GetTrayIcon().Remove();
                ::DestroyWindow(w.GetWindowHandle());
            }
        }
        SetAppDirectory(bed.folder());
        SetWorkerServices({});
    }
}
