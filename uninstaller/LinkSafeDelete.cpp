#include "uninstaller/LinkSafeDelete.h"

#include "foundation/Log.h"

#include <windows.h>

namespace {

bool IsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A read-only file or folder refuses deletion; the uninstall removes it anyway, as the shell's delete did.
void ClearReadOnly(const std::wstring& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        (void)::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

bool DeleteEntry(const std::wstring& path, DWORD attributes);

// Deletes everything inside a real folder (not a link), then the folder itself.
bool DeleteFolderTree(const std::wstring& folder) {
    bool complete = true;
    WIN32_FIND_DATAW found = {};
    // The "*" is ours and matches every entry of this one folder; the names it yields are used as they are.
    const HANDLE search =
        ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if (!DeleteEntry(folder + L"\\" + name, found.dwFileAttributes))
                complete = false;
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    if (!::RemoveDirectoryW(folder.c_str())) {
        VLOG(L"删除目录失败: %s, err=%lu", folder.c_str(), ::GetLastError());
        return false;
    }
    return complete;
}

bool DeleteEntry(const std::wstring& path, DWORD attributes) {
    ClearReadOnly(path, attributes);
    if (IsLink(attributes)) {
        // A folder link (symbolic link or junction) is removed as a folder, a file link as a file: on both the
        // system deletes the link and leaves its target alone. Nothing is looked up behind it.
        const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ::RemoveDirectoryW(path.c_str()) != 0
                                                                          : ::DeleteFileW(path.c_str()) != 0;
        if (!removed)
            VLOG(L"删除链接失败: %s, err=%lu", path.c_str(), ::GetLastError());
        return removed;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return DeleteFolderTree(path);
    if (!::DeleteFileW(path.c_str())) {
        VLOG(L"删除文件失败: %s, err=%lu", path.c_str(), ::GetLastError());
        return false;
    }
    return true;
}

} // namespace

bool DeleteWithoutFollowingLinks(const std::wstring& path) {
    // Wildcard characters cannot be part of a file name: such a name names nothing to delete.
    if (path.empty() || path.find_first_of(L"*?<>\"|") != std::wstring::npos)
        return false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    return DeleteEntry(path, attributes);
}

bool PassesThroughLink(const std::wstring& base, const std::wstring& relative) {
    for (size_t cut = relative.find(L'\\'); cut != std::wstring::npos; cut = relative.find(L'\\', cut + 1)) {
        if (IsLink(::GetFileAttributesW((base + relative.substr(0, cut)).c_str())))
            return true;
    }
    return false;
}
