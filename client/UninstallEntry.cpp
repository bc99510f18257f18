/*
 * Replaces an old uninstall entry with the client's own. Migrate acts only when the 32-bit
 * registry view's entry has a DisplayName that is neither empty nor the client's display name; it
 * then deletes the desktop shortcut that entry names, the entry key and the client's start-menu
 * folder, makes new desktop and start-menu shortcuts and writes the entry again. The shell is
 * reached only through ShortcutShell, so a test can pass its own. The desktop path
 * CreateDesktopShortcut records is what WriteUninstallEntry stores as DisplayShortcut, so the
 * first must run before the second.
 */
#include "client/UninstallEntry.h"

#include "foundation/AppDirectory.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/RegistryUtil.h"
#include "foundation/UniqueHandle.h"

#include <cwchar>
#include <utility>

namespace {

constexpr const wchar_t* kClientExe = L"Velkaro.exe";
constexpr const wchar_t* kUninstallerExe = L"Tamsel.exe";
constexpr const wchar_t* kLinkExtension = L".lnk";

// Only a shortcut file may go: the old entry's "DisplayShortcut" is whatever the installer wrote, and deleting a
// folder, a wildcard pattern or another kind of file it might name would take the user's files with it.
bool IsShortcutFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    const size_t extension = ::wcslen(kLinkExtension);
    return path.size() > extension && ::_wcsicmp(path.c_str() + path.size() - extension, kLinkExtension) == 0;
}

} // namespace

std::wstring ClientMenuFolderIn(const std::wstring& startMenu) {
    // An empty start-menu path gives "", which every caller treats as nothing to delete or create.
    return startMenu.empty() ? std::wstring() : startMenu + L"\\" + kClientDisplayName;
}

std::wstring ClientMenuShortcut(const std::wstring& menuFolder) {
    return menuFolder + L"\\启动" + kClientDisplayName + kLinkExtension;
}

std::wstring UninstallerMenuShortcut(const std::wstring& menuFolder) {
    return menuFolder + L"\\卸载" + kClientDisplayName + kLinkExtension;
}

UninstallEntryKey ClientUninstallEntryKey() {
    return {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", L"Velkaro"};
}

UninstallEntryMigration::UninstallEntryMigration()
    : UninstallEntryMigration(ClientUninstallEntryKey(), SystemShortcutShell()) {}

UninstallEntryMigration::UninstallEntryMigration(UninstallEntryKey key, ShortcutShell& shell)
    : key_(std::move(key)), shell_(shell) {}

void UninstallEntryMigration::Migrate() {
    const DWORD text = REG_SZ;
    std::wstring displayName;
    // A missing, empty or already-current name stops here, so once the entry is rewritten later
    // runs do nothing.
    if (!ReadRegistryValueInView(key_.root, key_.Path(), L"DisplayName", &text, &displayName, KEY_WOW64_32KEY) ||
        displayName.empty() || displayName == kClientDisplayName)
        return;

    // The old shortcut path is read before the key holding it is deleted.
    DeleteOldDesktopShortcut();
    UniqueRegKey parent;
    const LONG opened =
        ::RegOpenKeyExW(key_.root, key_.parentKey.c_str(), 0, KEY_READ | KEY_WRITE | KEY_WOW64_32KEY, parent.put());
    // Failures to open or delete are logged and the migration goes on to the shortcuts and the new
    // entry.
    if (opened != ERROR_SUCCESS)
        VLOG(L"打开卸载信息列表失败[%s] error=%ld", key_.parentKey.c_str(), opened);
    else if (!DeleteRegistryKey(parent.get(), key_.name))
        VLOG(L"删除旧的卸载信息失败[%s]", key_.Path().c_str());
    const std::wstring startMenuFolder = ClientMenuFolderIn(shell_.StartMenuFolder());
    // The whole menu folder goes; CreateStartMenuShortcuts makes it again.
    if (!startMenuFolder.empty())
        DeletePath(startMenuFolder);

    if (!CreateDesktopShortcut())
        VLOG(L"刷新快捷方式失败");
    const std::wstring folder = AppDirectory();
    CreateStartMenuShortcuts(folder + kClientExe, folder + kUninstallerExe);
    (void)WriteUninstallEntry(); // logged; the client runs on without it
}

void UninstallEntryMigration::DeleteOldDesktopShortcut() {
    const DWORD text = REG_SZ;
    std::wstring oldShortcut;
    if (!ReadRegistryValueInView(key_.root, key_.Path(), L"DisplayShortcut", &text, &oldShortcut, KEY_WOW64_32KEY))
        return;
    if (IsShortcutFile(oldShortcut))
        DeletePath(oldShortcut);
    else if (!oldShortcut.empty())
        VLOG(L"旧的桌面快捷方式不是快捷方式文件，未删除[%s]", oldShortcut.c_str());
}

bool UninstallEntryMigration::CreateDesktopShortcut() {
    // Cleared first so that a missing desktop folder leaves DisplayShortcut written as "".
    desktopShortcutPath_.clear();
    const std::wstring desktop = shell_.DesktopFolder();
    if (desktop.empty()) {
        VLOG(L"获取桌面路径失败");
        return false;
    }
    desktopShortcutPath_ = desktop + L"\\" + kClientDisplayName + kLinkExtension;
    return shell_.CreateShortcut(AppDirectory() + kClientExe, desktopShortcutPath_) != 0;
}

void UninstallEntryMigration::CreateStartMenuShortcuts(const std::wstring& clientExe,
                                                       const std::wstring& uninstallerExe) {
    const std::wstring folder = ClientMenuFolderIn(shell_.StartMenuFolder());
    // Without the folder, neither link is attempted; the two link results are not checked.
    if (folder.empty() || !CreateDirectoryTree(folder))
        return;
    shell_.CreateShortcut(clientExe, ClientMenuShortcut(folder));
    shell_.CreateShortcut(uninstallerExe, UninstallerMenuShortcut(folder));
}

bool UninstallEntryMigration::WriteUninstallEntry() {
    UniqueRegKey key;
    // Creates the key or opens the existing one, in the same 32-bit view that Migrate read.
    const LONG created = ::RegCreateKeyExW(key_.root, key_.Path().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, key.put(), nullptr);
    if (created != ERROR_SUCCESS) {
        VLOG(L"写入卸载信息失败[%s] error=%ld", key_.Path().c_str(), created);
        return false;
    }
    const std::wstring folder = AppDirectory();
    const std::pair<const wchar_t*, std::wstring> values[] = {
        {L"DisplayName", kClientDisplayName},
        {L"UninstallString", folder + kUninstallerExe},
        {L"DisplayIcon", folder + kClientExe},
        {L"DisplayShortcut", desktopShortcutPath_},
    };
    bool written = true;
    // Every value is attempted even after a failure; the result is false if any one failed.
    for (const auto& value : values) {
        // The size counts the terminating zero, as REG_SZ data must, so that every reader gets a terminated text.
        const LONG status =
            ::RegSetValueExW(key.get(), value.first, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.second.c_str()),
                             static_cast<DWORD>((value.second.size() + 1) * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS) {
            VLOG(L"写入卸载信息失败[%s] error=%ld", value.first, status);
            written = false;
        }
    }
    return written;
}
