#include "standins/common/StandinFiles.h"

#include <cstdio>

namespace {

// Long enough for any other holder to finish one small read or write, short enough that a test fails rather
// than hangs when something goes badly wrong.
constexpr DWORD kLockWaitMs = 10000;

bool WriteAll(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    // An empty text writes nothing and succeeds; a short write counts as a failure.
    return bytes.empty() || (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                             written == bytes.size());
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

StandinFileLock::StandinFileLock() noexcept : mutex_(::CreateMutexW(nullptr, FALSE, L"Local\\VelkaroStandinFiles")) {
    if (!mutex_)
        return;
    const DWORD wait = ::WaitForSingleObject(mutex_.get(), kLockWaitMs);
    // When the mutex cannot be created or the wait times out, held_ stays false and the destructor
    // releases nothing.
    held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

StandinFileLock::~StandinFileLock() {
    if (held_)
        ::ReleaseMutex(mutex_.get());
}

std::string EscapeField(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // For example, "a\tb%" becomes "a%09b%25"; bytes from 0x80 up, such as UTF-8, pass through
        // unchanged.
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string UnescapeField(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The bounds test makes sure both digits exist, so a trailing "%4" is copied as it is.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool AppendToFile(const std::wstring& path, const std::string& bytes) {
    UniqueKernelHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && WriteAll(file.get(), bytes);
}

bool ReplaceFileContent(const std::wstring& path, const std::string& bytes) {
    const std::wstring partial = path + L".partial";
    {
        UniqueKernelHandle file(
            ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file || !WriteAll(file.get(), bytes))
            return false;
    }
    return ::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}
