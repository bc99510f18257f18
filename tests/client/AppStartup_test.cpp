// The start-up steps that can run inside a test program: handing over to a running client, the firewall entries,
// a skin archive that cannot be read, and the end of the rival accelerators.

#include "client/AppStartup.h"

#include "client/MainWnd.h"
#include "foundation/FileUtil.h"
#include "foundation/SystemHelper.h"
#include "foundation/StringUtil.h"
#include "tests/foundation/ScratchTree.h"
#include "tests/foundation/ZipFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace {

// A firewall list of the test's making that records what is added and enabled.
class FakeFirewallList : public FirewallAppList {
public:
    // Both pointers belong to the test case and must outlive the fake. entries maps each image
    // path to whether it is enabled.
    explicit FakeFirewallList(std::map<std::wstring, bool>* entries, std::vector<std::wstring>* added)
        : entries_(entries), added_(added) {}
    // enabled is written only for an entry that exists.
    bool Find(const std::wstring& imagePath, bool* enabled) override {
        const auto found = entries_->find(imagePath);
        if (found == entries_->end())
            return false;
        *enabled = found->second;
        return true;
    }
    // Enabling is not recorded in added_, so the cases can tell an enabled entry from an added
    // one.
    bool Enable(const std::wstring& imagePath) override {
        (*entries_)[imagePath] = true;
        return true;
    }
    // Records "path|name" and creates the entry already enabled, the form the expected lists use.
    bool Add(const std::wstring& imagePath, const std::wstring& name) override {
        added_->push_back(imagePath + L"|" + name);
        (*entries_)[imagePath] = true;
        return true;
    }

private:
    std::map<std::wstring, bool>* entries_;
    std::vector<std::wstring>* added_;
};

} // namespace

TEST(AppStartup, firewall_adds_only_the_missing_entries_and_enables_disabled_ones) {
    struct Case {
        const char* name;
        std::map<std::wstring, bool> existing;
        std::vector<std::wstring> added;
    };
    // Each case gives the entries already present and the additions expected. The engine's path is
    // the folder argument with Torv.exe appended, and its name is Velkaro-Torv.
    const Case cases[] = {
        {"none there", {}, {L"C:\\app\\Velkaro.exe|Velkaro", L"C:\\app\\Torv.exe|Velkaro-Torv"}},
        {"both there", {{L"C:\\app\\Velkaro.exe", true}, {L"C:\\app\\Torv.exe", true}}, {}},
        {"client disabled, engine missing", {{L"C:\\app\\Velkaro.exe", false}}, {L"C:\\app\\Torv.exe|Velkaro-Torv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case, since the fake writes into it.
        std::map<std::wstring, bool> entries = c.existing;
        std::vector<std::wstring> added;
        FirewallAuthorizedApps firewall(std::make_unique<FakeFirewallList>(&entries, &added));
        AuthorizeInFirewall(firewall, L"C:\\app\\Velkaro.exe", L"C:\\app\\");
        EXPECT_EQ(added, c.added);
        // In every case the client's entry ends enabled, whether it was added, already enabled or
        // disabled.
        EXPECT_TRUE(entries[L"C:\\app\\Velkaro.exe"]) << "a disabled entry is enabled";
    }
}

TEST(AppStartup, a_missing_or_unreadable_skin_archive_gives_the_log_line_and_the_text_for_the_user) {
    ScratchTree folder;
    SkinLoadFailure failure;
    // The scratch folder is empty, so skin.txt does not exist; err=[2] is the Windows code for a
    // file not found.
    EXPECT_FALSE(LoadSkinArchive(folder.File(L"skin.txt"), &failure));
    EXPECT_EQ(failure.logLine, L"skin.dll打开失败，请重启尝试！err=[2]");
    EXPECT_EQ(failure.boxText, L"skin.dll打开失败，请重启尝试！err=[2]");
    // A file the library cannot open as the archive is refused as well. (The UI library keeps the first archive it
    // is given for the life of the process; the program runs below show the other archives.)
    WriteFileBytes(folder.File(L"skin.txt"), "not a zip archive");
    EXPECT_FALSE(LoadSkinArchive(folder.File(L"skin.txt"), &failure));
    // rfind from position 0 tests that the log line begins with this text.
    EXPECT_EQ(failure.logLine.rfind(L"skin.txt文件读写异常", 0), 0u) << WideToUtf8(failure.logLine);
    EXPECT_EQ(failure.logLine.find(L"请重启尝试"), std::wstring::npos) << "the log line has no advice";
    EXPECT_EQ(failure.boxText, L"skin.txt文件读写异常，请重启尝试！");
}

namespace {

// What became of one run of the client program.
struct ClientRun {
    std::wstring boxText; // the system box's text; "" when none came
    bool mainWindowWithBox = false;
    bool ended = false;
    // STILL_ACTIVE remains when the exit code was never read.
    DWORD exitCode = STILL_ACTIVE;
    std::wstring log;
};

// Filled for one process by FindProcessWindows. box is the last visible dialog window seen, and
// mainWindow says whether any window of the main window's class exists.
struct WindowSearch {
    DWORD processId;
    HWND box;
    bool mainWindow;
};

// Returning TRUE for every window keeps EnumWindows going, so all top-level windows of the process
// are seen.
BOOL CALLBACK FindProcessWindows(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId)
        return TRUE;
    wchar_t cls[64] = {};
    ::GetClassNameW(window, cls, 64);
    // #32770 is the system dialog class that message boxes use, and only a visible one counts as
    // the box.
    if (std::wstring(cls) == L"#32770" && ::IsWindowVisible(window))
        search->box = window;
    if (std::wstring(cls) == kMainWindowClass)
        search->mainWindow = true;
    return TRUE;
}

// Appends the text of every Static child, so a message box's text controls are joined into
// boxText.
BOOL CALLBACK CollectStaticText(HWND window, LPARAM data) {
    wchar_t cls[64] = {};
    ::GetClassNameW(window, cls, 64);
    if (_wcsicmp(cls, L"Static") == 0) {
        wchar_t text[512] = {};
        ::GetWindowTextW(window, text, 512);
        *reinterpret_cast<std::wstring*>(data) += text;
    }
    return TRUE;
}

std::wstring ReadUtf16Log(const std::wstring& path) {
    const std::string bytes = ReadFileBytes(path);
    // An odd trailing byte is dropped by the division: 7 bytes give 3 characters.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    // Nothing is copied for an empty file, which also avoids indexing an empty string.
    if (!text.empty())
        std::memcpy(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
    return text;
}

// A folder holding a copy of the client program and the driver library stand-in, with the system proxy left
// alone by the start-up clean-up.
class ClientFolder : public ScratchTree {
public:
    // Copies the client and the driver library from this test program's folder. local.cfg also
    // turns tdx_check off.
    ClientFolder() {
        for (const wchar_t* name : {L"Velkaro.exe", L"proxysdk.dll"})
            EXPECT_TRUE(::CopyFileW((GetModuleDirectory(nullptr) + name).c_str(), File(name).c_str(), FALSE));
        WriteFileBytes(File(L"local.cfg"), "[config]\r\nrepair_sys_proxy=0\r\ntdx_check=0\r\n");
    }
};

// The working folder is the copy's folder, so the client's files and log2.log are there. On
// failure the handles stay null, which callers test.
PROCESS_INFORMATION StartClient(const std::wstring& folder) {
    std::wstring exe = folder + L"\\Velkaro.exe";
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                          &process))
        ADD_FAILURE() << "the client program did not start: " << ::GetLastError();
    return process;
}

// Starts the client program of folder, answers the first system box it shows with OK, and waits for its end.
ClientRun RunClientAnsweringBox(const std::wstring& folder) {
    ClientRun run;
    const PROCESS_INFORMATION process = StartClient(folder);
    if (process.hProcess == nullptr)
        return run;
    // Polls every 50 ms for up to 30 seconds, stopping as soon as the process ends.
    const ULONGLONG deadline = ::GetTickCount64() + 30000;
    while (::GetTickCount64() < deadline && ::WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
        WindowSearch search = {process.dwProcessId, nullptr, false};
        ::EnumWindows(FindProcessWindows, reinterpret_cast<LPARAM>(&search));
        // Only the first box is read and answered; once boxText holds text, later boxes are left
        // alone.
        if (search.box != nullptr && run.boxText.empty()) {
            // A window that failed its creation may show up for a moment; none may be left when the box comes.
            run.mainWindowWithBox = search.mainWindow;
            ::EnumChildWindows(search.box, CollectStaticText, reinterpret_cast<LPARAM>(&run.boxText));
            ::PostMessageW(search.box, WM_COMMAND, IDOK, 0);
        }
    }
    // ended records whether the client finished by itself. One still running is ended with code 1,
    // which then fails the exit-code expectation.
    run.ended = ::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
    if (!run.ended)
        ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, 5000);
    ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // The client writes log2.log into its working folder, which StartClient set to folder.
    run.log = ReadUtf16Log(folder + L"\\log2.log");
    return run;
}

ZipFixtureEntry Entry(const std::string& name, const std::string& data, const std::string& password) {
    ZipFixtureEntry entry;
    entry.name = name;
    entry.data = data;
    entry.password = password;
    return entry;
}

// A small main window layout with the controls the window needs, less the one named without.
std::string MainLayout(const std::string& without) {
    std::string layout = "<Window size=\"300,200\"><VerticalLayout>";
    for (const char* name : {"login_btn", "update_time_btn", "line_info_lab", "line_sel_btn", "acc_btn",
                             "stop_acc_btn"}) {
        // Each of the six buttons is written unless its name equals without. An empty without
        // keeps all six, giving a complete layout.
        if (without != name)
            layout += std::string("<Button name=\"") + name + "\" />";
    }
    return layout + "</VerticalLayout></Window>";
}

} // namespace

TEST(AppStartup, a_skin_the_client_cannot_use_is_told_to_the_user_and_the_client_ends) {
    // The archive password of the cases meant to be readable. The "wrong password" case uses a
    // different one, so its entry cannot be read.
    const std::string password = "#&rbx%!";
    struct Case {
        const char* name;
        std::function<void(ClientFolder&)> skin;
        const wchar_t* box;
        const wchar_t* logged;
    };
    // Turns entries into a step that writes them as a zip named skin.txt. entries is captured by
    // value, so the step stays valid after archive returns.
    const auto archive = [](std::vector<ZipFixtureEntry> entries) {
        return [entries](ClientFolder& folder) { WriteFileBytes(folder.File(L"skin.txt"), BuildZip(entries)); };
    };
    // A missing file gives the err=[2] text in both box and log. Every later failure shows the
    // same box but logs a reason of its own, which the case searches the log for.
    const Case cases[] = {
        {"no skin file", [](ClientFolder&) {}, L"skin.dll打开失败，请重启尝试！err=[2]",
         L"skin.dll打开失败，请重启尝试！err=[2]"},
        {"not an archive", [](ClientFolder& f) { WriteFileBytes(f.File(L"skin.txt"), std::string(300, 'x')); },
         L"skin.txt文件读写异常，请重启尝试！", L"skin.txt文件读写异常"},
        {"wrong password", archive({Entry("MainWnd.xml", MainLayout(""), "wrong")}),
         L"skin.txt文件读写异常，请重启尝试！", L"skin.txt文件读写异常"},
        {"no main window layout", archive({Entry("Other.xml", MainLayout(""), password)}),
         L"skin.txt文件读写异常，请重启尝试！", L"skin.txt文件读写异常"},
        {"a main window layout that does not build", archive({Entry("MainWnd.xml", "<Window><Vert", password)}),
         L"skin.txt文件读写异常，请重启尝试！", L"窗口布局加载失败"},
        {"a main window layout without the accelerate button",
         archive({Entry("MainWnd.xml", MainLayout("acc_btn"), password)}), L"skin.txt文件读写异常，请重启尝试！",
         L"主窗口布局缺少控件：acc_btn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so no skin file is left over from the case before.
        ClientFolder folder;
        c.skin(folder);
        const ClientRun run = RunClientAnsweringBox(folder.path());
        EXPECT_EQ(run.boxText, c.box);
        EXPECT_TRUE(run.ended) << "the client ends once the box is answered";
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_FALSE(run.mainWindowWithBox) << "no invisible main window";
        EXPECT_NE(run.log.find(c.logged), std::wstring::npos) << WideToUtf8(run.log);
    }
}

TEST(AppStartup, a_running_client_window_is_brought_back_from_the_notification_area) {
    // No window with the main window's title exists yet, so there is nothing to bring back.
    EXPECT_FALSE(BringRunningClientToFront());
    // The right title with a different class, which must not be taken for the client.
    HWND running =
        ::CreateWindowExW(0, L"STATIC", kMainWindowTitle, WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(running, nullptr);
    EXPECT_FALSE(BringRunningClientToFront()) << "only a window of the main window's class counts";
    ::DestroyWindow(running);

    WNDCLASSW cls = {};
    cls.lpfnWndProc = ::DefWindowProcW;
    cls.hInstance = ::GetModuleHandleW(nullptr);
    cls.lpszClassName = kMainWindowClass;
    ::RegisterClassW(&cls); // may exist already from the main window's tests
    running = ::CreateWindowExW(0, kMainWindowClass, kMainWindowTitle, WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                cls.hInstance, nullptr);
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(BringRunningClientToFront());
    EXPECT_TRUE(::IsWindowVisible(running));
    // BringRunningClientToFront may raise the window topmost, but the style must be cleared again
    // when it returns.
    EXPECT_EQ(::GetWindowLongW(running, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "topmost only for a moment";

    // A modal window of the main window (the sign-in window, a question) was the last active one: it comes
    // forward above the main window.
    const HWND modal = ::CreateWindowExW(0, L"STATIC", L"注册登录", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, running,
                                         nullptr, nullptr, nullptr);
    ASSERT_NE(modal, nullptr);
    ::SetActiveWindow(modal);
    ::EnableWindow(running, FALSE);
    ASSERT_EQ(::GetLastActivePopup(running), modal);
    EXPECT_TRUE(BringRunningClientToFront());
    // Walks the z-order from the top and stops at whichever of the two windows comes first.
    HWND top = ::GetTopWindow(nullptr);
    while (top != nullptr && top != modal && top != running)
        top = ::GetWindow(top, GW_HWNDNEXT);
    EXPECT_EQ(top, modal) << "the main window covers its modal window";
    EXPECT_EQ(::GetWindowLongW(modal, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    ::DestroyWindow(modal);
    ::DestroyWindow(running);
}

TEST(AppStartup, rival_accelerators_are_ended) {
    ScratchTree folder;
    // A copy of the sleeper program under another accelerator's file name stands for a running
    // rival.
    const std::wstring rival = folder.File(L"Ostreljiasu.exe");
    ASSERT_TRUE(::CopyFileW((GetModuleDirectory(nullptr) + L"velkaro_sleeper.exe").c_str(), rival.c_str(), FALSE));
    std::wstring commandLine = L"\"" + rival + L"\" 60000";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(::CreateProcessW(rival.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &process));
    EndRivalPrograms();
    // The copy must have ended within 5 seconds of EndRivalPrograms returning.
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 5000), WAIT_OBJECT_0);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

TEST(AppStartup, of_two_clients_started_at_the_same_moment_one_runs_and_the_other_hands_over_to_it) {
    ClientFolder folder;
    // A working skin is copied in, so either client can reach its main window.
    ASSERT_TRUE(::CopyFileW((GetModuleDirectory(nullptr) + L"skin.txt").c_str(), folder.File(L"skin.txt").c_str(),
                            FALSE));
    const PROCESS_INFORMATION first = StartClient(folder.path());
    const PROCESS_INFORMATION second = StartClient(folder.path());
    ASSERT_NE(first.hProcess, nullptr);
    ASSERT_NE(second.hProcess, nullptr);
    const HANDLE both[] = {first.hProcess, second.hProcess};
    // One of them ends (code 0) once the other's main window is there to hand over to.
    const DWORD ended = ::WaitForMultipleObjects(2, both, FALSE, 60000);
    ASSERT_TRUE(ended == WAIT_OBJECT_0 || ended == WAIT_OBJECT_0 + 1) << ended;
    // ended - WAIT_OBJECT_0 is 0 or 1 and picks the process that ended. The winner is the other
    // one.
    const HANDLE loser = both[ended - WAIT_OBJECT_0];
    const PROCESS_INFORMATION& winner = ended == WAIT_OBJECT_0 ? second : first;
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(loser, &code);
    EXPECT_EQ(code, 0u);
    WindowSearch search = {winner.dwProcessId, nullptr, false};
    ::EnumWindows(FindProcessWindows, reinterpret_cast<LPARAM>(&search));
    EXPECT_TRUE(search.mainWindow) << "the client that runs has its main window";
    // A zero wait that times out means the winner is still running.
    EXPECT_EQ(::WaitForSingleObject(winner.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // Both processes are ended and their handles closed, the one that already exited included.
    for (const PROCESS_INFORMATION& process : {first, second}) {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, 10000);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
}

TEST(AppStartup, a_client_started_while_a_closing_one_holds_the_count_runs_once_it_comes_free) {
    ClientFolder folder;
    ASSERT_TRUE(::CopyFileW((GetModuleDirectory(nullptr) + L"skin.txt").c_str(), folder.File(L"skin.txt").c_str(),
                            FALSE));
    // This test stands for a client whose window has gone but that has not yet given the count back.
    SingleInstanceSemaphore closing;
    // The name the client uses, claimed by this test process, so the starting client finds the
    // count taken.
    closing.Create(kSingleInstanceName);
    ASSERT_TRUE(closing.Claim());
    const PROCESS_INFORMATION client = StartClient(folder.path());
    ASSERT_NE(client.hProcess, nullptr);
    // Polls done every 50 ms for up to 60 seconds and stops early if the client exits. done() is
    // evaluated once more, so the result reflects the final state.
    const auto waitFor = [&](const std::function<bool()>& done) {
        const ULONGLONG deadline = ::GetTickCount64() + 60000;
        while (!done() && ::GetTickCount64() < deadline && ::WaitForSingleObject(client.hProcess, 50) == WAIT_TIMEOUT) {
        }
        return done();
    };
    const bool waiting = waitFor(
        [&] { return ReadUtf16Log(folder.File(L"log2.log")).find(L"另一个客户端正在运行") != std::wstring::npos; });
    // The count comes free only after the client has logged that it is waiting. A main window
    // afterwards therefore shows it took the freed count, not one it found free at once.
    closing.Close();
    bool mainWindow = false;
    // Without the waiting line the main window is never looked for, and both expectations below
    // fail.
    if (waiting) {
        mainWindow = waitFor([&] {
            WindowSearch search = {client.dwProcessId, nullptr, false};
            ::EnumWindows(FindProcessWindows, reinterpret_cast<LPARAM>(&search));
            return search.mainWindow;
        });
    }
    ::TerminateProcess(client.hProcess, 1);
    ::WaitForSingleObject(client.hProcess, 10000);
    ::CloseHandle(client.hThread);
    ::CloseHandle(client.hProcess);
    // The checks come after the client is ended, so a failed one leaves no process behind.
    EXPECT_TRUE(waiting) << "the client did not find the count taken";
    EXPECT_TRUE(mainWindow) << "the client gave up instead of taking the count that came free";
}

namespace {

// The child test below reads the semaphore's name (without its "Global\\" namespace) from this variable and sets
// the event named after it once it holds the count.
const char kHeldCountVariable[] = "VELKARO_TEST_HELD_COUNT";

// Runs this test program again with only the child test that takes the count of Global\<name> and keeps it.
PROCESS_INFORMATION StartCountHolder(const std::string& name) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(self) +
                               L"\" --gtest_also_run_disabled_tests "
                               L"--gtest_filter=AppStartupChild.DISABLED_takes_the_single_instance_count_and_keeps_it";
    ::SetEnvironmentVariableA(kHeldCountVariable, name.c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // The variable is set only around CreateProcessW because the child copies the environment when
    // it is created. Clearing it afterwards keeps it out of later children.
    if (!::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        ADD_FAILURE() << "the holder did not start: " << ::GetLastError();
    ::SetEnvironmentVariableA(kHeldCountVariable, nullptr);
    return process;
}

} // namespace

// Any program can open the semaphore and take its count. A client that finds it taken waits for a starting client's
// window; when none comes, it goes on with its start-up instead of ending unseen. A window that comes within the
// wait is still handed to the user.
TEST(AppStartup, a_count_held_by_a_program_without_a_client_window_does_not_keep_the_client_from_starting) {
    // The process id and tick count keep concurrent or repeated runs from sharing a semaphore.
    const std::string name =
        "_VELKARO_TEST_HeldCount_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(::GetTickCount());
    // A manual-reset event, created unset, that the child sets once it holds the count.
    UniqueKernelHandle held(::CreateEventA(nullptr, TRUE, FALSE, ("Local\\" + name + "_held").c_str()));
    ASSERT_TRUE(held);
    const PROCESS_INFORMATION holder = StartCountHolder(name);
    ASSERT_NE(holder.hProcess, nullptr);
    const HANDLE either[] = {held.get(), holder.hProcess};
    // holding is true only when the event is set before the holder exits or 60 seconds pass.
    const bool holding = ::WaitForMultipleObjects(2, either, FALSE, 60000) == WAIT_OBJECT_0;

    ScratchTree folder;
    // The program's log lines go to a scratch file for the search below, and logging is switched
    // off again once it is read.
    TestProgramLog().SetLogFile(folder.File(L"log2.log"), 1024);
    SingleInstanceSemaphore semaphore;
    semaphore.Create("Global\\" + name);
    int lookups = 0;
    // The lookup never finds a window, so within the 500 ms wait ClaimOrHandOver must look more
    // than once and then return true to go on.
    const bool goesOn = ClaimOrHandOver(semaphore, 500, [&] {
        ++lookups;
        return false;
    });
    int laterLookups = 0;
    // The lookup finds a window on its third call, so ClaimOrHandOver must return false to hand
    // over.
    const bool handedOver = !ClaimOrHandOver(semaphore, 60000, [&] { return ++laterLookups == 3; });
    const std::wstring log = ReadUtf16Log(folder.File(L"log2.log"));
    TestProgramLog().SetLogFile(L"", 0);
    ::TerminateProcess(holder.hProcess, 1);
    ::WaitForSingleObject(holder.hProcess, 10000);
    ::CloseHandle(holder.hThread);
    ::CloseHandle(holder.hProcess);

    // The checks come after the holder is ended, so a failing one leaves no child process.
    ASSERT_TRUE(holding) << "the holder did not take the count";
    EXPECT_TRUE(semaphore.AlreadyExists());
    EXPECT_TRUE(goesOn) << "the client ends without a window or a word";
    EXPECT_GT(lookups, 1) << "it did not wait for a starting client's window";
    EXPECT_NE(log.find(L"继续启动"), std::wstring::npos) << WideToUtf8(log);
    EXPECT_TRUE(handedOver) << "a window that came within the wait was not handed to the user";
}

// Run only by StartCountHolder. Exit code 2 means the variable is missing, and 3 means the count
// or the event could not be had.
TEST(AppStartupChild, DISABLED_takes_the_single_instance_count_and_keeps_it) {
    const char* name = std::getenv(kHeldCountVariable);
    if (name == nullptr)
        ::ExitProcess(2);
    SingleInstanceSemaphore semaphore;
    semaphore.Create(std::string("Global\\") + name);
    // Opens the parent's event with just the right needed to set it.
    const UniqueKernelHandle held(
        ::OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string("Local\\") + name + "_held").c_str()));
    // After signalling, the child sleeps holding the count until the parent terminates it or 60
    // seconds pass.
    if (!semaphore.Claim() || !held)
        ::ExitProcess(3);
    ::SetEvent(held.get());
    ::Sleep(60000);
    ::ExitProcess(0);
}
