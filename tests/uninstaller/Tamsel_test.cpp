// Tamsel.exe started as a user starts it, from an installation folder named by the uninstall entry: the move into
// the temporary folder, the refused second instance, the missing file list and the failed copy.
#include "client/TrayIcon.h"
#include "foundation/RegistryUtil.h"
#include "tests/uninstaller/Sleepers.h"
#include "tests/uninstaller/UninstallerFixture.h"
#include "uninstaller/Relaunch.h"
#include "uninstaller/UninstallerUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::wstring BuiltProgram() {
    return GetModuleDirectory(nullptr) + L"..\\..\\uninstaller\\Tamsel.exe";
}

// Starts program; its process handle.
UniqueKernelHandle Start(const std::wstring& program) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &info));
    CloseHandle(info.hThread);
    return UniqueKernelHandle(info.hProcess);
}

bool Ended(const UniqueKernelHandle& process, DWORD waitMs = 15000) {
    return WaitForSingleObject(process.get(), waitMs) == WAIT_OBJECT_0;
}

// The top-level windows of that class and title.
std::vector<HWND> WindowsOf(const wchar_t* windowClass, const wchar_t* title) {
    std::vector<HWND> found;
    for (HWND window = FindWindowExW(nullptr, nullptr, windowClass, title); window != nullptr;
         window = FindWindowExW(nullptr, window, windowClass, title))
        found.push_back(window);
    return found;
}

// Waits up to timeoutMs for the condition to hold.
template <typename Condition> bool WaitUntil(Condition condition, DWORD timeoutMs = 5000) {
    for (DWORD waited = 0; !condition(); waited += 50) {
        if (waited >= timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}

DWORD ExitCodeOf(const UniqueKernelHandle& process) {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

// Waits up to timeoutMs for exactly one such window.
HWND WaitForWindow(const wchar_t* windowClass, const wchar_t* title, DWORD timeoutMs = 15000) {
    HWND found = nullptr;
    (void)WaitUntil(
        [&] {
            const std::vector<HWND> windows = WindowsOf(windowClass, title);
            found = windows.size() == 1 ? windows.front() : nullptr;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

std::wstring ImageOf(HWND window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!process || !QueryFullProcessImageNameW(process.get(), 0, path, &size))
        return std::wstring();
    return path;
}

// Waits up to timeoutMs for an uninstaller's window of the program at image.
HWND WaitForWindowOf(const std::wstring& image, DWORD timeoutMs = 15000) {
    HWND found = nullptr;
    (void)WaitUntil(
        [&] {
            for (HWND window : WindowsOf(L"CMainWnd", L"卸载向导")) {
                if (ImageOf(window) == image)
                    found = window;
            }
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// The process that owns window, to wait for.
UniqueKernelHandle ProcessOf(HWND window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    return UniqueKernelHandle(OpenProcess(SYNCHRONIZE, FALSE, id));
}

// The 8.3 form of an existing path, as Windows gives it.
std::wstring ShortPath(const std::wstring& path) {
    wchar_t shorter[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(path.c_str(), shorter, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(shorter, length);
}

// Ends the uninstaller that owns window, by closing it (and by force when that does not do).
void CloseUninstaller(HWND window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    UniqueKernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (process && WaitForSingleObject(process.get(), 10000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the uninstaller did not end with its window";
        TerminateProcess(process.get(), 0);
    }
}

// The log's text after its byte-order mark.
std::wstring LogText(const std::wstring& path) {
    const std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 2)
        return std::wstring();
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

// A list-of-texts value as one text, each text ended by '|'; "" when there is none. Read with the size the value asks
// for: the system's list of deletions at the next restart grows by an entry at every run in a reused prefix.
std::wstring MultiStringValue(HKEY root, const wchar_t* key, const wchar_t* name) {
    std::vector<wchar_t> value(256);
    for (;;) {
        DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        const LSTATUS status = RegGetValueW(root, key, name, RRF_RT_REG_MULTI_SZ, nullptr, value.data(), &size);
        if (status == ERROR_MORE_DATA) {
            // Room for the terminators the read adds to a value stored without them.
            value.resize(size / sizeof(wchar_t) + 2);
            continue;
        }
        if (status != ERROR_SUCCESS)
            return std::wstring();
        std::wstring text(value.data(), size / sizeof(wchar_t));
        std::replace(text.begin(), text.end(), L'\0', L'|');
        return text;
    }
}

const wchar_t kSessionManagerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingValue[] = L"PendingFileRenameOperations";

// The files the system deletes at the next restart, as one text.
std::wstring PendingDeletions() {
    return MultiStringValue(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingValue);
}

// Takes out of a list of renames at the next restart (pairs of texts: a file as "\\??\\C:\\...", then its new name,
// empty for a deletion) every pair whose file's path begins with pathStart, in any letter case; the other pairs stay
// as they were. A list left empty goes.
void ForgetPendingRenames(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& pathStart) {
    const std::wstring text = MultiStringValue(root, key, name);
    std::vector<std::wstring> texts;
    for (size_t start = 0, end; (end = text.find(L'|', start)) != std::wstring::npos; start = end + 1)
        texts.push_back(text.substr(start, end - start));
    std::wstring kept;
    bool forgot = false;
    // The list ends at its first empty text; a file without a new name after it is taken as a deletion.
    for (size_t i = 0; i < texts.size() && !texts[i].empty(); i += 2) {
        const std::wstring& file = texts[i];
        const std::wstring path = file.compare(0, 4, L"\\??\\") == 0 ? file.substr(4) : file;
        if (path.size() >= pathStart.size() &&
            CompareStringOrdinal(path.c_str(), static_cast<int>(pathStart.size()), pathStart.c_str(),
                                 static_cast<int>(pathStart.size()), TRUE) == CSTR_EQUAL) {
            forgot = true;
            continue;
        }
        kept += file + L'\0' + (i + 1 < texts.size() ? texts[i + 1] : std::wstring()) + L'\0';
    }
    if (!forgot)
        return;
    if (kept.empty()) {
        RegDeleteKeyValueW(root, key, name);
        return;
    }
    kept += L'\0';
    RegSetKeyValueW(root, key, name, REG_MULTI_SZ, kept.c_str(), static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
}

// What the tests put at the drive's root, or a wrongly accepted entry would write there.
const wchar_t* const kRootFiles[] = {L"C:\\Tamsel.dat", L"C:\\log2.log", L"C:\\velkaro-tamsel-canary.txt"};

// Where the scratch folders of every run of the test programs begin (the temporary folder and the fixed part of their
// names), from one of this run's.
std::wstring ScratchFoldersStart(const std::wstring& scratchFolder) {
    return scratchFolder.substr(0, scratchFolder.rfind(L"-" + std::to_wstring(GetCurrentProcessId()) + L"-") + 1);
}

class TamselTest : public UninstallEntryTest {
protected:
    void SetUp() override {
        // The copies in the scratch temporary folders leave their program to be deleted at the next restart, which
        // never comes to a reused prefix: each test takes its own out again, and a run killed part-way leaves its own
        // for the next run to take out.
        const std::wstring scratchStart = ScratchFoldersStart(scratch.path());
        EXPECT_EQ(std::wstring::npos,
                  PendingDeletions().find(scratchStart + std::to_wstring(GetCurrentProcessId()) + L"-"))
            << "an earlier test of this run left its copy to be deleted at the next restart";
        ForgetPendingRenames(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingValue, scratchStart);
        // The same holds for the files at the drive's root, which the tests check are not written there.
        RemoveRootFiles();
        UninstallEntryTest::SetUp();
        install = scratch.File(L"Velkaro") + L"\\";
        ASSERT_TRUE(CreateDirectoryTree(install));
        ASSERT_TRUE(CopyFileW(BuiltProgram().c_str(), (install + L"Tamsel.exe").c_str(), FALSE));
        WriteEntry(install + L"Tamsel.exe", L"");
    }
    void TearDown() override {
        // A test that stopped part-way may leave an uninstaller waiting behind its box as well as one with its
        // wizard: both end here, the boxes first (a wizard's question answered so ends its process), so that the
        // next test starts with none.
        for (const wchar_t* windowClass : {L"CMessageBoxExWnd", L"CMainWnd"}) {
            for (HWND window : WindowsOf(windowClass, L"卸载向导"))
                CloseUninstaller(window);
        }
        ForgetPendingRenames(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingValue, scratch.path() + L"\\");
        RemoveRootFiles();
        UninstallEntryTest::TearDown();
    }

    static void RemoveRootFiles() {
        for (const wchar_t* path : kRootFiles)
            DeleteFileW(path);
    }

    std::wstring install;
};

} // namespace

// The list of deletions is read whole however long it has grown (each run of these tests adds to it): here a list
// of the same kind, of 15,000 characters, in a key of the test's own.
TEST(TamselTestSupport, a_long_list_of_texts_is_read_whole) {
    const std::wstring key = L"Software\\VelkaroTest\\pending-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring first(10000, L'a');
    const std::wstring last(5000, L'b');
    std::wstring stored = first + L'\0' + L"middle" + L'\0' + last + L'\0';
    stored += L'\0';
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"list", REG_MULTI_SZ, stored.c_str(),
                                             static_cast<DWORD>(stored.size() * sizeof(wchar_t))));
    const std::wstring read = MultiStringValue(HKEY_CURRENT_USER, key.c_str(), L"list");
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VelkaroTest"); // only when nothing else is left in it
    const std::wstring written = first + L"|middle|" + last + L"||";
    EXPECT_EQ(written.size(), read.size());
    EXPECT_TRUE(read == written) << "the list read is not the one written";
}

// A run's renames go from the list, and every other pair stays as it was, new names included.
TEST(TamselTestSupport, forgetting_the_renames_under_a_path_keeps_the_other_pairs) {
    const std::wstring key = L"Software\\VelkaroTest\\renames-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring stored[] = {L"\\??\\C:\\temp\\velkaro-foundation-1-2-3\\temp\\Tamsel.exe",
                                   L"",
                                   L"\\??\\C:\\keep\\old.txt",
                                   L"\\??\\C:\\keep\\new.txt",
                                   L"\\??\\C:\\TEMP\\VELKARO-FOUNDATION-4-5-6\\temp\\Tamsel.exe",
                                   L"",
                                   L"\\??\\C:\\keep\\gone.txt",
                                   L""};
    std::wstring list;
    for (const std::wstring& text : stored)
        list += text + L'\0';
    list += L'\0';
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"list", REG_MULTI_SZ, list.c_str(),
                                             static_cast<DWORD>(list.size() * sizeof(wchar_t))));
    ForgetPendingRenames(HKEY_CURRENT_USER, key.c_str(), L"list", L"C:\\temp\\velkaro-foundation-");
    const std::wstring kept = MultiStringValue(HKEY_CURRENT_USER, key.c_str(), L"list");
    ForgetPendingRenames(HKEY_CURRENT_USER, key.c_str(), L"list", L"C:\\keep\\");
    const LSTATUS emptied =
        RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"list", RRF_RT_ANY, nullptr, nullptr, nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VelkaroTest"); // only when nothing else is left in it
    EXPECT_EQ(L"\\??\\C:\\keep\\old.txt|\\??\\C:\\keep\\new.txt|\\??\\C:\\keep\\gone.txt|||", kept);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, emptied) << "a list left empty stays";
}

TEST_F(TamselTest, started_in_the_installation_folder_it_runs_again_from_temp_and_only_once) {
    WriteFileBytes(install + L"Tamsel.dat", R"([{"name":"Velkaro.exe"}])");
    UniqueKernelHandle first = Start(install + L"Tamsel.exe");
    EXPECT_TRUE(Ended(first));
    EXPECT_TRUE(FileExists(temp + L"\\Tamsel.exe"));
    EXPECT_EQ(R"([{"name":"Velkaro.exe"}])", ReadFileBytes(temp + L"\\Tamsel.dat"));
    const HWND window = WaitForWindow(L"CMainWnd", L"卸载向导");
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(temp + L"\\Tamsel.exe", ImageOf(window));

    // The copy started again finds the running window, brings it back and ends.
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    UniqueKernelHandle second = Start(temp + L"\\Tamsel.exe");
    EXPECT_TRUE(Ended(second));
    EXPECT_EQ(1u, WindowsOf(L"CMainWnd", L"卸载向导").size());
    EXPECT_FALSE(IsIconic(window)) << "the running copy was not brought back";

    // Hidden (its close command only hides it) and started from the installation folder again, it finds the running
    // copy and ends, leaving its window hidden: one log line, no second window, no box. The tray icon shows it.
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); })) << "the close command did not hide the window";
    UniqueKernelHandle third = Start(install + L"Tamsel.exe");
    EXPECT_TRUE(Ended(third));
    EXPECT_EQ(0u, ExitCodeOf(third));
    EXPECT_FALSE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }, 1000)) << "the hidden wizard was shown";
    EXPECT_EQ(1u, WindowsOf(L"CMainWnd", L"卸载向导").size());
    const std::wstring log = LogText(install + L"log2.log");
    EXPECT_NE(std::wstring::npos, log.find(L"]卸载程序已在运行")) << "the line names no source file";
    EXPECT_TRUE(WindowsOf(L"CMessageBoxExWnd", L"卸载向导").empty()) << "the running copy is the answer, no box";
    PostMessageW(window, WM_TRAYICON, kTrayIconId, WM_LBUTTONUP);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; })) << "the tray icon did not show it";

    // Hidden again and started as the copy in TEMP, it shows the running window again and ends.
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); })) << "the close command did not hide the window";
    UniqueKernelHandle fourth = Start(temp + L"\\Tamsel.exe");
    EXPECT_TRUE(Ended(fourth));
    EXPECT_EQ(0u, ExitCodeOf(fourth));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; })) << "the hidden wizard stayed hidden";
    EXPECT_EQ(1u, WindowsOf(L"CMainWnd", L"卸载向导").size());

    // Closed, the copy leaves nothing in the temporary folder: the list goes, the program at the next restart.
    CloseUninstaller(window);
    EXPECT_FALSE(FileExists(temp + L"\\Tamsel.dat"));
    EXPECT_NE(std::wstring::npos, PendingDeletions().find(temp + L"\\Tamsel.exe"));
}

TEST_F(TamselTest, an_entry_that_names_no_installation_folder_is_refused_with_a_message) {
    const std::wstring canary = L"C:\\velkaro-tamsel-canary.txt";
    WriteFileBytes(canary, "x");
    WriteFileBytes(install + L"Tamsel.dat", R"([{"name":"velkaro-tamsel-canary.txt"}])");
    WriteEntry(L"C:\\Tamsel.exe", L"");
    UniqueKernelHandle process = Start(install + L"Tamsel.exe");
    const HWND box = WaitForWindow(L"CMessageBoxExWnd", L"卸载向导");
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(WindowsOf(L"CMainWnd", L"卸载向导").empty());
    PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(Ended(process));
    EXPECT_TRUE(WindowsOf(L"CMainWnd", L"卸载向导").empty());
    EXPECT_TRUE(FileExists(canary));
    EXPECT_FALSE(FileExists(std::wstring(L"C:\\log2.log"))) << "no log at the drive's root";
    EXPECT_NE(std::wstring::npos, LogText(install + L"log2.log").find(L"C:\\"));
    DeleteFileW(canary.c_str());
}

TEST_F(TamselTest, a_temporary_folder_that_cannot_take_the_copy_is_told_to_the_user) {
    WriteFileBytes(install + L"Tamsel.dat", "[]");
    const std::wstring missing = scratch.File(L"no\\such\\temp");
    SetEnvironmentVariableW(L"TEMP", missing.c_str());
    UniqueKernelHandle process = Start(install + L"Tamsel.exe");
    SetEnvironmentVariableW(L"TEMP", temp.c_str());
    const HWND box = WaitForWindow(L"CMessageBoxExWnd", L"卸载向导");
    ASSERT_NE(nullptr, box);
    PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(Ended(process));
    EXPECT_TRUE(WindowsOf(L"CMainWnd", L"卸载向导").empty());
    EXPECT_FALSE(FileExists(missing)) << "the folder is not made";
}

TEST_F(TamselTest, a_copy_in_temp_that_does_not_start_is_reported_not_taken_for_started) {
    // The copy was made a moment before; if it still does not start, the program must not end as if it had.
    const std::wstring gone = scratch.File(L"gone\\Tamsel.exe");
    wchar_t errorText[1024] = {};
    UniqueKernelHandle process;
    EXPECT_FALSE(StartTempCopy(gone, &process, errorText, 1023));
    EXPECT_FALSE(process);
    EXPECT_NE(std::wstring::npos, std::wstring(errorText).find(gone)) << errorText;
}

TEST_F(TamselTest, without_temp_it_runs_where_it_was_started) {
    WriteFileBytes(install + L"Tamsel.dat", "[]");
    SetEnvironmentVariableW(L"TEMP", nullptr);
    UniqueKernelHandle process = Start(install + L"Tamsel.exe");
    SetEnvironmentVariableW(L"TEMP", temp.c_str());
    const HWND window = WaitForWindow(L"CMainWnd", L"卸载向导");
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(install + L"Tamsel.exe", ImageOf(window));
    EXPECT_FALSE(FileExists(temp + L"\\Tamsel.exe"));
    CloseUninstaller(window);
    EXPECT_TRUE(Ended(process));
}

TEST_F(TamselTest, a_missing_file_list_is_reported_and_nothing_is_deleted) {
    WriteFileBytes(install + L"Velkaro.exe", "x");
    UniqueKernelHandle process = Start(install + L"Tamsel.exe");
    const HWND box = WaitForWindow(L"CMessageBoxExWnd", L"卸载向导");
    ASSERT_NE(nullptr, box);
    RECT rect = {};
    GetWindowRect(box, &rect);
    EXPECT_EQ(335, rect.right - rect.left);
    EXPECT_EQ(255, rect.bottom - rect.top);
    EXPECT_NE(0, GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(Ended(process));
    EXPECT_TRUE(WindowsOf(L"CMainWnd", L"卸载向导").empty());
    EXPECT_TRUE(FileExists(install + L"Velkaro.exe"));
    EXPECT_FALSE(FileExists(temp + L"\\Tamsel.dat"));
    // One empty line: the time stamp alone.
    const std::wstring log = LogText(install + L"log2.log");
    EXPECT_EQ(23u, log.size()) << testing::PrintToString(log);
}

TEST_F(TamselTest, started_twice_it_opens_one_window_and_no_box_whatever_the_gap) {
    WriteFileBytes(install + L"Tamsel.dat", R"([{"name":"Velkaro.exe"}])");
    for (const DWORD gapMs : {0, 100, 300, 1000}) {
        SCOPED_TRACE(gapMs);
        UniqueKernelHandle first = Start(install + L"Tamsel.exe");
        Sleep(gapMs);
        UniqueKernelHandle second = Start(install + L"Tamsel.exe");
        // Both starts end: neither keeps the installation folder's program in use behind a box.
        EXPECT_TRUE(Ended(first));
        EXPECT_TRUE(Ended(second));
        const HWND window = WaitForWindow(L"CMainWnd", L"卸载向导");
        ASSERT_NE(nullptr, window);
        EXPECT_EQ(temp + L"\\Tamsel.exe", ImageOf(window));
        EXPECT_TRUE(WindowsOf(L"CMessageBoxExWnd", L"卸载向导").empty()) << "a box besides the wizard";
        CloseUninstaller(window);
    }
    const std::wstring log = LogText(install + L"log2.log");
    EXPECT_EQ(std::wstring::npos, log.find(L"失败")) << testing::PrintToString(log);
}

// While the client runs, the wizard asks first, in a box that no window owns and that has the keyboard. A second
// start leaves that box in front of the wizard, where the user answers it: from the installation folder, 0.3 s after
// the first or once the question is up, it changes nothing; as the copy in TEMP it brings the wizard to the front and
// the box with it, in front of the wizard and with the keyboard. (WINE: the order of the windows that Wine keeps
// disagrees with the X server's, which is what the user sees, while the question opens; the journeys check that
// order on the screen.)
TEST_F(TamselTest, a_second_start_leaves_the_running_uninstallers_question_with_the_keyboard) {
    WriteFileBytes(install + L"Tamsel.dat", R"([{"name":"Velkaro.exe"}])");
    Sleepers clients(scratch.File(L"procs"));
    const size_t client = clients.Start(L"Velkaro.exe");
    struct Row {
        const char* what;
        bool onceAsked;
        bool asCopy;
    };
    const Row rows[] = {
        {"from the installation folder 0.3 s after the first", false, false},
        {"from the installation folder once the question is up", true, false},
        {"as the copy in TEMP once the question is up", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring again = row.asCopy ? temp + L"\\Tamsel.exe" : install + L"Tamsel.exe";
        UniqueKernelHandle first = Start(install + L"Tamsel.exe");
        UniqueKernelHandle second;
        if (!row.onceAsked) {
            Sleep(300);
            second = Start(again);
        }
        const HWND question = WaitForWindow(L"CMessageBoxExWnd", L"卸载向导");
        ASSERT_NE(nullptr, question);
        const HWND wizard = WaitForWindow(L"CMainWnd", L"卸载向导");
        ASSERT_NE(nullptr, wizard);
        UniqueKernelHandle copy = ProcessOf(question);
        const auto asked = [&] { return GetForegroundWindow() == question; };
        if (row.onceAsked) {
            ASSERT_TRUE(WaitUntil(asked)) << "the question has not the keyboard before the second start";
            second = Start(again);
        }
        EXPECT_TRUE(Ended(first));
        EXPECT_TRUE(Ended(second));
        EXPECT_EQ(0u, ExitCodeOf(second));
        EXPECT_EQ(1u, WindowsOf(L"CMainWnd", L"卸载向导").size()) << "not one wizard";
        EXPECT_EQ(1u, WindowsOf(L"CMessageBoxExWnd", L"卸载向导").size()) << "not one box";
        EXPECT_TRUE(IsWindowVisible(wizard));
        EXPECT_TRUE(WaitUntil(asked)) << "the question has not the keyboard";
        PostMessageW(question, WM_KEYDOWN, VK_ESCAPE, 1);
        EXPECT_TRUE(Ended(copy));
    }
    EXPECT_TRUE(clients.Running(client));
}

TEST_F(TamselTest, it_counts_as_running_from_temp_by_folder_not_by_text) {
    WriteFileBytes(install + L"Tamsel.dat", "[]");
    // A folder whose path begins with TEMP's text, beside TEMP rather than inside it.
    const std::wstring beside = temp + L"-Velkaro\\";
    ASSERT_TRUE(CreateDirectoryTree(beside));
    ASSERT_TRUE(CopyFileW(BuiltProgram().c_str(), (beside + L"Tamsel.exe").c_str(), FALSE));
    WriteFileBytes(beside + L"Tamsel.dat", "[]");
    // An installation inside TEMP moves out of its folder as any other, its own list replacing one that an earlier
    // uninstall of another folder left in TEMP.
    const std::wstring inTemp = temp + L"\\Velkaro\\";
    ASSERT_TRUE(CreateDirectoryTree(inTemp));
    ASSERT_TRUE(CopyFileW(BuiltProgram().c_str(), (inTemp + L"Tamsel.exe").c_str(), FALSE));
    WriteFileBytes(inTemp + L"Tamsel.dat", R"([{"name":"Velkaro.exe"}])");
    const std::wstring shortTemp = ShortPath(temp);
    ASSERT_NE(temp, shortTemp) << "no short form to try";
    struct Row {
        const char* what;
        std::wstring folder;
        std::wstring tempVariable;
    };
    const Row rows[] = {
        {"TEMP in its short form", install, shortTemp},
        {"TEMP with a trailing separator", install, temp + L"\\"},
        {"a folder whose path begins like TEMP's", beside, temp},
        {"an installation inside TEMP", inTemp, temp},
        {"an installation inside TEMP, TEMP in its short form", inTemp, shortTemp},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DeleteFileW((temp + L"\\Tamsel.exe").c_str());
        WriteFileBytes(temp + L"\\Tamsel.dat", R"([{"name":"another installation's file"}])");
        WriteEntry(row.folder + L"Tamsel.exe", L"");
        SetEnvironmentVariableW(L"TEMP", row.tempVariable.c_str());
        UniqueKernelHandle process = Start(row.folder + L"Tamsel.exe");
        SetEnvironmentVariableW(L"TEMP", temp.c_str());
        EXPECT_TRUE(Ended(process));
        const HWND window = WaitForWindow(L"CMainWnd", L"卸载向导");
        ASSERT_NE(nullptr, window);
        EXPECT_TRUE(IsSameFolder(FolderOfPath(ImageOf(window)), temp)) << testing::PrintToString(ImageOf(window));
        EXPECT_EQ(ReadFileBytes(row.folder + L"Tamsel.dat"), ReadFileBytes(temp + L"\\Tamsel.dat"));
        EXPECT_TRUE(WindowsOf(L"CMessageBoxExWnd", L"卸载向导").empty());
        CloseUninstaller(window);
    }
}

TEST_F(TamselTest, entries_that_spell_temp_or_a_root_otherwise_are_refused_and_delete_nothing) {
    // Other programs' files in the temporary folder and at the drive's root, named by a list left in TEMP (as one
    // "取消" used to leave it) and by one at the root.
    const std::string list = R"([{"name":"cache"},{"name":"update"},{"name":"local.cfg"},{"name":"skin.txt"},)"
                             R"({"name":"update.exe"},{"name":"Velkaro.exe"},{"name":"velkaro-tamsel-canary.txt"}])";
    WriteFileBytes(install + L"Tamsel.dat", list);
    WriteFileBytes(install + L"Velkaro.exe", "x");
    const std::wstring rootList = L"C:\\Tamsel.dat";
    const std::wstring rootCanary = L"C:\\velkaro-tamsel-canary.txt";
    const std::wstring rootLog = L"C:\\log2.log";
    ASSERT_FALSE(FileExists(rootList)) << "the drive's root has a list of its own";
    ASSERT_FALSE(FileExists(rootLog)) << "the drive's root has a log already";
    // What this test puts at the drive's root, and what a wrongly accepted entry would write there, goes with it.
    struct RootFiles {
        std::vector<std::wstring> paths;
        ~RootFiles() {
            for (const std::wstring& path : paths)
                DeleteFileW(path.c_str());
        }
    } rootFiles{{rootList, rootCanary, rootLog}};
    WriteFileBytes(rootList, list);
    WriteFileBytes(rootCanary, "x");
    // Host links (see make-link-fixture.sh) to another temporary folder, to drive C's root and to drive V:'s root.
    const std::wstring links = L"C:\\velkaro-link-fixture\\";
    const std::wstring linkedTemp = links + L"temp";
    const std::wstring planted[] = {temp + L"\\Tamsel.dat",
                                    linkedTemp + L"\\Tamsel.dat",
                                    linkedTemp + L"\\Velkaro.exe",
                                    links + L"volume\\Velkaro.exe",
                                    temp + L"\\cache\\page.bin",
                                    temp + L"\\update\\part.bin",
                                    temp + L"\\local.cfg",
                                    temp + L"\\skin.txt",
                                    temp + L"\\update.exe",
                                    temp + L"\\Velkaro.exe",
                                    rootList,
                                    rootCanary};
    for (const std::wstring& file : planted) {
        ASSERT_TRUE(CreateDirectoryTree(FolderOfPath(file)));
        if (!FileExists(file))
            WriteFileBytes(file, file == temp + L"\\Tamsel.dat" || file == linkedTemp + L"\\Tamsel.dat" ? list : "x");
    }
    const std::wstring shortTemp = ShortPath(temp);
    ASSERT_NE(temp, shortTemp) << "no short form to try";
    struct Row {
        std::wstring uninstallString;
        std::wstring tempVariable;
    };
    const Row rows[] = {
        {temp + L"\\.\\Tamsel.exe", temp},
        {temp + L"\\\\Tamsel.exe", temp},
        {temp + L"\\cache\\..\\Tamsel.exe", temp},
        {temp + L".\\Tamsel.exe", temp},
        {temp + L"\\Tamsel.exe", temp + L"\\"},
        {temp + L"\\Tamsel.exe", shortTemp},
        {shortTemp + L"\\Tamsel.exe", temp},
        {L"C:\\.\\Tamsel.exe", temp},
        {L"C:\\Tamsel.exe", temp},
        {L"\\\\.\\C:\\.\\Tamsel.exe", temp},
        {L"\\\\?\\C:\\Tamsel.exe", temp},
        {L"\\\\?\\" + temp + L"\\Tamsel.exe", temp},
        {links + L"to-temp\\Tamsel.exe", linkedTemp},
        {links + L"to-drive-c\\Tamsel.exe", temp},
        {links + L"to-volume\\Tamsel.exe", temp},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.uninstallString) + " TEMP=" + testing::PrintToString(row.tempVariable));
        WriteEntry(row.uninstallString, L"");
        SetEnvironmentVariableW(L"TEMP", row.tempVariable.c_str());
        UniqueKernelHandle process = Start(install + L"Tamsel.exe");
        SetEnvironmentVariableW(L"TEMP", temp.c_str());
        const HWND box = WaitForWindow(L"CMessageBoxExWnd", L"卸载向导");
        EXPECT_NE(nullptr, box);
        EXPECT_TRUE(WindowsOf(L"CMainWnd", L"卸载向导").empty()) << "the uninstaller offered to uninstall";
        for (HWND window : WindowsOf(L"CMainWnd", L"卸载向导"))
            CloseUninstaller(window);
        PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 1);
        EXPECT_TRUE(Ended(process));
        EXPECT_TRUE(EntryExists());
        for (const std::wstring& file : planted)
            EXPECT_TRUE(FileExists(file)) << testing::PrintToString(file);
        EXPECT_TRUE(FileExists(install + L"Velkaro.exe"));
        EXPECT_FALSE(FileExists(rootLog)) << "a log was written at the drive's root";
    }
}

TEST_F(TamselTest, the_copy_in_temp_started_after_a_complete_uninstall_changes_nothing) {
    const wchar_t emulationKey[] = L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                                   L"FEATURE_BROWSER_EMULATION";
    ASSERT_TRUE(CopyFileW(BuiltProgram().c_str(), (temp + L"\\Tamsel.exe").c_str(), FALSE));
    WriteFileBytes(temp + L"\\Tamsel.dat", R"([{"name":"Velkaro.exe"}])");
    WriteFileBytes(temp + L"\\Velkaro.exe", "x");
    (void)DeleteRegistryKeyInView(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, emulationKey, L"Tamsel.exe");

    UniqueKernelHandle process = Start(temp + L"\\Tamsel.exe");
    const HWND box = WaitForWindow(L"CMessageBoxExWnd", L"卸载向导");
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(WindowsOf(L"CMainWnd", L"卸载向导").empty()) << "the uninstaller offered to uninstall";
    PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(Ended(process));
    EXPECT_FALSE(EntryExists());
    EXPECT_TRUE(FileExists(temp + L"\\Tamsel.dat"));
    EXPECT_TRUE(FileExists(temp + L"\\Velkaro.exe"));
    EXPECT_FALSE(FileExists(temp + L"\\log2.log"));
    EXPECT_NE(ERROR_SUCCESS,
              RegGetValueW(HKEY_CURRENT_USER, emulationKey, L"Tamsel.exe", RRF_RT_DWORD, nullptr, nullptr, nullptr))
        << "a value was written";
}

TEST_F(TamselTest, answered_cancel_the_copy_leaves_nothing_in_temp_and_the_client_running) {
    WriteFileBytes(install + L"Tamsel.dat", R"([{"name":"Velkaro.exe"}])");
    WriteFileBytes(install + L"Velkaro.exe", "x");
    Sleepers clients(scratch.File(L"procs"));
    const size_t client = clients.Start(L"Velkaro.exe");
    UniqueKernelHandle starter = Start(install + L"Tamsel.exe");
    const HWND question = WaitForWindow(L"CMessageBoxExWnd", L"卸载向导");
    ASSERT_NE(nullptr, question);
    UniqueKernelHandle copy = ProcessOf(question);
    EXPECT_TRUE(Ended(starter));
    PostMessageW(question, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(Ended(copy));
    EXPECT_FALSE(FileExists(temp + L"\\Tamsel.dat"));
    EXPECT_TRUE(!FileExists(temp + L"\\Tamsel.exe") ||
                PendingDeletions().find(temp + L"\\Tamsel.exe") != std::wstring::npos)
        << "the copy of the program stays for good";
    EXPECT_TRUE(clients.Running(client));
    EXPECT_TRUE(FileExists(install + L"Velkaro.exe"));
    EXPECT_TRUE(EntryExists());
}

TEST_F(TamselTest, a_second_copy_in_temp_keeps_the_list_until_the_last_copy_ends) {
    const std::string list = R"([{"name":"Velkaro.exe"}])";
    WriteFileBytes(install + L"Tamsel.dat", list);
    UniqueKernelHandle starter = Start(install + L"Tamsel.exe");
    EXPECT_TRUE(Ended(starter));
    const HWND first = WaitForWindow(L"CMainWnd", L"卸载向导");
    ASSERT_NE(nullptr, first);
    // A window the second copy does not find: it opens a window of its own.
    SetWindowTextW(first, L"卸载向导 1");
    UniqueKernelHandle second = Start(temp + L"\\Tamsel.exe");
    const HWND other = WaitForWindow(L"CMainWnd", L"卸载向导");
    EXPECT_NE(nullptr, other);
    CloseUninstaller(first);
    EXPECT_EQ(list, ReadFileBytes(temp + L"\\Tamsel.dat")) << "the second copy's list went with the first";
    if (other != nullptr)
        CloseUninstaller(other);
    EXPECT_TRUE(Ended(second));
    EXPECT_FALSE(FileExists(temp + L"\\Tamsel.dat"));
}

// The running mark (a named semaphore open to every program) says nothing alone: a start that finds it without an
// uninstaller's window goes on, and one that finds our own copy in TEMP still running without a window says so.
TEST_F(TamselTest, a_start_that_finds_the_running_mark_without_a_window_is_never_silent) {
    WriteFileBytes(install + L"Tamsel.dat", R"([{"name":"Velkaro.exe"}])");
    UniqueKernelHandle mark(CreateSemaphoreA(nullptr, 1, 1, "Global\\_ONCE_RUN_Velkaro_uninstall_"));
    ASSERT_TRUE(mark);
    const std::wstring copy = temp + L"\\Tamsel.exe";
    {
        // Our copy in TEMP without a window: a program that holds TEMP\Tamsel.exe as that copy does while it ends.
        Sleepers ending(temp);
        ending.StartAt(copy, L"..\\foundation\\velkaro_sleeper.exe", L"60000");
        UniqueKernelHandle first = Start(install + L"Tamsel.exe");
        const HWND box = WaitForWindow(L"CMessageBoxExWnd", L"卸载向导", 60000);
        EXPECT_NE(nullptr, box) << "the start showed nothing";
        EXPECT_TRUE(WindowsOf(L"CMainWnd", L"卸载向导").empty());
        PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 1);
        EXPECT_TRUE(Ended(first));
        const std::wstring log = LogText(install + L"log2.log");
        EXPECT_NE(std::wstring::npos, log.find(L"卸载程序仍在运行")) << testing::PrintToString(log);
        EXPECT_EQ(std::wstring::npos, log.find(L"其他程序")) << "our own copy taken for another program";
    }
    // The copy has ended; the mark is still held by another program: the next start opens the wizard.
    UniqueKernelHandle second = Start(install + L"Tamsel.exe");
    const HWND window = WaitForWindow(L"CMainWnd", L"卸载向导", 60000);
    ASSERT_NE(nullptr, window) << "the start showed nothing";
    EXPECT_EQ(copy, ImageOf(window));
    EXPECT_TRUE(WindowsOf(L"CMessageBoxExWnd", L"卸载向导").empty());
    EXPECT_TRUE(Ended(second));
    CloseUninstaller(window);
}

// Another program's hidden window of the uninstaller's class and title, while no uninstaller holds the running mark:
// a start opens its own wizard, and so do two starts at once (the first waits for its own copy's window, not for any
// window of that name, before the second looks).
TEST_F(TamselTest, another_programs_window_of_the_same_name_does_not_silence_a_start) {
    WriteFileBytes(install + L"Tamsel.dat", R"([{"name":"Velkaro.exe"}])");
    Sleepers others(scratch.File(L"others"));
    const std::wstring ready = scratch.File(L"other-window-ready");
    others.Start(L"Other.exe", L"velkaro_fake_client.exe",
                 L"\"" + scratch.File(L"unused") + L"\" ignore 卸载向导 \"" + ready + L"\"");
    ASSERT_TRUE(WaitUntil([&] { return FileExists(ready); }, 15000)) << "the other program's window did not come";
    const std::vector<HWND> other = WindowsOf(L"CMainWnd", L"卸载向导");
    ASSERT_EQ(1u, other.size());
    ASSERT_FALSE(IsWindowVisible(other.front()));
    for (const int starts : {1, 2}) {
        SCOPED_TRACE(std::to_string(starts) + " start(s) at once");
        std::vector<UniqueKernelHandle> started;
        for (int i = 0; i < starts; ++i)
            started.push_back(Start(install + L"Tamsel.exe"));
        for (const UniqueKernelHandle& process : started)
            EXPECT_TRUE(Ended(process));
        const HWND window = WaitForWindowOf(temp + L"\\Tamsel.exe");
        EXPECT_NE(nullptr, window) << "the start showed no wizard";
        EXPECT_EQ(2u, WindowsOf(L"CMainWnd", L"卸载向导").size()) << "not one wizard beside the other window";
        EXPECT_TRUE(WindowsOf(L"CMessageBoxExWnd", L"卸载向导").empty()) << "a box besides the wizard";
        EXPECT_FALSE(IsWindowVisible(other.front())) << "the other program's window was shown";
        for (HWND box : WindowsOf(L"CMessageBoxExWnd", L"卸载向导"))
            PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 1);
        for (HWND wizard : WindowsOf(L"CMainWnd", L"卸载向导")) {
            if (wizard != other.front())
                CloseUninstaller(wizard);
        }
    }
}
