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

// Which folder the path opens: its volume's serial number and its index on the volume.
bool FolderIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION* info) {
    // A folder opens only with backup semantics; no access beyond its attributes is needed.
    UniqueKernelHandle folder(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return folder && ::GetFileInformationByHandle(folder.get(), info) &&
           (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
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
    if (FolderIdentity(first, &one) && FolderIdentity(second, &other))
        return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
               one.nFileIndexLow == other.nFileIndexLow;
    const std::wstring longFirst = WithSeparator(FullLongPath(first));
    const std::wstring longSecond = WithSeparator(FullLongPath(second));
    return !longFirst.empty() &&
           ::CompareStringOrdinal(longFirst.c_str(), -1, longSecond.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool IsInsideFolder(const std::wstring& path, const std::wstring& folder) {
    for (std::wstring current = FolderOfPath(path); !current.empty();
         current = FolderOfPath(current.substr(0, current.size() - 1))) {
        if (IsSameFolder(current, folder))
            return true;
    }
    return false;
}

bool IsClientInstallFolder(const std::wstring& folder) {
    if (folder.empty() || folder.back() != L'\\')
        return false;
    const std::wstring plain = PlainFolderPath(folder);
    if (plain.empty())
        return false;
    // The root of the drive or share the folder is written on, and the root of the volume it lies on (a volume
    // mounted in a folder): none is anyone's installation folder. "C:\x\" splits into "C:" and "x";
    // "\\server\share\x\" into "", "server", "share" and "x".
    std::vector<std::wstring> pieces;
    SplitByAnyOf(plain, pieces, L"\\");
    const bool network = plain[0] == L'\\';
    if (pieces.size() < (network ? 4u : 2u))
        return false;
    const std::wstring root = network ? L"\\\\" + pieces[1] + L"\\" + pieces[2] + L"\\" : plain.substr(0, 3);
    if (IsSameFolder(plain, root))
        return false;
    wchar_t volume[kPathCapacity] = {};
    if (::GetVolumePathNameW(plain.c_str(), volume, kPathCapacity) && IsSameFolder(plain, volume))
        return false;
    // The temporary folder holds the uninstaller's own copies of both programs' files, not an installation.
    const std::wstring temp = TempFolder();
    if (!temp.empty() && IsSameFolder(plain, temp))
        return false;
    for (const wchar_t* own : {kClientProgramName, kUninstallerExeName, kFileListName}) {
        const DWORD attributes = ::GetFileAttributesW((plain + own).c_str());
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
