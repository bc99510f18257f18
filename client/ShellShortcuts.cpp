/*
 * Implements the shell helpers with the Windows shell and COM. The folder lookups return "" on any
 * failure, and CreateShortcut builds an IShellLinkW, sets only its target and saves it through
 * IPersistFile, returning 1 or 0. SystemShell forwards the ShortcutShell interface to these free
 * functions, and SystemShortcutShell hands out one static instance of it.
 */
#include "client/ShellShortcuts.h"

#include "foundation/Log.h"
#include "foundation/ComPtr.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

using UniqueItemList = UniqueNullHandle<LPITEMIDLIST, &::ILFree>;

class SystemShell : public ShortcutShell {
public:
    std::wstring DesktopFolder() override { return GetDesktopFolder(); }
    std::wstring StartMenuFolder() override { return GetStartMenuFolder(); }
    int CreateShortcut(const std::wstring& target, const std::wstring& linkPath) override {
        // The global qualifier reaches the free function rather than this member of the same name,
        // which would call itself.
        return ::CreateShortcut(target, linkPath);
    }
};

// COM for the life of one call; the UI thread has it already, and a balanced pair leaves its count as it was.
class ComScope {
public:
    // S_OK and S_FALSE both count as success and each needs its CoUninitialize; a failed call,
    // such as a thread in another apartment mode, gets none.
    ComScope() : initialized_(SUCCEEDED(::CoInitialize(nullptr))) {}
    ~ComScope() {
        if (initialized_)
            ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool initialized_;
};

} // namespace

std::wstring GetDesktopFolder() {
    // The item list is freed with ILFree when items goes out of scope, on every return.
    UniqueItemList items;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, items.put())))
        return std::wstring();
    wchar_t path[MAX_PATH] = {};
    if (!::SHGetPathFromIDListW(items.get(), path))
        return std::wstring();
    return path;
}

std::wstring GetStartMenuFolder() {
    wchar_t path[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, path, CSIDL_STARTMENU, FALSE))
        return std::wstring();
    return path;
}

int CreateShortcut(const std::wstring& target, const std::wstring& linkPath) {
    ComScope com;
    ComPtr<IShellLinkW> link;
    HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                        reinterpret_cast<void**>(link.put()));
    if (FAILED(result)) {
        VLOG(L"创建快捷方式对象失败[%s] hr=0x%08lX", linkPath.c_str(), static_cast<unsigned long>(result));
        return 0;
    }
    ComPtr<IPersistFile> file;
    // A failed QueryInterface skips SetPath and Save and is logged as a save failure.
    result = link.get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put()));
    if (SUCCEEDED(result))
        result = link.get()->SetPath(target.c_str());
    // A link that was not saved must not count as made: its path would go into the uninstall entry.
    if (SUCCEEDED(result))
        result = file.get()->Save(linkPath.c_str(), TRUE);
    if (FAILED(result)) {
        VLOG(L"保存快捷方式失败[%s] hr=0x%08lX", linkPath.c_str(), static_cast<unsigned long>(result));
        return 0;
    }
    return 1;
}

ShortcutShell& SystemShortcutShell() {
    // Built on the first call and shared by every later caller.
    static SystemShell shell;
    return shell;
}
