// The start-up steps that can run inside a test program: handing over to a running client, the firewall entries,
// a skin archive that cannot be read, and the end of the rival accelerators.

#include "client/AppStartup.h"

#include "client/MainWnd.h"
#include "foundation/FileUtil.h"
#include "foundation/SystemHelper.h"
#include "tests/foundation/ScratchTree.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

namespace {

// A firewall list of the test's making that records what is added and enabled.
class FakeFirewallList : public FirewallAppList {
public:
    explicit FakeFirewallList(std::map<std::wstring, bool>* entries, std::vector<std::wstring>* added)
        : entries_(entries), added_(added) {}
    bool Find(const std::wstring& imagePath, bool* enabled) override {
        const auto found = entries_->find(imagePath);
        if (found == entries_->end())
            return false;
        *enabled = found->second;
        return true;
    }
    bool Enable(const std::wstring& imagePath) override {
        (*entries_)[imagePath] = true;
        return true;
    }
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
    const Case cases[] = {
        {"none there", {}, {L"C:\\app\\Velkaro.exe|Velkaro", L"C:\\app\\Torv.exe|Velkaro-Torv"}},
        {"both there", {{L"C:\\app\\Velkaro.exe", true}, {L"C:\\app\\Torv.exe", true}}, {}},
        {"client disabled, engine missing", {{L"C:\\app\\Velkaro.exe", false}}, {L"C:\\app\\Torv.exe|Velkaro-Torv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::wstring, bool> entries = c.existing;
        std::vector<std::wstring> added;
        FirewallAuthorizedApps firewall(std::make_unique<FakeFirewallList>(&entries, &added));
        AuthorizeInFirewall(firewall, L"C:\\app\\Velkaro.exe", L"C:\\app\\");
        EXPECT_EQ(added, c.added);
        EXPECT_TRUE(entries[L"C:\\app\\Velkaro.exe"]) << "a disabled entry is enabled";
    }
}

TEST(AppStartup, a_missing_or_unreadable_skin_archive_gives_the_text_for_the_user) {
    ScratchTree folder;
    std::wstring text;
    EXPECT_FALSE(LoadSkinArchive(folder.File(L"skin.txt"), &text));
    EXPECT_EQ(text, L"skin.dll打开失败，请重启尝试！err=[2]");
    // A file the library cannot open as the archive is refused as well.
    WriteFileBytes(folder.File(L"skin.txt"), "not a zip archive");
    EXPECT_FALSE(LoadSkinArchive(folder.File(L"skin.txt"), &text));
    EXPECT_EQ(text, L"skin.txt文件读写异常，请重启尝试！");
}

TEST(AppStartup, a_running_client_window_is_brought_back_from_the_notification_area) {
    EXPECT_FALSE(BringRunningClientToFront());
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
    EXPECT_EQ(::GetWindowLongW(running, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "topmost only for a moment";
    ::DestroyWindow(running);
}

TEST(AppStartup, rival_accelerators_are_ended) {
    ScratchTree folder;
    const std::wstring rival = folder.File(L"Ostreljiasu.exe");
    ASSERT_TRUE(::CopyFileW((GetModuleDirectory(nullptr) + L"velkaro_sleeper.exe").c_str(), rival.c_str(), FALSE));
    std::wstring commandLine = L"\"" + rival + L"\" 60000";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(::CreateProcessW(rival.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &process));
    EndRivalPrograms();
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 5000), WAIT_OBJECT_0);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}
