/*
 * Tests the migration that turns an uninstall registry entry left by another installer into the
 * program's own entry, using a per-process scratch registry key and scratch desktop, start-menu
 * and installation folders. ScratchUninstallList supplies the entry key and deletes it in both
 * registry views when it is built and when it goes. ScratchShell implements ShortcutShell over the
 * scratch folders and points the app directory and the program log into them, so tests can read
 * what was logged. Helpers write an entry in the 32-bit view, read it back from either view, load
 * saved shell links through COM and list folder contents in sorted order. Each test builds an
 * entry and folders, runs Migrate and checks the registry, the folders and the log.
 */
#include "client/UninstallEntry.h"

#include "foundation/AppDirectory.h"
#include "foundation/FileUtil.h"
#include "foundation/ComPtr.h"

#include "tests/foundation/ScratchTree.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shobjidl.h>

#include <map>
#include <thread>
#include <vector>

namespace {

const wchar_t kScratchRoot[] = L"SOFTWARE\\VelkaroTest";

// A scratch stand-in for the machine's list of installed programs, deleted in both views afterwards.
class ScratchUninstallList {
public:
    // The key is unique to this process, so test processes running side by side do not share an
    // entry; cleaning first removes whatever an earlier run with the same id left.
    ScratchUninstallList()
        : key_{HKEY_LOCAL_MACHINE,
               std::wstring(kScratchRoot) + L"\\uninstall-" + std::to_wstring(GetCurrentProcessId()), L"Velkaro"} {
        Clean();
    }
    ~ScratchUninstallList() { Clean(); }
    ScratchUninstallList(const ScratchUninstallList&) = delete;
    ScratchUninstallList& operator=(const ScratchUninstallList&) = delete;

    const UninstallEntryKey& key() const { return key_; }

private:
    void Clean() {
        // Both views are cleaned because an entry could exist in either one, and the tests check
        // that nothing lands in the 64-bit view.
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            UniqueRegKey root;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kScratchRoot, 0, KEY_ALL_ACCESS | view, root.put()) != ERROR_SUCCESS)
                continue;
            // The leaf is the part after the last backslash, for example "uninstall-1234" for
            // process 1234; it is deleted relative to the shared root opened in this view.
            const std::wstring leaf = key_.parentKey.substr(key_.parentKey.rfind(L'\\') + 1);
            (void)DeleteRegistryKeyAt(root.get(), leaf);
            // The handle is closed first so that the root can then be deleted.
            root.reset();
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kScratchRoot, view, 0); // only when nothing else is left in it
        }
    }
    static bool DeleteRegistryKeyAt(HKEY parent, const std::wstring& name) {
        return RegDeleteTreeW(parent, name.c_str()) == ERROR_SUCCESS &&
               RegDeleteKeyW(parent, name.c_str()) == ERROR_SUCCESS;
    }

    UninstallEntryKey key_;
};

// One registry value: its type, its data read as a wide string, and the byte count the registry
// reported, which lets tests check that the stored string included its terminator.
struct RegistryText {
    DWORD type;
    std::wstring text;
    DWORD bytes;
};

// Every value of the entry as one view holds it; empty when that view has no entry.
std::map<std::wstring, RegistryText> ReadEntry(const UninstallEntryKey& entry, REGSAM view, bool* exists = nullptr,
                                               DWORD* subkeys = nullptr) {
    // Values are keyed by name, so the map is sorted and a duplicate name cannot appear.
    std::map<std::wstring, RegistryText> values;
    UniqueRegKey key;
    const bool opened = RegOpenKeyExW(entry.root, entry.Path().c_str(), 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
    if (exists != nullptr)
        *exists = opened;
    if (!opened)
        return values;
    // The subkey count is only queried when asked for; the caller's value is left as it was if the
    // query fails.
    if (subkeys != nullptr)
        RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr);
    // Enumeration stops at the first failure, which is normally the end of the values; a name or
    // value too large for the buffers also ends it early.
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameChars = 256, type = 0;
        BYTE data[2048] = {};
        // Two bytes less than the buffer are offered, so the zero-filled tail always ends the data
        // as a wide string even when the stored value has no terminator.
        DWORD bytes = sizeof(data) - 2;
        if (RegEnumValueW(key.get(), index, name, &nameChars, nullptr, &type, data, &bytes) != ERROR_SUCCESS)
            break;
        values[name] = {type, reinterpret_cast<const wchar_t*>(data), bytes};
    }
    return values;
}

// Writes REG_SZ values into the 32-bit view only, creating the key when needed; ASSERT_EQ returns
// from this function on the first failure and marks the test failed.
void WriteEntry(const UninstallEntryKey& entry, const std::vector<std::pair<std::wstring, std::wstring>>& values,
                bool withSubkey = false) {
    UniqueRegKey key;
    ASSERT_EQ(RegCreateKeyExW(entry.root, entry.Path().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                              nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    // The byte count includes the terminator, so "Korvessa" (8 characters) is stored as 18 bytes.
    for (const auto& value : values)
        ASSERT_EQ(RegSetValueExW(key.get(), value.first.c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value.second.c_str()),
                                 static_cast<DWORD>((value.second.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    // The optional "Extra" subkey lets a test see whether the migration replaced the key whole
    // rather than just rewriting its values.
    if (withSubkey) {
        UniqueRegKey sub;
        ASSERT_EQ(RegCreateKeyExW(key.get(), L"Extra", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, sub.put(), nullptr),
                  ERROR_SUCCESS);
    }
}

// The target and the other settings of a saved shell link.
struct LinkSettings {
    bool loaded = false;
    std::wstring target, arguments, workingFolder, iconPath, description;
};

// Expects COM to be initialised on the calling thread; any failure to create, query or load leaves
// loaded false and every field empty.
LinkSettings ReadLinkWithCom(const std::wstring& linkPath) {
    LinkSettings settings;
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.put()))) ||
        FAILED(link.get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put()))) ||
        FAILED(file.get()->Load(linkPath.c_str(), STGM_READ)))
        return settings;
    settings.loaded = true;
    wchar_t text[MAX_PATH] = {};
    int iconIndex = 0;
    // SLGP_RAWPATH returns the target as stored, without expanding environment variables, so it
    // can be compared with the path that was written.
    link.get()->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    settings.target = text;
    // The buffer is cleared before each getter so a getter that writes nothing yields an empty
    // field instead of the previous value.
    text[0] = 0;
    link.get()->GetArguments(text, MAX_PATH);
    settings.arguments = text;
    text[0] = 0;
    link.get()->GetWorkingDirectory(text, MAX_PATH);
    settings.workingFolder = text;
    text[0] = 0;
    link.get()->GetIconLocation(text, MAX_PATH, &iconIndex);
    settings.iconPath = text;
    text[0] = 0;
    link.get()->GetDescription(text, MAX_PATH);
    settings.description = text;
    return settings;
}

// The same, with COM on the calling thread for the call.
LinkSettings ReadLink(const std::wstring& linkPath) {
    LinkSettings settings;
    // If COM is already set up on this thread in another mode, CoInitialize fails and the link
    // reads as not loaded; CoUninitialize runs only after a successful CoInitialize, S_FALSE
    // included.
    if (FAILED(CoInitialize(nullptr)))
        return settings;
    settings = ReadLinkWithCom(linkPath);
    CoUninitialize();
    return settings;
}

// The names in a folder, without "." and "..".
std::vector<std::wstring> FolderNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    // A folder that does not exist or cannot be listed gives an empty vector.
    UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!find)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(find.get(), &found));
    // Sorting by wide code unit puts uppercase before lowercase, so "Korvessa.lnk" comes before
    // "notes.txt"; tests compare against literals in that order.
    std::sort(names.begin(), names.end());
    return names;
}

// Scratch desktop, start menu and installation folders standing in for the user's shell.
class ScratchShell : public ShortcutShell {
public:
    // The two executables hold only the two bytes "MZ", enough for shortcuts and entry values to
    // point at real files; the program log is moved into the scratch tree with the limit given
    // here.
    ScratchShell() {
        for (const std::wstring& folder : {Desktop(), StartMenu(), App()})
            CreateDirectoryW(folder.c_str(), nullptr);
        WriteFileBytes(App() + L"\\Velkaro.exe", "MZ");
        WriteFileBytes(App() + L"\\Tamsel.exe", "MZ");
        SetAppDirectory(App());
        TestProgramLog().SetLogFile(scratch_.File(L"log2.log"), 1024);
    }
    // Clearing the app directory keeps later tests from using a folder that the scratch tree
    // removes.
    ~ScratchShell() override { SetAppDirectory(L""); }

    std::wstring Desktop() const { return scratch_.File(L"Desktop"); }
    std::wstring StartMenu() const { return scratch_.File(L"Start Menu"); }
    std::wstring App() const { return scratch_.File(L"App"); }
    // The log is read as UTF-16 text; an odd trailing byte is dropped by the integer division.
    std::wstring Log() const {
        const std::string bytes = ReadFileBytes(scratch_.File(L"log2.log"));
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    }

    // desktopFound lets a test make the desktop lookup fail, which the shell reports with an empty
    // path.
    std::wstring DesktopFolder() override { return desktopFound ? Desktop() : std::wstring(); }
    std::wstring StartMenuFolder() override { return StartMenu(); }
    int CreateShortcut(const std::wstring& target, const std::wstring& linkPath) override {
        // Forwards to the global CreateShortcut, which returns 1 when the link was saved and 0
        // when it was not.
        return ::CreateShortcut(target, linkPath);
    }

    bool desktopFound = true;

private:
    ScratchTree scratch_;
};

// What a foreign installer left: its entry, its desktop shortcut and its start-menu folder.
void InstallForeignEntry(const UninstallEntryKey& entry, const ScratchShell& shell) {
    // The foreign desktop shortcut points at our own executable, so only the entry's
    // DisplayShortcut value ties it to the old installer.
    const std::wstring oldShortcut = shell.Desktop() + L"\\Quillanet.lnk";
    ASSERT_EQ(CreateShortcut(shell.App() + L"\\Velkaro.exe", oldShortcut), 1);
    WriteEntry(entry,
               {{L"DisplayName", L"Quillanet"},
                {L"DisplayShortcut", oldShortcut},
                {L"Publisher", L"Quillanet Ltd"},
                {L"DisplayVersion", L"0.9"},
                {L"UninstallString", L"\"" + shell.App() + L"\\old-uninstall.exe\" /S"}},
               true);
    // The old start-menu folder already bears our name, so the migration has to empty it and fill
    // it with our links; "old.lnk" is a plain file, not a real link.
    const std::wstring oldMenu = shell.StartMenu() + L"\\Korvessa";
    CreateDirectoryW(oldMenu.c_str(), nullptr);
    WriteFileBytes(oldMenu + L"\\old.lnk", "old");
}

} // namespace

TEST(UninstallEntry, foreign_entry_becomes_exactly_our_four_values_in_the_32_bit_view_with_new_shortcuts) {
    ScratchUninstallList list;
    ScratchShell shell;
    InstallForeignEntry(list.key(), shell);
    // A user file on the desktop and another start-menu folder must both outlive the migration.
    WriteFileBytes(shell.Desktop() + L"\\notes.txt", "the user's");
    CreateDirectoryW((shell.StartMenu() + L"\\Other").c_str(), nullptr);

    UninstallEntryMigration migration(list.key(), shell);
    migration.Migrate();

    bool exists = false;
    // 99 is a sentinel: if the subkey query never wrote the count, the check fails instead of
    // passing by accident.
    DWORD subkeys = 99;
    const auto values = ReadEntry(list.key(), KEY_WOW64_32KEY, &exists, &subkeys);
    ASSERT_TRUE(exists);
    EXPECT_EQ(subkeys, 0u) << "the old key went whole";
    const std::wstring app = shell.App() + L"\\";
    const std::map<std::wstring, std::wstring> expected = {
        {L"DisplayName", L"Korvessa"},
        {L"UninstallString", app + L"Tamsel.exe"},
        {L"DisplayIcon", app + L"Velkaro.exe"},
        {L"DisplayShortcut", shell.Desktop() + L"\\Korvessa.lnk"},
    };
    ASSERT_EQ(values.size(), expected.size());
    for (const auto& value : expected) {
        const auto found = values.find(value.first);
        ASSERT_NE(found, values.end()) << value.first;
        EXPECT_EQ(found->second.type, static_cast<DWORD>(REG_SZ)) << value.first;
        EXPECT_EQ(found->second.text, value.second) << value.first;
        // Each value must be stored with its terminator: the reported size is the character count
        // plus one, in wide characters.
        EXPECT_EQ(found->second.bytes, (value.second.size() + 1) * sizeof(wchar_t)) << value.first << " terminated";
    }
    EXPECT_EQ(migration.desktopShortcutPath(), shell.Desktop() + L"\\Korvessa.lnk");
    // Starts true so that only a failed open in the 64-bit view makes the check pass.
    bool exists64 = true;
    ReadEntry(list.key(), KEY_WOW64_64KEY, &exists64);
    EXPECT_FALSE(exists64) << "the entry lies in the 32-bit branch only";

    // Old shortcut and old start-menu content gone, the user's own files kept, only our links made.
    EXPECT_EQ(FolderNames(shell.Desktop()), (std::vector<std::wstring>{L"Korvessa.lnk", L"notes.txt"}));
    EXPECT_EQ(FolderNames(shell.StartMenu()), (std::vector<std::wstring>{L"Korvessa", L"Other"}));
    EXPECT_EQ(FolderNames(shell.StartMenu() + L"\\Korvessa"),
              (std::vector<std::wstring>{L"卸载Korvessa.lnk", L"启动Korvessa.lnk"}));
    const struct {
        std::wstring link, target;
    } links[] = {
        {shell.Desktop() + L"\\Korvessa.lnk", app + L"Velkaro.exe"},
        {shell.StartMenu() + L"\\Korvessa\\启动Korvessa.lnk", app + L"Velkaro.exe"},
        {shell.StartMenu() + L"\\Korvessa\\卸载Korvessa.lnk", app + L"Tamsel.exe"},
    };
    for (const auto& link : links) {
        const LinkSettings settings = ReadLink(link.link);
        ASSERT_TRUE(settings.loaded) << link.link;
        EXPECT_EQ(settings.target, link.target);
        // The four other settings are joined, so any one being non-empty fails the check.
        EXPECT_EQ(settings.arguments + settings.workingFolder + settings.iconPath + settings.description, L"")
            << link.link << ": only the target is set";
    }
    // The log must hold no shortcut failure text after a clean run.
    EXPECT_EQ(shell.Log().find(L"快捷方式失败"), std::wstring::npos);

    // The next start finds our own entry and leaves it alone.
    migration.Migrate();
    // A second run sees our own name and keeps exactly the four values.
    EXPECT_EQ(ReadEntry(list.key(), KEY_WOW64_32KEY).size(), 4u);
}

TEST(UninstallEntry, missing_empty_or_own_entry_changes_nothing) {
    // Three cases: no entry at all, an entry with an empty DisplayName, and an entry already
    // bearing our name with extra values.
    const std::vector<std::pair<std::wstring, std::wstring>> cases[] = {
        {},
        {{L"DisplayName", L""}, {L"Publisher", L"Quillanet Ltd"}},
        {{L"DisplayName", L"Korvessa"}, {L"Publisher", L"Installer"}, {L"EstimatedSize", L"12"}},
    };
    // Each case gets a fresh registry key and fresh folders.
    for (const auto& installed : cases) {
        ScratchUninstallList list;
        ScratchShell shell;
        const std::wstring installerShortcut = shell.Desktop() + L"\\Korvessa.lnk";
        // A plain file in place of the installer's link; its bytes must come through unchanged.
        WriteFileBytes(installerShortcut, "installer's link");
        if (!installed.empty()) {
            auto values = installed;
            values.push_back({L"DisplayShortcut", installerShortcut});
            WriteEntry(list.key(), values);
        }
        const auto before = ReadEntry(list.key(), KEY_WOW64_32KEY);

        UninstallEntryMigration(list.key(), shell).Migrate();

        bool exists = false;
        const auto after = ReadEntry(list.key(), KEY_WOW64_32KEY, &exists);
        EXPECT_EQ(exists, !installed.empty()) << "no entry is made where there was none";
        EXPECT_EQ(after.size(), before.size());
        for (const auto& value : before)
            EXPECT_EQ(after.at(value.first).text, value.second.text) << value.first;
        EXPECT_EQ(ReadFileBytes(installerShortcut), "installer's link");
        EXPECT_EQ(FolderNames(shell.Desktop()), std::vector<std::wstring>{L"Korvessa.lnk"});
        // The start menu stays empty, so no links are made when the entry is left alone.
        EXPECT_TRUE(FolderNames(shell.StartMenu()).empty());
    }
}

TEST(UninstallEntry, without_a_desktop_the_entry_gets_an_empty_display_shortcut) {
    ScratchUninstallList list;
    ScratchShell shell;
    InstallForeignEntry(list.key(), shell);
    // Set after the foreign install so that its own desktop shortcut is still created.
    shell.desktopFound = false;

    UninstallEntryMigration migration(list.key(), shell);
    migration.Migrate();

    const auto values = ReadEntry(list.key(), KEY_WOW64_32KEY);
    ASSERT_EQ(values.count(L"DisplayShortcut"), 1u);
    EXPECT_EQ(values.at(L"DisplayShortcut").text, L"");
    EXPECT_EQ(values.at(L"DisplayName").text, L"Korvessa");
    // The old shortcut is found through the entry's DisplayShortcut value, so it is deleted even
    // though the desktop lookup fails.
    EXPECT_EQ(FolderNames(shell.Desktop()), std::vector<std::wstring>{}) << "the old shortcut still went";
    // The start-menu links do not depend on the desktop, so both are still made.
    EXPECT_EQ(FolderNames(shell.StartMenu() + L"\\Korvessa").size(), 2u);
    const std::wstring log = shell.Log();
    EXPECT_NE(log.find(L"获取桌面路径失败"), std::wstring::npos);
    EXPECT_NE(log.find(L"刷新快捷方式失败"), std::wstring::npos);
}

TEST(UninstallEntry, an_unsaved_desktop_link_counts_as_a_failure) {
    ScratchUninstallList list;
    ScratchShell shell;
    InstallForeignEntry(list.key(), shell);
    // The desktop path resolves but the link cannot be written there.
    DeleteFileW((shell.Desktop() + L"\\Quillanet.lnk").c_str());
    // Removing the desktop folder makes saving there fail, while DesktopFolder still returns its
    // path.
    ASSERT_TRUE(RemoveDirectoryW(shell.Desktop().c_str()));

    // Confirms that in this state the link cannot be saved.
    EXPECT_EQ(CreateShortcut(shell.App() + L"\\Velkaro.exe", shell.Desktop() + L"\\Korvessa.lnk"), 0);
    UninstallEntryMigration migration(list.key(), shell);
    migration.Migrate();
    EXPECT_NE(shell.Log().find(L"刷新快捷方式失败"), std::wstring::npos);
    EXPECT_EQ(ReadEntry(list.key(), KEY_WOW64_32KEY).at(L"DisplayName").text, L"Korvessa") << "the migration goes on";
}

// Each case names something that is not an existing shortcut file: a folder, the same folder with
// a trailing backslash, a text file, a wildcard, a missing link and an empty path.
TEST(UninstallEntry, old_display_shortcut_deletes_only_a_shortcut_file) {
    // The value is whatever the old installer wrote; only a shortcut file it names may go.
    ScratchUninstallList list;
    ScratchShell shell;
    const std::wstring folder = shell.Desktop() + L"\\Games";
    CreateDirectoryW(folder.c_str(), nullptr);
    WriteFileBytes(folder + L"\\save.dat", "progress");
    WriteFileBytes(shell.Desktop() + L"\\notes.txt", "the user's");
    WriteFileBytes(shell.Desktop() + L"\\Other.lnk", "another program's link");
    const std::wstring cases[] = {
        folder,
        folder + L"\\",
        shell.Desktop() + L"\\notes.txt",
        shell.Desktop() + L"\\*.lnk",
        shell.Desktop() + L"\\missing.lnk",
        L"",
    };
    for (const std::wstring& oldShortcut : cases) {
        // The entry is rewritten with the foreign name each time, so every case runs the full
        // migration again.
        WriteEntry(list.key(), {{L"DisplayName", L"Quillanet"}, {L"DisplayShortcut", oldShortcut}});
        shell.desktopFound = false; // keeps our own link out of the way
        UninstallEntryMigration(list.key(), shell).Migrate();
        // Other.lnk is never named by any case, so it must stay along with the folder and the text
        // file.
        EXPECT_EQ(FolderNames(shell.Desktop()), (std::vector<std::wstring>{L"Games", L"Other.lnk", L"notes.txt"}))
            << "DisplayShortcut \"" << std::string(oldShortcut.begin(), oldShortcut.end()) << "\"";
        EXPECT_EQ(ReadFileBytes(folder + L"\\save.dat"), "progress");
        EXPECT_EQ(ReadEntry(list.key(), KEY_WOW64_32KEY).at(L"DisplayName").text, L"Korvessa") << "completed";
    }
}

TEST(UninstallEntry, shell_folders_and_links_of_the_running_user) {
    // Uses the real shell of the user running the tests, not scratch folders.
    const std::wstring desktop = SystemShortcutShell().DesktopFolder();
    const std::wstring startMenu = SystemShortcutShell().StartMenuFolder();
    EXPECT_EQ(desktop, GetDesktopFolder());
    EXPECT_EQ(startMenu, GetStartMenuFolder());
    for (const std::wstring& folder : {desktop, startMenu}) {
        ASSERT_FALSE(folder.empty());
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            << std::string(folder.begin(), folder.end());
    }

    // Making a link leaves the thread's COM as it found it: a thread without COM can still pick its apartment.
    ScratchTree scratch;
    HRESULT afterwards = E_FAIL;
    int made = 0;
    // A fresh thread starts without COM; if making a link left COM initialised there,
    // CoInitializeEx would return S_FALSE, or RPC_E_CHANGED_MODE for a single-threaded apartment,
    // instead of S_OK.
    std::thread([&] {
        made = CreateShortcut(L"C:\\windows\\notepad.exe", scratch.File(L"pad.lnk"));
        afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(afterwards))
            CoUninitialize();
    }).join();
    // Checked only after join, once the thread has written both values.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(afterwards, S_OK);
    // Read on the test thread, with ReadLink setting up COM itself.
    EXPECT_EQ(ReadLink(scratch.File(L"pad.lnk")).target, L"C:\\windows\\notepad.exe");
}
