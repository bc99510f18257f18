#include "uninstaller/UninstallerUtil.h"

#include "foundation/RegistryUtil.h"
#include "foundation/SystemHelper.h"

#include <cstdlib>
#include <cwctype>
#include <deque>

void SplitByAnyOf(const std::wstring& text, std::vector<std::wstring>& parts, const std::wstring& delimiters) {
    size_t start = 0;
    size_t pos = text.find_first_of(delimiters, start);
    while (pos != std::wstring::npos) {
        parts.push_back(text.substr(start, pos - start));
        start = text.find_first_not_of(delimiters, pos);
        pos = start == std::wstring::npos ? std::wstring::npos : text.find_first_of(delimiters, start);
    }
    if (start != std::wstring::npos)
        parts.push_back(text.substr(start));
}

void SplitPath(const wchar_t* path, wchar_t* drive, wchar_t* dir, wchar_t* name, wchar_t* ext) {
    (void)_wsplitpath_s(path, drive, 32, dir, 512, name, 512, ext, 512);
}

std::wstring FileNameFromPath(const std::wstring& path) {
    wchar_t drive[32] = {};
    wchar_t dir[512] = {};
    wchar_t name[512] = {};
    wchar_t ext[512] = {};
    SplitPath(path.c_str(), drive, dir, name, ext);
    return std::wstring(name) + ext;
}

std::wstring FolderOfPath(const std::wstring& path) {
    // A path ending in "\" names no file to cut off.
    if (path.empty() || path.back() == L'\\')
        return std::wstring();
    std::vector<std::wstring> pieces;
    SplitByAnyOf(path, pieces, L"\\");
    // Without any "\" the only piece is the whole path: no folder is named.
    if (pieces.back().size() >= path.size())
        return std::wstring();
    return path.substr(0, path.size() - pieces.back().size());
}

std::wstring TempFolder() {
    wchar_t buffer[1022] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"TEMP", buffer, 1022);
    return length == 0 || length >= 1022 ? std::wstring() : std::wstring(buffer, length);
}

bool ReadUninstallValue(const wchar_t* valueName, std::wstring* out) {
    // The client is a 32-bit program: its entry lies in the 32-bit view, whatever width this build has.
    const DWORD type = REG_SZ;
    return ReadRegistryValueInView(HKEY_LOCAL_MACHINE, kUninstallKey, valueName, &type, out, KEY_WOW64_32KEY);
}

std::wstring ReadInstallFolder() {
    std::wstring uninstaller;
    if (!ReadUninstallValue(L"UninstallString", &uninstaller))
        return std::wstring();
    // Names from the file list are deleted inside this folder: a relative folder would make them relative to the
    // current folder or drive, so only a drive or network path counts.
    const std::wstring folder = FolderOfPath(uninstaller);
    const bool driveFolder = folder.size() >= 3 && std::iswalpha(folder[0]) && folder[1] == L':' && folder[2] == L'\\';
    const bool networkFolder = folder.size() > 2 && folder[0] == L'\\' && folder[1] == L'\\';
    return driveFolder || networkFolder ? folder : std::wstring();
}

bool IsClientInstallFolder(const std::wstring& folder) {
    if (folder.empty() || folder.back() != L'\\')
        return false;
    // "C:\" is a drive's root; "\\server\share\" (two pieces after the leading separators) a share's.
    std::vector<std::wstring> pieces;
    SplitByAnyOf(folder, pieces, L"\\");
    const bool network = folder.size() > 2 && folder[0] == L'\\' && folder[1] == L'\\';
    if (pieces.size() <= (network ? 3u : 1u))
        return false;
    // The temporary folder holds the uninstaller's own copies of both programs' files, not an installation.
    const std::wstring temp = TempFolder();
    if (!temp.empty() && ::CompareStringOrdinal(folder.c_str(), static_cast<int>(folder.size()) - 1, temp.c_str(),
                                                static_cast<int>(temp.size()), TRUE) == CSTR_EQUAL)
        return false;
    for (const wchar_t* own : {kClientProgramName, kFileListName}) {
        const DWORD attributes = ::GetFileAttributesW((folder + own).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return true;
    }
    return false;
}

DWORD FindProcessId(const std::wstring& exeName, bool exact) {
    std::deque<DWORD> ids;
    ListProcessIdsByName(exeName, ids, exact);
    return ids.empty() ? static_cast<DWORD>(-1) : ids.front();
}
