#include "foundation/FileUtil.h"

#include "foundation/UniqueHandle.h"

#include <shellapi.h>

#include <stdexcept>
#include <vector>

namespace {

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

bool CreateDirectoryTree(const std::wstring& path) {
    if (path.empty())
        return false;
    if (IsFolder(path))
        return true;
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return false;
    const std::wstring parent = path.substr(0, cut);
    // A parent of "" or "C:" is the root: nothing to create there.
    if (!parent.empty() && !(parent.size() == 2 && parent[1] == L':') && !IsFolder(parent) &&
        !CreateDirectoryTree(parent))
        return false;
    if (::CreateDirectoryW(path.c_str(), nullptr))
        return true;
    return ::GetLastError() == ERROR_ALREADY_EXISTS && IsFolder(path);
}

bool FileExists(const wchar_t* path) {
    if (path == nullptr || *path == L'\0')
        return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    return ::GetFileAttributesExW(path, GetFileExInfoStandard, &data) != FALSE;
}

std::string ReadFileToString(const std::wstring& path) {
    UniqueKernelHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        ::OutputDebugStringW(L"文件打开失败\n");
        return std::string();
    }
    try {
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFF0)
            throw std::runtime_error("file size");
        std::vector<char> buffer(static_cast<size_t>(size.QuadPart) + 4, '\0');
        DWORD total = 0;
        while (total < static_cast<DWORD>(size.QuadPart)) {
            DWORD read = 0;
            if (!::ReadFile(file.get(), buffer.data() + total, static_cast<DWORD>(size.QuadPart) - total, &read,
                            nullptr))
                throw std::runtime_error("read");
            if (read == 0)
                break;
            total += read;
        }
        return std::string(buffer.data());
    } catch (...) {
        ::OutputDebugStringW(L"文件读写异常\n");
        return std::string();
    }
}

int DeletePath(const std::wstring& path) {
    // The shell takes a list of names ending with an empty one.
    std::wstring list = path;
    list.push_back(L'\0');
    list.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
    return ::SHFileOperationW(&operation);
}

std::wstring GetModuleDirectory(HINSTANCE module) {
    wchar_t path[512] = {};
    const DWORD length = ::GetModuleFileNameW(module, path, 512);
    if (length == 0 || length >= 512)
        return std::wstring();
    std::wstring directory(path, length);
    const size_t cut = directory.find_last_of(L"\\/");
    directory.resize(cut == std::wstring::npos ? 0 : cut + 1);
    return directory;
}
