#include "uninstaller/UninstallerUtil.h"

#include "foundation/RegistryUtil.h"
#include "foundation/SystemHelper.h"
#include "foundation/UniqueHandle.h"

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
    // current folder or drive, so only a plain drive or network path counts.
    return PlainFolderPath(FolderOfPath(uninstaller));
}

namespace {

constexpr DWORD kPathCapacity = 1024;

// The full long form of an existing path, as the system spells it; "" when it cannot be had.
std::wstring FullLongPath(const std::wstring& path) {
    wchar_t full[kPathCapacity] = {};
    DWORD length = ::GetFullPathNameW(path.c_str(), kPathCapacity, full, nullptr);
    if (length == 0 || length >= kPathCapacity)
        return std::wstring();
    wchar_t longer[kPathCapacity] = {};
    length = ::GetLongPathNameW(full, longer, kPathCapacity);
    if (length == 0 || length >= kPathCapacity)
        return std::wstring();
    return std::wstring(longer, length);
}

std::wstring WithSeparator(std::wstring path) {
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    return path;
}

// The folder the path opens, for reading what it is; null when it cannot be opened.
UniqueKernelHandle OpenFolder(const std::wstring& path) {
    // A folder opens only with backup semantics; no access beyond its attributes is needed.
    return UniqueKernelHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Which folder the handle opens: its volume's serial number and its index on the volume.
bool FolderIdentity(HANDLE folder, BY_HANDLE_FILE_INFORMATION* info) {
    return folder != nullptr && ::GetFileInformationByHandle(folder, info) &&
           (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FolderIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION* info) {
    return FolderIdentity(OpenFolder(path).get(), info);
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& one, const BY_HANDLE_FILE_INFORMATION& other) {
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
           one.nFileIndexLow == other.nFileIndexLow;
}

// Whether the opened folder lies below the root of the volume it is on: its path on that volume, as the system
// resolves it (through any link on the way), is more than "\". False when that path cannot be read.
bool BelowVolumeRoot(HANDLE folder, FolderPathOnVolume pathOnVolume) {
    std::wstring path;
    return pathOnVolume(folder, &path) && path.find_first_not_of(L'\\') != std::wstring::npos;
}

// Whether the folder (a PlainFolderPath) is written as the root of a drive or of a network share. What the opened
// folder reports of itself does not tell: a network drive's root is the share's path on its server there, and a
// SUBST drive's root the folder the drive stands for. "C:\x\" splits into "C:" and "x", "\\server\share\x\" into
// "", "server", "share" and "x".
bool WrittenAsRoot(const std::wstring& plain) {
    std::vector<std::wstring> pieces;
    SplitByAnyOf(plain, pieces, L"\\");
    return pieces.size() < (plain[0] == L'\\' ? 4u : 2u);
}

// Whether the folder may be the temporary folder: TEMP is set and either names this folder or names one whose
// identity cannot be read although it is there. A TEMP that names nothing is no folder at all.
bool MayBeTempFolder(const BY_HANDLE_FILE_INFORMATION& folder) {
    const std::wstring temp = TempFolder();
    if (temp.empty())
        return false;
    BY_HANDLE_FILE_INFORMATION tempInfo = {};
    if (FolderIdentity(temp, &tempInfo))
        return SameIdentity(folder, tempInfo);
    if (::GetFileAttributesW(temp.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// A piece of a folder path that names one folder as written: Windows trims a trailing dot or space (so "Temp." is
// "Temp", and "." and ".." name other folders), and ":" would name a stream.
bool PlainPiece(const std::wstring& piece) {
    return !piece.empty() && piece.back() != L'.' && piece.back() != L' ' &&
           piece.find_first_of(L":*?\"<>|/") == std::wstring::npos;
}

} // namespace

std::wstring PlainFolderPath(const std::wstring& folder) {
    std::wstring rest;
    size_t leadingPieces = 0;
    if (folder.size() >= 3 && std::iswalpha(folder[0]) && folder[1] == L':' && folder[2] == L'\\') {
        rest = folder.substr(3);
    } else if (folder.size() > 2 && folder[0] == L'\\' && folder[1] == L'\\') {
        // "\\server\share" at least; "\\?\" and "\\.\" (device forms) fail as pieces.
        rest = folder.substr(2);
        leadingPieces = 2;
    } else {
        return std::wstring();
    }
    if (!rest.empty() && rest.back() == L'\\')
        rest.pop_back();
    // Every "\" separates two pieces here: a doubled one leaves an empty piece, which is refused.
    std::vector<std::wstring> pieces;
    for (size_t start = 0; !rest.empty();) {
        const size_t next = rest.find(L'\\', start);
        pieces.push_back(rest.substr(start, next - start));
        if (next == std::wstring::npos)
            break;
        start = next + 1;
    }
    if (pieces.size() < leadingPieces)
        return std::wstring();
    for (const std::wstring& piece : pieces) {
        if (!PlainPiece(piece))
            return std::wstring();
    }
    const std::wstring full = WithSeparator(FullLongPath(folder));
    const DWORD attributes = full.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return std::wstring();
    return full;
}

bool IsSameFolder(const std::wstring& first, const std::wstring& second) {
    BY_HANDLE_FILE_INFORMATION one = {};
    BY_HANDLE_FILE_INFORMATION other = {};
    return FolderIdentity(first, &one) && FolderIdentity(second, &other) && SameIdentity(one, other);
}

bool PathOnVolume(HANDLE folder, std::wstring* path) {
    wchar_t onVolume[kPathCapacity] = {};
    const DWORD length = ::GetFinalPathNameByHandleW(folder, onVolume, kPathCapacity, VOLUME_NAME_NONE);
    if (length == 0 || length >= kPathCapacity)
        return false;
    path->assign(onVolume, length);
    return true;
}

bool IsClientInstallFolder(const std::wstring& folder, FolderPathOnVolume pathOnVolume) {
    if (folder.empty() || folder.back() != L'\\')
        return false;
    const std::wstring plain = PlainFolderPath(folder);
    if (plain.empty() || WrittenAsRoot(plain))
        return false;
    // Every other question is asked of the folder opened, whatever the path passes through on the way: a folder
    // whose identity cannot be read is not known to be anyone's installation folder.
    const UniqueKernelHandle opened = OpenFolder(plain);
    BY_HANDLE_FILE_INFORMATION identity = {};
    if (!FolderIdentity(opened.get(), &identity) || !BelowVolumeRoot(opened.get(), pathOnVolume))
        return false;
    // The temporary folder holds the uninstaller's own copies of both programs' files, not an installation.
    if (MayBeTempFolder(identity))
        return false;
    for (const wchar_t* own : {kClientProgramName, kFileListName}) {
        const DWORD attributes = ::GetFileAttributesW((plain + own).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return true;
    }
    return false;
}

HWND FindUninstallerWindow() {
    return ::FindWindowW(kUninstallerWindowClass, kUninstallerTitle);
}

DWORD FindProcessId(const std::wstring& exeName, bool exact) {
    std::deque<DWORD> ids;
    ListProcessIdsByName(exeName, ids, exact);
    return ids.empty() ? static_cast<DWORD>(-1) : ids.front();
}
