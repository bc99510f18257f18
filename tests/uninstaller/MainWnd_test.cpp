// The uninstaller's window in this process, over a layout of the test's own with the controls the window looks
// up: the running-client question, the processes it ends, the uninstall with its progress and finish page, and
// the window's own handling of keys, system commands, the tray icon and the right mouse button.
#include "uninstaller/MainWnd.h"

#include "foundation/RegistryUtil.h"
#include "tests/uilib/ControlFixture.h"
#include "tests/uninstaller/Sleepers.h"
#include "tests/uninstaller/UninstallerFixture.h"
#include "uilib/core/ControlFactory.h"
#include "uninstaller/GifAnim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <memory>

using namespace SkinUI;
using namespace SkinUITest;

namespace {

// The layout carries every name the window or the tests look up. The finish page and the progress
// label start hidden. The progress label is 9 high, the same height as the dest expected for its
// background once the bar is full.
const char kLayout[] = u8R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,300" caption="0,0,0,40">
    <VerticalLayout>
        <HorizontalLayout height="40">
            <Label name="title" text="卸载向导" />
            <Button name="close_btn" width="20" height="20" />
        </HorizontalLayout>
        <VerticalLayout name="start_page">
            <Label name="pro_unins_lab" height="9" visible="false" />
            <Button name="unins_btn" height="40" text="卸载" />
            <Button name="no_unins_btn" height="40" text="不卸载" />
        </VerticalLayout>
        <VerticalLayout name="finish_page" visible="false">
            <Control name="unins_end_icon" height="20" bkimage="bk/unins_end_lab.png" />
            <Label name="unins_end_title" height="20" text="卸载完成" />
            <Label name="unins_end_tip" height="20" text="感谢" />
            <Button name="ins_new_client_btn" height="40" text="完成" />
        </VerticalLayout>
    </VerticalLayout>
</Window>
)";

// Records the event types a control receives.
struct EventTypes {
    bool OnEvent(void* event) {
        types.push_back(static_cast<ControlEvent*>(event)->type);
        return true;
    }
    std::vector<int> types;
};

class MainWndTest : public UninstallEntryTest {
protected:
    // The base SetUp runs first because the scratch folder and TEMP come from it. The instance
    // handle and the tag lookup must be in place before any window builds the layout.
    // startMenuFolder is only a path here; the tests create it themselves.
    void SetUp() override {
        UninstallEntryTest::SetUp();
        CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
        SetControlTagLookup(&Uninstaller::CreateUninstallerControl);
        const std::wstring skinFolder = scratch.File(L"skin");
        ASSERT_TRUE(CreateDirectoryTree(skinFolder));
        WriteFileBytes(skinFolder + L"\\main.xml", kLayout);
        skin_ = std::make_unique<PlainSkinFolder>(skinFolder + L"\\");
        startMenuFolder = scratch.File(L"Start Menu\\Korvessa");
    }
    // The order reverses SetUp. The window goes first, while its skin and the tag lookup still
    // exist, and only then are they released.
    void TearDown() override {
        CloseWindow();
        skin_.reset();
        SetControlTagLookup(nullptr);
        UninstallEntryTest::TearDown();
    }

    // Opens the window with the test's answer to the running-client question and waits for its "windowinit";
    // the worker's steps are the real ones unless steps gives others.
    CMainWnd& Open(int answer = 1, const CMainWnd::Actions* steps = nullptr) {
        // Each Open starts from a new window and an empty listener record. Any earlier window is
        // closed first, so notifications from one run never count in the next.
        CloseWindow();
        listener.seen.clear();
        CMainWnd::Actions actions = CMainWnd::DefaultActions();
        // The window's question is recorded and answered with the given value. In the
        // running-client table, 1 agrees, while 2 and 0 make the window call exitProcess.
        actions.ask = [this, answer](const std::wstring& text) {
            questions.push_back(text);
            return answer;
        };
        // Exiting is only counted, so the test process keeps running.
        actions.exitProcess = [this] { ++exits; };
        // The client's Start Menu folder is the test's own.
        actions.deleteShortcuts = [this](Removal removal) { return DeleteShortcutStep(removal, startMenuFolder); };
        // endClient and deleteOwnFiles are replaced only when set. The other three steps are
        // copied as they are, so a caller passing steps must fill them all.
        if (steps != nullptr) {
            if (steps->endClient)
                actions.endClient = steps->endClient;
            actions.deleteFiles = steps->deleteFiles;
            actions.deleteShortcuts = steps->deleteShortcuts;
            actions.deleteRegistry = steps->deleteRegistry;
            if (steps->deleteOwnFiles)
                actions.deleteOwnFiles = steps->deleteOwnFiles;
        }
        window_ = std::make_unique<CMainWnd>(actions);
        EXPECT_NE(nullptr, window_->Create(nullptr, L"卸载向导", 0x16000000, 0, 0, 0, 0, 0));
        (void)window_->GetManager().AddNotifyListener(&listener);
        EXPECT_TRUE(PumpUntil([this] { return !SendersOf(listener, L"windowinit").empty(); }));
        return *window_;
    }

    // The window goes before its object, as at the end of the program's modal loop.
    void CloseWindow() {
        if (window_ != nullptr && ::IsWindow(window_->GetWindowHandle()))
            ::DestroyWindow(window_->GetWindowHandle());
        window_.reset();
    }

    // Find returns a reference, so a missing control has nothing to hand back. The failure is
    // recorded and the process aborts instead of continuing with a null control.
    CControlUI& Find(const wchar_t* name) {
        CControlUI* control = window_->GetManager().FindControlByName(name);
        if (control == nullptr) {
            ADD_FAILURE() << "no control " << testing::PrintToString(std::wstring(name));
            std::abort();
        }
        return *control;
    }

    // The click goes to the centre of the control; a rect of {10,40,30,60}, for example, gives
    // (20,50). The move comes first so the button is hot before it is pressed and released there.
    void Click(const wchar_t* name) {
        const RECT rect = Find(name).GetRect();
        const LPARAM at = ClientPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        window_->SendMessage(WM_MOUSEMOVE, 0, at);
        window_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        window_->SendMessage(WM_LBUTTONUP, 0, at);
    }

    // The entry runs the uninstaller again, which starts from its list, copied into TEMP as the uninstaller does when
    // it moves there: that run completes the uninstall.
    void ExpectRunAgainCompletes(const std::wstring& install, const std::vector<std::wstring>& installed,
                                 const std::wstring& desktop) {
        // The last argument FALSE lets the copy overwrite the list the first run left in TEMP.
        ASSERT_TRUE(CopyFileW((install + L"Tamsel.dat").c_str(), (temp + L"\\Tamsel.dat").c_str(), FALSE));
        Open();
        Click(L"unins_btn");
        // The second run has the default steps, with no refusals or blocked steps. Up to 10 s is
        // allowed for its finish page.
        ASSERT_TRUE(PumpUntil([&] { return Find(L"ins_new_client_btn").IsVisible(); }, 10000));
        EXPECT_EQ(CWideString(L"卸载完成"), Find(L"unins_end_title").GetText().GetData());
        for (const std::wstring& file : installed)
            EXPECT_FALSE(FileExists(install + file)) << testing::PrintToString(file);
        EXPECT_FALSE(FileExists(install + L"cache"));
        EXPECT_FALSE(EntryExists());
        EXPECT_FALSE(FileExists(desktop));
        EXPECT_FALSE(FileExists(startMenuFolder));
        EXPECT_FALSE(UserKeyExists());
    }

    // What a row of a table left, so that the next one starts afresh.
    void ClearInstallation(const std::wstring& install, const std::wstring& desktop) {
        CloseWindow();
        DeletePath(install);
        DeletePath(startMenuFolder);
        DeletePath(desktop);
        (void)DeleteRegistryKeyInView(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY);
        (void)DeleteRegistryKey(HKEY_CURRENT_USER, kClientSettingsKey);
    }

    RecordingListener listener;
    // These record what the window asked and how often it tried to exit. The running-client test
    // resets them before each row.
    std::vector<std::wstring> questions;
    int exits = 0;
    std::wstring startMenuFolder;

private:
    std::unique_ptr<PlainSkinFolder> skin_;
    std::unique_ptr<CMainWnd> window_;
};

} // namespace

// The bar moves in steps of 5 and returns -1 when it must wait. It holds at 205 until the files
// are done and at 405 until the shortcuts are done. At 600 it stops for good: 5 gives 10, 205 with
// files done gives 210, and 600 gives -1.
TEST(UninstallerProgress, the_bar_waits_for_each_step_and_ends_at_600) {
    struct Row {
        int value;
        bool filesDone, shortcutDone;
        int next;
    };
    const Row rows[] = {
        {5, false, false, 10},   {200, false, false, 205}, {205, false, false, -1},
        {205, true, false, 210}, {400, true, false, 405},  {405, true, false, -1},
        {405, true, true, 410},  {595, true, true, 600},   {600, true, true, -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.next, NextProgressValue(row.value, row.filesDone, row.shortcutDone)) << row.value;
}

TEST_F(MainWndTest, a_running_client_is_asked_to_quit_only_after_the_user_agrees) {
    struct Row {
        const char* what;
        bool clientRuns;
        int answer;
        bool asked, exited, clientEnded;
    };
    const Row rows[] = {
        {"client runs, user cancels", true, 2, true, true, false},
        {"client runs, box closed", true, 0, true, true, false},
        {"client runs, user agrees", true, 1, true, false, true},
        {"no client", false, 1, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        questions.clear();
        exits = 0;
        // The fake client writes this marker only when it runs its own shut-down. It is deleted
        // before each row so an earlier row's marker cannot count.
        const std::wstring marker = scratch.File(L"shut-down-ran");
        DeleteFileW(marker.c_str());
        Sleepers sleepers(scratch.File(L"procs"));
        const size_t client =
            row.clientRuns ? sleepers.Start(L"Velkaro.exe", L"velkaro_fake_client.exe", L"\"" + marker + L"\" obey")
                           : 0;
        if (row.clientRuns) {
            // The fake client's window must be up before the uninstaller opens, so the check for a
            // running client can see it. Up to 15 s is allowed.
            ASSERT_TRUE(PumpUntil([] { return FindWindowW(L"CMainWnd", L"Korvessa") != nullptr; }, 15000));
        }
        const size_t helper = sleepers.Start(L"hm.exe");
        Open(row.answer);
        EXPECT_EQ(row.asked ? std::vector<std::wstring>{L"Korvessa正在运行中，确定卸载？"}
                            : std::vector<std::wstring>{},
                  questions);
        EXPECT_EQ(row.exited ? 1 : 0, exits);
        if (row.clientRuns) {
            // Agreed, the client runs its own shut-down at once; it is not killed.
            EXPECT_EQ(!row.clientEnded, sleepers.Running(client, row.clientEnded ? 10000 : 500));
            EXPECT_EQ(row.clientEnded, FileExists(marker));
        }
        // The helper goes whenever the window opens, unless the user stopped the uninstaller.
        EXPECT_EQ(row.exited, sleepers.Running(helper, row.exited ? 200 : 5000));
    }
}

TEST_F(MainWndTest, the_worker_ends_the_client_before_it_deletes_anything) {
    std::vector<std::string> order;
    CMainWnd::Actions steps;
    steps.endClient = [&] { order.push_back("end client"); };
    steps.deleteFiles = [&] {
        order.push_back("files");
        FileStepResult files;
        files.outcome = FileListOutcome::Complete;
        return files;
    };
    steps.deleteShortcuts = [&](Removal) {
        order.push_back("shortcuts");
        return std::vector<std::wstring>{};
    };
    steps.deleteRegistry = [&](Removal) {
        order.push_back("registry");
        RegistryStepResult registry;
        registry.entryGone = true;
        return registry;
    };
    steps.deleteOwnFiles = [&](const std::vector<std::wstring>&) {
        order.push_back("own files");
        return std::vector<std::wstring>{};
    };
    // Every step only records its name and returns success. The completed file outcome and the
    // gone entry let the run reach the finish page.
    Open(1, &steps);
    Click(L"unins_btn");
    ASSERT_TRUE(PumpUntil([&] { return Find(L"ins_new_client_btn").IsVisible(); }, 10000));
    EXPECT_EQ((std::vector<std::string>{"end client", "files", "shortcuts", "registry", "own files"}), order);
}

TEST_F(MainWndTest, uninstall_runs_the_steps_behind_the_progress_bar_and_shows_the_finish_page) {
    const std::wstring install = scratch.File(L"Velkaro") + L"\\";
    ASSERT_TRUE(CreateDirectoryTree(install + L"skin"));
    WriteFileBytes(install + L"Velkaro.exe", "x");
    WriteFileBytes(install + L"skin\\main.xml", "x");
    WriteFileBytes(install + L"keep.txt", "x");
    const std::wstring shortcut = scratch.File(L"Korvessa.lnk");
    WriteFileBytes(shortcut, "link");
    WriteEntry(install + L"Tamsel.exe", shortcut);
    WriteUserKey();
    // The list names Velkaro.exe and the skin folder only. keep.txt is not on it, so it must
    // survive the uninstall.
    WriteFileBytes(temp + L"\\Tamsel.dat", R"([{"name":"Velkaro.exe"},{"name":"skin"}])");

    CMainWnd& window = Open();
    EXPECT_TRUE(Find(L"unins_btn").IsVisible());
    EXPECT_FALSE(Find(L"pro_unins_lab").IsVisible());
    Click(L"unins_btn");
    // Clicking starts the uninstall at once: both start buttons hide and the progress label
    // appears before any step has finished.
    EXPECT_FALSE(Find(L"unins_btn").IsVisible());
    EXPECT_FALSE(Find(L"no_unins_btn").IsVisible());
    EXPECT_TRUE(Find(L"pro_unins_lab").IsVisible());

    EXPECT_TRUE(PumpUntil([&] { return Find(L"ins_new_client_btn").IsVisible(); }, 10000));
    EXPECT_FALSE(Find(L"start_page").IsVisible());
    EXPECT_FALSE(FileExists(install + L"Velkaro.exe"));
    EXPECT_FALSE(FileExists(install + L"skin"));
    EXPECT_TRUE(FileExists(install + L"keep.txt"));
    EXPECT_FALSE(FileExists(shortcut));
    EXPECT_FALSE(EntryExists());
    EXPECT_FALSE(UserKeyExists());

    // The finish page can appear before the bar has run to 600, so the bar is waited for on its
    // own.
    EXPECT_TRUE(PumpUntil([&] { return Find(L"pro_unins_lab").GetTag() == 600; }, 10000));
    // At 600 the progress image's dest runs from 0 to 600 wide and 9 high, matching the tag value
    // and the label's height.
    EXPECT_EQ(CWideString(L"file='bk/unins_pro_bk.png' dest='0,0,600,9' corner='0,0,5,0'"),
              Find(L"pro_unins_lab").GetBkImage().GetData());

    Click(L"ins_new_client_btn");
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(window.GetWindowHandle()); }));
}

TEST_F(MainWndTest, enter_close_tray_and_right_button_are_the_windows_own) {
    CMainWnd& window = Open();
    const HWND handle = window.GetWindowHandle();
    // The window handles Enter itself and returns 0, and no control receives a click.
    EXPECT_EQ(0, window.SendMessage(WM_KEYDOWN, VK_RETURN, 0));
    PumpPending();
    EXPECT_TRUE(SendersOf(listener, L"click").empty()) << "Enter clicks nothing";

    // SC_CLOSE only hides the window. The tray icon's left-button-up, passed in lParam, shows it
    // again.
    window.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(::IsWindowVisible(handle)) << "closing only hides";
    EXPECT_TRUE(::IsWindow(handle));
    window.SendMessage(WM_TRAYICON, kTrayIconId, WM_LBUTTONUP);
    EXPECT_TRUE(::IsWindowVisible(handle));

    EventTypes seen;
    ASSERT_TRUE(Find(L"unins_btn").EventListeners.Add(MakeDelegate(&seen, &EventTypes::OnEvent)));
    const RECT rect = Find(L"unins_btn").GetRect();
    const LPARAM at = ClientPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    window.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
    window.SendMessage(WM_RBUTTONUP, 0, at);
    // The right-button press reaches the button's event listeners, but the release does not.
    EXPECT_NE(std::find(seen.types.begin(), seen.types.end(), EventRightButtonDown), seen.types.end());
    EXPECT_EQ(std::find(seen.types.begin(), seen.types.end(), EventRightButtonUp), seen.types.end());

    // The title drags the window; its buttons do not.
    const RECT title = Find(L"title").GetRect();
    // The layout's caption strip is 40 high. The title label inside it answers HTCAPTION, while
    // the close button in the same strip answers HTCLIENT so it can still be clicked.
    EXPECT_EQ(HTCAPTION, window.SendMessage(WM_NCHITTEST, 0, ScreenPoint(handle, title.left + 5, title.top + 5)));
    const RECT close = Find(L"close_btn").GetRect();
    EXPECT_EQ(HTCLIENT, window.SendMessage(WM_NCHITTEST, 0, ScreenPoint(handle, close.left + 5, close.top + 5)));

    // Unlike SC_CLOSE, clicking the close button destroys the window.
    Click(L"close_btn");
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(handle); }));
}

namespace {

// Whether anything the uninstall left points at a program that is gone without the finish page (tip) naming it:
// the entry's values, the shortcuts, and the saved account, which goes once the client's program is gone. An entry
// that stays always runs an uninstaller that can finish the job.
void ExpectNothingDanglesUnnamed(const std::wstring& install, const std::wstring& desktop,
                                 const std::wstring& startMenu, const std::wstring& tip) {
    const bool client = FileExists(install + L"Velkaro.exe");
    // A thing counts as named when its words appear anywhere in the finish page's text.
    const auto named = [&tip](const std::wstring& words) { return tip.find(words) != std::wstring::npos; };
    std::wstring uninstaller;
    // If the entry stays, its uninstaller, that program's list and its folder must all pass the
    // checks a second run depends on.
    const bool entry = ReadUninstallValue(L"UninstallString", &uninstaller);
    if (entry) {
        EXPECT_TRUE(FileExists(uninstaller)) << "the entry runs an uninstaller that is there";
        EXPECT_TRUE(FileExists(FolderOfPath(uninstaller) + L"Tamsel.dat")) << "with its list";
        EXPECT_TRUE(IsClientInstallFolder(FolderOfPath(uninstaller))) << "which accepts its folder";
    }
    std::wstring icon;
    // A DisplayIcon left behind is only allowed if the client's program still exists or the tip
    // names it. The same holds for the two shortcuts that start the client.
    EXPECT_TRUE(client || !ReadUninstallValue(L"DisplayIcon", &icon) || named(L"DisplayIcon"))
        << "DisplayIcon names the client's program";
    for (const std::wstring& shortcut : {desktop, startMenu + L"\\启动Korvessa.lnk"})
        EXPECT_TRUE(client || !FileExists(shortcut) || named(shortcut))
            << testing::PrintToString(shortcut) << " starts the client's program";
    const std::wstring uninstallLink = startMenu + L"\\卸载Korvessa.lnk";
    // An uninstall shortcut may stay while the entry's uninstaller exists.
    EXPECT_TRUE(!FileExists(uninstallLink) || (entry && FileExists(uninstaller)) || named(uninstallLink))
        << "a shortcut starts the uninstaller";
    UniqueRegKey settings;
    const bool settingsLeft =
        RegOpenKeyExW(HKEY_CURRENT_USER, kClientSettingsKey, 0, KEY_READ, settings.put()) == ERROR_SUCCESS;
    // While the client's program is there, its settings key must stay. Once the program is gone, a
    // leftover key must be named.
    if (client)
        EXPECT_TRUE(settingsLeft) << "the saved account stays while the client's program does";
    else
        EXPECT_TRUE(!settingsLeft || named(L"HKEY_CURRENT_USER\\Software\\Velkaro")) << "the saved account";
}

// The system's removals, but for those a test refuses: they leave what they name and report it still there.
struct Refusals {
    std::vector<std::wstring> paths;
    bool entry = false, icon = false, settings = false;

    Removals Make() const {
        const Removals system = SystemRemovals();
        // The lambdas copy both the system removals and this refusal list. The resulting Removals
        // therefore does not depend on this object staying alive.
        const Refusals refused = *this;
        return Removals{[system, refused](const std::wstring& path) {
                            // Paths are refused by exact string match, so a refused path must be
                            // spelt as the steps pass it.
                            return std::find(refused.paths.begin(), refused.paths.end(), path) == refused.paths.end() &&
                                   system.path(path);
                        },
                        [system, refused](HKEY root, const std::wstring& key, REGSAM view) {
                            // Keys under HKEY_LOCAL_MACHINE are refused by the entry flag, and
                            // keys under any other root by the settings flag.
                            return !(root == HKEY_LOCAL_MACHINE ? refused.entry : refused.settings) &&
                                   system.key(root, key, view);
                        },
                        [system, refused](HKEY root, const std::wstring& key, REGSAM view, const std::wstring& value) {
                            // Only the DisplayIcon value is refused. Any other value goes to the
                            // system removal.
                            return !(refused.icon && value == L"DisplayIcon") && system.value(root, key, view, value);
                        }};
    }
};

} // namespace

TEST_F(MainWndTest, every_uninstall_ends_complete_or_says_how_to_finish_it) {
    using Names = std::vector<std::wstring>;
    // The cache file sits in a subfolder, while the list names the folder "cache" itself. Holding
    // a file inside it tests a listed folder that cannot be fully removed.
    const Names installed = {L"Velkaro.exe", L"Tamsel.exe", L"Tamsel.dat",  L"log2.log",
                             L"skin.txt",    L"update.exe", L"cache\\a.bin"};
    const std::string everything = R"([{"name":"Velkaro.exe"},{"name":"Tamsel.exe"},{"name":"skin.txt"},)"
                                   R"({"name":"update.exe"},{"name":"Tamsel.dat"},{"name":"log2.log"},)"
                                   R"({"name":"cache"}])";
    struct Row {
        const char* what;
        std::string list;
        const wchar_t* held;  // opened without delete sharing during the first run, then released
        bool listInFolder;    // Tamsel.dat beside the uninstaller
        const wchar_t* title; // the finish page after the first run
        Names tipSays;        // words of its text
        bool entry, icon, desktop, startLink, uninstallLink, settings; // what is left
    };
    const Row rows[] = {
        {"nothing in use", everything, nullptr, true, L"卸载完成", {L"感谢"}, false, false, false, false, false, false},
        {"the updater in use",
         everything,
         L"update.exe",
         true,
         L"卸载未完成",
         {L"update.exe", L"再次运行卸载程序即可完成卸载"},
         true,
         false,
         false,
         false,
         true,
         false},
        {"a file of the cache in use",
         everything,
         L"cache\\a.bin",
         true,
         L"卸载未完成",
         {L"cache", L"再次运行卸载程序即可完成卸载"},
         true,
         false,
         false,
         false,
         true,
         false},
        {"the client's program in use",
         everything,
         L"Velkaro.exe",
         true,
         L"卸载未完成",
         {L"Velkaro.exe", L"再次运行卸载程序即可完成卸载"},
         true,
         true,
         true,
         true,
         true,
         true},
        {"the uninstaller in use",
         everything,
         L"Tamsel.exe",
         true,
         L"卸载未完成",
         {L"请手动删除", L"Tamsel.exe"},
         false,
         false,
         false,
         false,
         false,
         false},
        {"a file in use and the uninstaller's list gone",
         everything,
         L"update.exe",
         false,
         L"卸载未完成",
         {L"请手动删除", L"update.exe"},
         false,
         false,
         false,
         false,
         false,
         false},
        {"a list that ends early",
         R"([{"name":"Velkaro.exe"},{"name":""},{"name":"skin.txt"}])",
         nullptr,
         true,
         L"卸载未完成",
         {L"请手动删除", L"skin.txt"},
         false,
         false,
         false,
         false,
         false,
         false},
        {"a damaged list",
         "[{\"name\"",
         nullptr,
         true,
         L"卸载未完成",
         {L"卸载文件列表已损坏", L"卸载信息已保留"},
         true,
         true,
         true,
         true,
         true,
         true},
    };
    const std::wstring install = scratch.File(L"Velkaro") + L"\\";
    const std::wstring desktop = scratch.File(L"Desktop\\Korvessa.lnk");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The installation as the installer and the client's start-up leave it.
        ASSERT_TRUE(CreateDirectoryTree(install + L"cache"));
        ASSERT_TRUE(CreateDirectoryTree(scratch.File(L"Desktop")));
        ASSERT_TRUE(CreateDirectoryTree(startMenuFolder));
        for (const std::wstring& file : installed)
            WriteFileBytes(install + file, file == L"Tamsel.dat" ? row.list : "x");
        if (!row.listInFolder)
            DeleteFileW((install + L"Tamsel.dat").c_str());
        WriteFileBytes(desktop, "link");
        WriteFileBytes(startMenuFolder + L"\\启动Korvessa.lnk", "link");
        WriteFileBytes(startMenuFolder + L"\\卸载Korvessa.lnk", "link");
        WriteEntry(install + L"Tamsel.exe", desktop);
        WriteEntryValue(L"DisplayIcon", install + L"Velkaro.exe");
        WriteUserKey();
        // The copy of the list that the uninstaller works from.
        WriteFileBytes(temp + L"\\Tamsel.dat", row.list);

        UniqueKernelHandle held;
        if (row.held != nullptr)
            held.reset(CreateFileW((install + row.held).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   0, nullptr));
        Open();
        Click(L"unins_btn");
        ASSERT_TRUE(PumpUntil([&] { return Find(L"ins_new_client_btn").IsVisible(); }, 10000));
        const std::wstring tip = Find(L"unins_end_tip").GetText().GetData();
        EXPECT_EQ(CWideString(row.title), Find(L"unins_end_title").GetText().GetData());
        for (const std::wstring& words : row.tipSays)
            EXPECT_NE(std::wstring::npos, tip.find(words))
                << testing::PrintToString(words) << " in " << testing::PrintToString(tip);
        EXPECT_EQ(row.entry, EntryExists());
        EXPECT_EQ(row.icon, EntryHasValue(L"DisplayIcon"));
        EXPECT_EQ(row.desktop, FileExists(desktop));
        EXPECT_EQ(row.startLink, FileExists(startMenuFolder + L"\\启动Korvessa.lnk"));
        EXPECT_EQ(row.uninstallLink, FileExists(startMenuFolder + L"\\卸载Korvessa.lnk"));
        // The Start Menu folder stays exactly when the entry or the uninstall shortcut stays.
        EXPECT_EQ(row.entry || row.uninstallLink, FileExists(startMenuFolder)) << "the Start Menu folder";
        EXPECT_EQ(row.settings, UserKeyExists());
        ExpectNothingDanglesUnnamed(install, desktop, startMenuFolder, tip);
        EXPECT_TRUE(row.held == nullptr || FileExists(install + row.held)) << "a file in use stays";

        // What held it up has ended; the entry runs the uninstaller again, which starts from its list, copied into
        // TEMP as the uninstaller does when it moves there.
        held.reset();
        if (row.entry && row.held != nullptr) {
            ExpectRunAgainCompletes(install, installed, desktop);
        }
        ClearInstallation(install, desktop);
    }
}

TEST_F(MainWndTest, quitting_while_the_worker_runs_ends_it_before_it_touches_the_registry) {
    WriteEntry(scratch.File(L"Velkaro\\Tamsel.exe"), L"");
    WriteUserKey();
    // These are manual-reset events. "entered" is set by the worker inside its first step, and
    // "never" is never set, so that step blocks until the worker is ended.
    UniqueKernelHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueKernelHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The worker thread writes its id before setting "entered". The main thread reads it only
    // after seeing the event.
    std::atomic<DWORD> workerId{0};
    std::atomic<int> laterSteps{0};
    CMainWnd::Actions steps;
    steps.deleteFiles = [&] {
        workerId = GetCurrentThreadId();
        SetEvent(entered.get());
        WaitForSingleObject(never.get(), INFINITE); // a step that is still running when the user quits
        return FileStepResult{};
    };
    steps.deleteShortcuts = [&](Removal) {
        ++laterSteps;
        return std::vector<std::wstring>{};
    };
    steps.deleteRegistry = [&](Removal) {
        ++laterSteps;
        return RegistryStepResult{};
    };
    steps.deleteOwnFiles = [&](const std::vector<std::wstring>&) {
        ++laterSteps;
        return std::vector<std::wstring>{};
    };

    CMainWnd& window = Open(1, &steps);
    const HWND handle = window.GetWindowHandle();
    Click(L"unins_btn");
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(entered.get(), 0) == WAIT_OBJECT_0; }, 10000));
    // SYNCHRONIZE access is enough to wait on the thread handle and see when the thread has ended.
    UniqueKernelHandle worker(OpenThread(SYNCHRONIZE, FALSE, workerId));
    ASSERT_TRUE(worker);

    // The close button is clicked while the worker is stuck in its file step. The window must be
    // destroyed and the worker ended.
    Click(L"close_btn");
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(handle); }));
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(worker.get(), 0) == WAIT_OBJECT_0; }))
        << "the worker is ended with the window";
    EXPECT_EQ(0, laterSteps.load()) << "the steps after the cut-off one never run";
    // The registry step never ran, so both the entry and the settings key stay.
    EXPECT_TRUE(EntryExists());
    EXPECT_TRUE(UserKeyExists());
}

TEST_F(MainWndTest, a_removal_that_is_refused_is_named_and_the_uninstall_can_still_be_finished) {
    using Names = std::vector<std::wstring>;
    const Names installed = {L"Velkaro.exe", L"Tamsel.exe", L"Tamsel.dat", L"log2.log", L"skin.txt", L"update.exe"};
    const std::string list = R"([{"name":"Velkaro.exe"},{"name":"Tamsel.exe"},{"name":"skin.txt"},)"
                             R"({"name":"update.exe"},{"name":"Tamsel.dat"},{"name":"log2.log"}])";
    const std::wstring install = scratch.File(L"Velkaro") + L"\\";
    const std::wstring desktop = scratch.File(L"Desktop\\Korvessa.lnk");
    const std::wstring startLink = L"启动Korvessa.lnk";
    const std::wstring uninstallLink = L"卸载Korvessa.lnk";
    // The files of the installation by name, the shortcuts as "desktop" and by their names in the Start Menu, the
    // registry data as "entry", "DisplayIcon" and "settings".
    const auto pathOf = [&](const std::wstring& what) {
        // Names other than "desktop" and the two Start Menu links map to paths inside the
        // installation folder, the registry names included.
        if (what == L"desktop")
            return desktop;
        if (what == startLink || what == uninstallLink)
            return startMenuFolder + L"\\" + what;
        return install + what;
    };
    const Names own = {L"Tamsel.exe", L"Tamsel.dat", L"log2.log"};
    const Names heldFiles = {L"Tamsel.exe", L"Tamsel.dat", L"log2.log", L"skin.txt"};
    struct Row {
        Names refused;
        UninstallEnding ending;
        Names says, left;
    };
    using E = UninstallEnding;
    // A refused file other than the uninstaller's own keeps the entry, so a run can finish later.
    // A refused entry does too, together with the uninstaller's files. A refused shortcut,
    // settings key or uninstaller file ends with the instruction to delete it by hand.
    const Row rows[] = {
        {{L"skin.txt"},
         E::RunAgain,
         {L"skin.txt"},
         {L"entry", uninstallLink, L"Tamsel.exe", L"Tamsel.dat", L"log2.log", L"skin.txt"}},
        {{L"desktop"}, E::DeleteByHand, {desktop}, {L"desktop"}},
        {{startLink}, E::DeleteByHand, {pathOf(startLink)}, {startLink}},
        {{uninstallLink}, E::DeleteByHand, {pathOf(uninstallLink)}, {uninstallLink}},
        {{L"entry"}, E::RunAgain, {L"卸载信息"}, {L"entry", L"Tamsel.exe", L"Tamsel.dat", L"log2.log"}},
        {{L"entry", L"DisplayIcon"},
         E::RunAgain,
         {L"卸载信息", L"DisplayIcon"},
         {L"entry", L"DisplayIcon", L"Tamsel.exe", L"Tamsel.dat", L"log2.log"}},
        {{L"update.exe", L"DisplayIcon"},
         E::RunAgain,
         {L"update.exe", L"DisplayIcon"},
         {L"entry", L"DisplayIcon", uninstallLink, L"Tamsel.exe", L"Tamsel.dat", L"log2.log", L"update.exe"}},
        {{L"settings"}, E::DeleteByHand, {L"HKEY_CURRENT_USER\\Software\\Velkaro"}, {L"settings"}},
        {{L"Tamsel.exe"}, E::DeleteByHand, {install + L"\nTamsel.exe"}, {L"Tamsel.exe"}},
        {{L"Tamsel.dat"}, E::DeleteByHand, {install + L"\nTamsel.dat"}, {L"Tamsel.dat"}},
        {{L"log2.log"}, E::DeleteByHand, {install + L"\nlog2.log"}, {L"log2.log"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.refused));
        const auto isIn = [](const Names& names, const std::wstring& what) {
            return std::find(names.begin(), names.end(), what) != names.end();
        };
        ASSERT_TRUE(CreateDirectoryTree(install));
        ASSERT_TRUE(CreateDirectoryTree(scratch.File(L"Desktop")));
        ASSERT_TRUE(CreateDirectoryTree(startMenuFolder));
        for (const std::wstring& file : installed)
            WriteFileBytes(install + file, file == L"Tamsel.dat" ? list : "x");
        for (const std::wstring& shortcut : {std::wstring(L"desktop"), startLink, uninstallLink})
            WriteFileBytes(pathOf(shortcut), "link");
        WriteEntry(install + L"Tamsel.exe", desktop);
        WriteEntryValue(L"DisplayIcon", install + L"Velkaro.exe");
        WriteUserKey();
        WriteFileBytes(temp + L"\\Tamsel.dat", list);

        // The real steps, but for what the row refuses.
        Refusals refusals;
        for (const std::wstring& what : row.refused)
            refusals.paths.push_back(pathOf(what));
        refusals.entry = isIn(row.refused, L"entry");
        refusals.icon = isIn(row.refused, L"DisplayIcon");
        refusals.settings = isIn(row.refused, L"settings");
        const Removals removals = refusals.Make();
        CMainWnd::Actions steps;
        // The real step functions run with the refusing removals. The file step reads the TEMP
        // list when it runs, not when the lambda is built.
        steps.deleteFiles = [&] {
            return DeleteListedFiles(ReadInstallFolder(), ReadFileToString(temp + L"\\Tamsel.dat"),
                                     install + L"Tamsel.exe", removals);
        };
        steps.deleteShortcuts = [&](Removal removal) { return DeleteShortcutStep(removal, startMenuFolder, removals); };
        steps.deleteRegistry = [&](Removal removal) { return DeleteRegistryStep(removal, removals); };
        steps.deleteOwnFiles = [&](const Names& paths) { return DeleteOwnFiles(paths, removals); };
        Open(1, &steps);
        Click(L"unins_btn");
        ASSERT_TRUE(PumpUntil([&] { return Find(L"ins_new_client_btn").IsVisible(); }, 10000));
        const std::wstring tip = Find(L"unins_end_tip").GetText().GetData();
        EXPECT_EQ(CWideString(L"卸载未完成"), Find(L"unins_end_title").GetText().GetData());
        const bool runAgain = row.ending == E::RunAgain;
        Names says = row.says;
        // Every expected tip also contains the phrase for its ending. The check below then makes
        // sure the run-again phrase appears only in RunAgain rows.
        says.push_back(runAgain ? L"再次运行卸载程序即可完成卸载" : L"请手动删除");
        for (const std::wstring& words : says)
            EXPECT_NE(std::wstring::npos, tip.find(words))
                << testing::PrintToString(words) << " in " << testing::PrintToString(tip);
        EXPECT_EQ(runAgain, tip.find(L"再次运行") != std::wstring::npos) << testing::PrintToString(tip);
        EXPECT_EQ(isIn(row.left, L"entry"), EntryExists());
        EXPECT_EQ(isIn(row.left, L"DisplayIcon"), EntryHasValue(L"DisplayIcon"));
        EXPECT_EQ(isIn(row.left, L"settings"), UserKeyExists());
        for (const std::wstring& shortcut : {std::wstring(L"desktop"), startLink, uninstallLink})
            EXPECT_EQ(isIn(row.left, shortcut), FileExists(pathOf(shortcut))) << testing::PrintToString(shortcut);
        for (const std::wstring& file : installed)
            EXPECT_EQ(isIn(row.left, file), FileExists(install + file)) << testing::PrintToString(file);
        ExpectNothingDanglesUnnamed(install, desktop, startMenuFolder, tip);

        // What refused is free again: where the entry stayed, it runs the uninstaller again, which completes.
        if (runAgain)
            ExpectRunAgainCompletes(install, installed, desktop);
        // The window is closed here, before removals and the step lambdas that capture it go out
        // of scope at the end of the iteration.
        ClearInstallation(install, desktop);
    }
}
