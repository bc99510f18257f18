/*
 * Reads zip archives from a file or a memory block through minizip, behind a C-style handle API.
 * It extracts entries to files or to caller buffers. ZipReader tracks minizip's current entry in
 * currentIndex_, caches the last entry it described, and keeps at most one entry open in its
 * ZipEntryDecoder for chunked extraction to memory; the other operations close that entry first.
 * Entry names are stripped of drive prefixes, roots and parent steps, and relative targets must
 * resolve inside the base folder. Files are written under a temporary name in the target's folder
 * and moved into place only once they are fully decoded and carry the entry's times.
 */
#include "foundation/ZipReader.h"

#include "foundation/FileUtil.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

// The tag stored in each handle this code creates; CheckHandle refuses a handle that carries any
// other kind.
constexpr int kReaderKind = 1;
// Size of the buffer that WriteCurrentEntry decodes through; it is allocated on first use and then
// kept.
constexpr unsigned kCopyBufferSize = 16384;
// The longest raw entry name read from the archive, and the length FindEntry cuts a searched name
// to.
constexpr size_t kMaxNameBytes = 260;
constexpr size_t kMaxNameChars = 259; // plus the terminating zero

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Drive prefixes, leading slashes and everything up to a slash-dot-dot-slash go, until nothing changes.
std::wstring CleanEntryName(std::wstring name) {
    static const wchar_t* const kParentParts[] = {L"\\..\\", L"\\../", L"/../", L"/..\\"};
    // Example: "C:/a/../b" loses "C:", then the leading slash, then everything through "/../",
    // which leaves "b"; the next pass changes nothing and returns it. Each pass removes at most
    // one parent step.
    for (;;) {
        const std::wstring before = name;
        if (name.size() >= 2 && name[1] == L':')
            name.erase(0, 2);
        if (!name.empty() && IsSeparator(name[0]))
            name.erase(0, 1);
        for (const wchar_t* part : kParentParts) {
            const size_t at = name.find(part);
            if (at != std::wstring::npos) {
                // at + 4 lies just past the four-character pattern, so the whole prefix up to and
                // including it is erased.
                name.erase(0, at + 4);
                break;
            }
        }
        if (name == before)
            return name;
    }
}

DWORD WindowsAttributes(unsigned long versionMadeBy, unsigned long external) {
    // The host system sits in the high byte of the version-made-by field. The listed values read
    // the DOS attribute byte from the low bits of the external attributes; every other value takes
    // the Unix-mode branch.
    const unsigned long host = versionMadeBy >> 8;
    bool readOnly, hidden, system, folder, archive;
    if (host == 0 || host == 7 || host == 11 || host == 14) {
        readOnly = (external & 0x01) != 0;
        hidden = (external & 0x02) != 0;
        system = (external & 0x04) != 0;
        folder = (external & 0x10) != 0;
        archive = (external & 0x20) != 0;
    } else {
        // Unix-style mode in the high word: S_IFDIR is bit 30, the owner's write permission bit 23.
        folder = (external & 0x40000000ul) != 0;
        // Unix entries count as read-only when the owner cannot write, and they always get the
        // archive attribute.
        readOnly = (external & 0x00800000ul) == 0;
        archive = true;
        hidden = false;
        system = false;
    }
    DWORD attributes = 0;
    if (readOnly)
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (hidden)
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (system)
        attributes |= FILE_ATTRIBUTE_SYSTEM;
    if (folder)
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (archive)
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    return attributes;
}

// DOS date and time are local time; the entry carries UTC.
FILETIME DosTimeToUtc(unsigned long dosDateTime) {
    // When the DOS value does not convert, or the local-to-UTC step fails, the zero FILETIME is
    // returned.
    FILETIME local{};
    FILETIME utc{};
    if (::DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime & 0xFFFF), &local))
        ::LocalFileTimeToFileTime(&local, &utc);
    return utc;
}

FILETIME UnixSecondsToFileTime(std::uint32_t seconds) {
    constexpr ULONGLONG kEpochDistance = 116444736000000000ull; // 1601-01-01 to 1970-01-01 in 100 ns
    // Example: 0 seconds gives exactly kEpochDistance. No 32-bit input can overflow the 64-bit
    // result.
    const ULONGLONG value = static_cast<ULONGLONG>(seconds) * 10000000ull + kEpochDistance;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

std::uint32_t ReadLe32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The "UT" block of the local extra field carries exact UTC times: modification, access, creation, each
// present when its flag bit is set.
void ApplyExtendedTimestamps(const std::vector<unsigned char>& extra, ZipEntryInfo* entry) {
    size_t position = 0;
    // Each block is a two-byte id, a two-byte little-endian length and that many data bytes.
    // Requiring more than four bytes to be left guarantees that a UT block's flags byte is
    // present.
    while (position + 4 < extra.size()) {
        const size_t length = extra[position + 2] | static_cast<size_t>(extra[position + 3]) << 8;
        if (extra[position] == 'U' && extra[position + 1] == 'T') {
            // The block's end is clamped to the extra field, so a length that runs past the field
            // stops the reading at the field's end.
            const size_t end = std::min(extra.size(), position + 4 + length);
            const unsigned flags = extra[position + 4];
            size_t field = position + 5;
            FILETIME* targets[] = {&entry->modificationTime, &entry->accessTime, &entry->creationTime};
            // Bits 0, 1 and 2 select the modification, access and creation times in that order. A
            // set bit whose four bytes do not fit ends the reading and keeps the times already
            // taken.
            for (unsigned bit = 0; bit < 3; ++bit) {
                if ((flags & (1u << bit)) == 0)
                    continue;
                if (field + 4 > end)
                    break;
                *targets[bit] = UnixSecondsToFileTime(ReadLe32(&extra[field]));
                field += 4;
            }
            // Only the first UT block is used.
            return;
        }
        position += 4 + length;
    }
}

bool IsAbsolutePath(const std::wstring& path) {
    return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == L':');
}

std::wstring FullPathOf(const std::wstring& path) {
    // The first call, with no buffer, returns the size needed including the terminator. The second
    // returns the length written without it, so a result of needed or more counts as failure.
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::wstring();
    std::wstring full(needed, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    if (written == 0 || written >= needed)
        return std::wstring();
    full.resize(written);
    return full;
}

// A relative name stays inside base when it has no drive or stream colon, no root, and its full path still
// begins with the base folder's full path.
bool StaysInside(const std::wstring& base, const std::wstring& relative) {
    // Example: base "C:\out\" with "..\x" resolves to "C:\x", which does not begin with the base,
    // so it is refused.
    if (relative.empty() || IsAbsolutePath(relative) || relative.find(L':') != std::wstring::npos)
        return false;
    std::wstring baseFull = FullPathOf(base);
    const std::wstring targetFull = FullPathOf(base + relative);
    if (baseFull.empty() || targetFull.empty())
        return false;
    if (!IsSeparator(baseFull.back()))
        baseFull += L'\\';
    // A target no longer than the base, such as "." resolving to the base itself, is refused. The
    // prefix comparison ignores case.
    if (targetFull.size() <= baseFull.size())
        return false;
    return ::CompareStringOrdinal(baseFull.c_str(), static_cast<int>(baseFull.size()), targetFull.c_str(),
                                  static_cast<int>(baseFull.size()), TRUE) == CSTR_EQUAL;
}

std::wstring WithBackslashes(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

// A file written under a temporary name in the target's folder; deleted unless committed.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        // The handle is closed before the delete, because the file was opened without delete
        // sharing.
        handle_.reset();
        if (!path_.empty())
            ::DeleteFileW(path_.c_str());
    }

    [[nodiscard]] bool Create(const std::wstring& folder) {
        wchar_t name[MAX_PATH] = {};
        // With 0 as the unique number, GetTempFileNameW creates the empty file itself. path_ is
        // set before the open, so the destructor removes the file even when CreateFileW fails.
        if (::GetTempFileNameW(folder.c_str(), L"vz~", 0, name) == 0)
            return false;
        path_ = name;
        // Opened with no sharing, so nothing else can write to it while the entry is decoded.
        handle_.reset(::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        return static_cast<bool>(handle_);
    }
    HANDLE Handle() const { return handle_.get(); }

    // Closes the file and moves it over target.
    [[nodiscard]] bool CommitAs(const std::wstring& target) {
        // After a failed move path_ is kept, so the destructor still deletes the temporary file.
        handle_.reset();
        if (!::MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
            return false;
        path_.clear();
        return true;
    }

private:
    std::wstring path_;
    UniqueKernelHandle handle_;
};

} // namespace

ZipReader::ZipReader(const char* password) {
    // Without a password, password_ stays unset, so Open receives null and an encrypted entry
    // fails with kZipWrongPassword.
    if (password != nullptr)
        password_ = password;
    wchar_t current[MAX_PATH] = {};
    // When the buffer is too small, GetCurrentDirectoryW answers the size it needs, so only a
    // length below the buffer size is taken. Otherwise baseDir_ starts empty and becomes just "/".
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH - 1, current);
    if (length > 0 && length < MAX_PATH - 1)
        baseDir_ = current;
    // baseDir_ always ends in a separator, so relative names can be appended to it directly.
    if (baseDir_.empty() || !IsSeparator(baseDir_.back()))
        baseDir_ += L'/';
}

ZipReader::~ZipReader() {
    Close();
}

ZipResult ZipReader::OpenFile(const wchar_t* path) {
    if (archive_ != nullptr)
        return kZipAlreadyOpen;
    // OpenZipSource fills source_, which OpenArchive hands to minizip through the functions from
    // ZipSourceFunctions.
    if (!OpenZipSource(source_, path))
        return kZipFileError;
    return OpenArchive();
}

ZipResult ZipReader::OpenMemory(const void* data, unsigned size) {
    if (archive_ != nullptr)
        return kZipAlreadyOpen;
    if (data == nullptr || size == 0)
        return kZipBadArgument;
    OpenZipSource(source_, data, size);
    return OpenArchive();
}

ZipResult ZipReader::OpenArchive() {
    zlib_filefunc64_def functions = ZipSourceFunctions();
    archive_ = unzOpen2_64(&source_, &functions);
    if (archive_ == nullptr) {
        // A failed open releases the source here, so the caller does not have to call Close.
        CloseZipSource(source_);
        return kZipFileError;
    }
    // minizip starts positioned on the first entry, and currentIndex_ mirrors that.
    currentIndex_ = 0;
    return kZipOk;
}

ZipResult ZipReader::Close() {
    CloseOpenEntry();
    if (archive_ != nullptr) {
        unzClose(archive_);
        archive_ = nullptr;
    }
    CloseZipSource(source_);
    // The cache describes an entry of this archive, so it is dropped along with the archive.
    cacheIndex_ = -1;
    return kZipOk;
}

int ZipReader::EntryCount() const {
    unz_global_info64 info{};
    if (archive_ == nullptr || unzGetGlobalInfo64(archive_, &info) != UNZ_OK)
        return 0;
    return static_cast<int>(info.number_entry);
}

void ZipReader::CloseOpenEntry() {
    decoder_.Close();
    openEntry_ = -1;
}

ZipResult ZipReader::MoveTo(int index) {
    // minizip only steps forward, so a move back restarts at the first entry: going from entry 5
    // to entry 2 takes one rewind and two steps.
    if (index < currentIndex_) {
        if (unzGoToFirstFile(archive_) != UNZ_OK)
            return kZipReadError;
        currentIndex_ = 0;
    }
    while (currentIndex_ < index) {
        if (unzGoToNextFile(archive_) != UNZ_OK)
            return kZipReadError;
        ++currentIndex_;
    }
    return kZipOk;
}

ZipResult ZipReader::DescribeCurrent(int index, ZipEntryInfo* entry) {
    unz_file_info64 info{};
    // The buffer is one byte longer than kMaxNameBytes and zero-initialised, so a name that
    // minizip cuts at kMaxNameBytes still ends in a zero.
    char rawName[kMaxNameBytes + 1] = {};
    if (unzGetCurrentFileInfo64(archive_, &info, rawName, kMaxNameBytes, nullptr, 0, nullptr, 0) != UNZ_OK)
        return kZipReadError;

    // The local extra field holds the exact times; reading it raw needs no password.
    if (unzOpenCurrentFile2(archive_, nullptr, nullptr, 1) != UNZ_OK)
        return kZipLocalHeaderError;
    std::vector<unsigned char> extra;
    // A first call with no buffer answers the size. A second read that gets a different count is a
    // read error, and the raw entry is closed on both paths.
    const int extraSize = unzGetLocalExtrafield(archive_, nullptr, 0);
    if (extraSize > 0) {
        extra.resize(static_cast<size_t>(extraSize));
        const int read = unzGetLocalExtrafield(archive_, extra.data(), static_cast<unsigned>(extraSize));
        if (read != extraSize) {
            unzCloseCurrentFile(archive_);
            return kZipReadError;
        }
    }
    unzCloseCurrentFile(archive_);

    ZipEntryInfo described{};
    described.index = index;
    // Names are converted from the ANSI code page and stripped of drive prefixes, roots and parent
    // steps before they are stored.
    const std::wstring name = CleanEntryName(AnsiToWide(rawName));
    ::wcsncpy(described.name, name.c_str(), kMaxNameChars);
    described.attributes = WindowsAttributes(info.version, info.external_fa);
    described.modificationTime = DosTimeToUtc(info.dosDate);
    // All three times start as the DOS modification time, and a UT block then replaces the ones it
    // carries.
    described.accessTime = described.modificationTime;
    described.creationTime = described.modificationTime;
    ApplyExtendedTimestamps(extra, &described);
    described.compressedSize = static_cast<long>(info.compressed_size);
    described.uncompressedSize = static_cast<long>(info.uncompressed_size);

    // Every description becomes the cache, so asking again for the same index needs no move and no
    // read.
    cache_ = described;
    cacheIndex_ = index;
    *entry = described;
    return kZipOk;
}

ZipResult ZipReader::GetEntry(int index, ZipEntryInfo* entry) {
    if (entry == nullptr)
        return kZipBadArgument;
    // These fields are cleared first, so a refused index leaves an empty entry rather than stale
    // data.
    entry->index = 0;
    entry->name[0] = L'\0';
    entry->uncompressedSize = 0;
    const int count = EntryCount();
    // -1 asks for the count only; it is the one negative index allowed.
    if (index < -1 || index >= count)
        return kZipBadArgument;
    // Any chunked extraction to memory that is in progress is abandoned here.
    CloseOpenEntry();
    // index >= 0 keeps -1 from matching the cacheIndex_ of -1 that Close leaves. A cache hit does
    // not move minizip's current entry.
    if (index >= 0 && index == cacheIndex_) {
        *entry = cache_;
        return kZipOk;
    }
    if (index == -1) {
        *entry = ZipEntryInfo{};
        // The count travels in the index field, which is where ExtractZipToDirectory reads it.
        entry->index = count;
        return kZipOk;
    }
    const ZipResult moved = MoveTo(index);
    if (moved != kZipOk)
        return moved;
    return DescribeCurrent(index, entry);
}

ZipResult ZipReader::FindEntry(const wchar_t* name, bool ignoreCase, int* index, ZipEntryInfo* entry) {
    if (name == nullptr)
        return kZipBadArgument;
    std::string narrow = WideToAnsi(name);
    if (narrow.size() > kMaxNameBytes)
        narrow.resize(kMaxNameBytes);
    // Backslashes become slashes and leading or repeated slashes are dropped, so "\dir\\a.txt" is
    // searched as "dir/a.txt". The name has already been cut to kMaxNameBytes.
    std::string wanted;
    for (char c : narrow) {
        if (c == '\\')
            c = '/';
        if (c == '/' && (wanted.empty() || wanted.back() == '/'))
            continue;
        wanted += c;
    }

    CloseOpenEntry();
    // minizip's case flag: 2 compares without case, 1 with it. A name that is empty after cleaning
    // is never searched.
    const bool found = !wanted.empty() && unzLocateFile(archive_, wanted.c_str(), ignoreCase ? 2 : 1) == UNZ_OK;
    unz_file_pos position{};
    if (!found || unzGetFilePos(archive_, &position) != UNZ_OK) {
        // minizip leaves the current entry where it was when the name is missing.
        if (index != nullptr)
            *index = -1;
        if (entry != nullptr) {
            *entry = ZipEntryInfo{};
            entry->index = -1;
        }
        return kZipNotFound;
    }
    // The entry number from the file position realigns currentIndex_ with where minizip now
    // stands, so later MoveTo calls count from the right place.
    currentIndex_ = static_cast<int>(position.num_of_file);
    if (index != nullptr)
        *index = currentIndex_;
    if (entry == nullptr)
        return kZipOk;
    if (currentIndex_ == cacheIndex_) {
        *entry = cache_;
        return kZipOk;
    }
    return DescribeCurrent(currentIndex_, entry);
}

ZipResult ZipReader::ResolveTarget(const std::wstring& path, std::wstring* fullPath) const {
    // Absolute targets are taken as given and skip the inside-base check.
    if (IsAbsolutePath(path)) {
        *fullPath = WithBackslashes(path);
        return kZipOk;
    }
    // A relative name must resolve inside baseDir_. The joined path then gets backslashes, so
    // WriteCurrentEntry can find the folder at the last backslash.
    if (!StaysInside(baseDir_, path))
        return kZipBadArgument;
    *fullPath = WithBackslashes(baseDir_ + path);
    return kZipOk;
}

ZipResult ZipReader::WriteCurrentEntry(const ZipEntryInfo& entry, const std::wstring& fullPath) {
    const size_t cut = fullPath.find_last_of(L'\\');
    // folder is everything before the last backslash. The temporary file goes there, so the final
    // move stays on one volume and a failed extraction leaves the target untouched.
    const std::wstring folder = fullPath.substr(0, cut);
    if (!CreateDirectoryTree(folder))
        return kZipFileError;
    TemporaryFile output;
    if (!output.Create(folder))
        return kZipFileError;

    // An empty entry is never opened, so it needs no password and reads no data.
    if (entry.uncompressedSize > 0) {
        const ZipResult opened = decoder_.Open(archive_, password_ ? password_->c_str() : nullptr);
        if (opened != kZipOk)
            return opened;
        if (!copyBuffer_)
            copyBuffer_.reset(new unsigned char[kCopyBufferSize]);
        // AtEnd turns true only after Read has produced the last byte and found the CRC matching,
        // so the loop ends exactly when the whole entry is verified.
        while (!decoder_.AtEnd()) {
            unsigned produced = 0;
            const ZipResult read = decoder_.Read(copyBuffer_.get(), kCopyBufferSize, &produced);
            if (read != kZipOk) {
                decoder_.Close();
                return read;
            }
            DWORD written = 0;
            if (!::WriteFile(output.Handle(), copyBuffer_.get(), produced, &written, nullptr) || written != produced) {
                decoder_.Close();
                return kZipWriteError;
            }
        }
        decoder_.Close();
    }

    // The times are set through the still-open handle before the move; CommitAs then closes it.
    if (!::SetFileTime(output.Handle(), &entry.creationTime, &entry.accessTime, &entry.modificationTime))
        return kZipWriteError;
    if (!output.CommitAs(fullPath))
        return kZipFileError;
    // Attributes go on the final name after the move, and a failure there is not reported; zero
    // means there are none to set.
    if (entry.attributes != 0)
        ::SetFileAttributesW(fullPath.c_str(), entry.attributes);
    return kZipOk;
}

ZipResult ZipReader::ExtractToFile(int index, const wchar_t* path) {
    CloseOpenEntry();
    // Closing first means ExtractToFile also ends any chunked extraction to memory, even when its
    // arguments are refused.
    if (path == nullptr || index < 0 || index >= EntryCount())
        return kZipBadArgument;
    ZipEntryInfo entry{};
    ZipResult result = MoveTo(index);
    if (result == kZipOk) {
        if (index == cacheIndex_)
            entry = cache_;
        else
            result = DescribeCurrent(index, &entry);
    }
    if (result != kZipOk)
        return result;

    const std::wstring target(path);
    std::wstring fullPath;
    result = ResolveTarget(target, &fullPath);
    if (result != kZipOk)
        return result;
    // A trailing separator on the requested path makes a folder, whatever the entry holds.
    // Trailing backslashes are trimmed before the folder tree is created.
    const bool folderEntry =
        (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (!target.empty() && IsSeparator(target.back()));
    if (folderEntry) {
        while (!fullPath.empty() && fullPath.back() == L'\\')
            fullPath.pop_back();
        return CreateDirectoryTree(fullPath) ? kZipOk : kZipFileError;
    }
    return WriteCurrentEntry(entry, fullPath);
}

ZipResult ZipReader::ExtractToMemory(int index, void* buffer, unsigned size) {
    if (buffer == nullptr && size > 0)
        return kZipBadArgument;
    // The first call for an index opens the entry and remembers it in openEntry_. Later calls with
    // the same index keep reading from the decoder, and a call with a different index abandons it.
    if (index != openEntry_) {
        CloseOpenEntry();
        if (index < 0 || index >= EntryCount())
            return kZipBadArgument;
        ZipResult result = MoveTo(index);
        if (result == kZipOk)
            result = decoder_.Open(archive_, password_ ? password_->c_str() : nullptr);
        if (result != kZipOk)
            return result;
        openEntry_ = index;
    }
    unsigned produced = 0;
    const ZipResult read = decoder_.Read(buffer, size, &produced);
    // Example: a 40000-byte entry read into a 16384-byte buffer answers kZipMoreData twice and
    // kZipOk on the third call, which also closes the entry.
    if (read == kZipOk && produced > 0 && !decoder_.AtEnd())
        return kZipMoreData; // a next call with this index continues here
    // Any ending other than a complete entry closes it too. A successful read that stopped short
    // of the end is reported as kZipDataError.
    const bool complete = read == kZipOk && decoder_.AtEnd();
    CloseOpenEntry();
    if (complete)
        return kZipOk;
    return read != kZipOk ? read : kZipDataError;
}

ZipResult ZipReader::SetBaseDir(const wchar_t* folder) {
    if (folder == nullptr)
        return kZipBadArgument;
    // At most kMaxNameChars characters are kept.
    baseDir_.assign(folder, ::wcsnlen(folder, kMaxNameChars));
    if (baseDir_.empty() || !IsSeparator(baseDir_.back()))
        baseDir_ += L'/';
    return kZipOk;
}

namespace {

ZipResult CheckHandle(ZipArchiveHandle* handle) {
    if (handle == nullptr)
        return kZipBadArgument;
    // A handle of another kind, or one with no reader, answers kZipNotReader, which differs from
    // the answer for a null handle.
    if (handle->kind != kReaderKind || handle->reader == nullptr)
        return kZipNotReader;
    return kZipOk;
}

ZipArchiveHandle* WrapReader(std::unique_ptr<ZipReader> reader, ZipResult opened) {
    // On failure the unique_ptr destroys the reader, and its destructor closes whatever was
    // opened.
    if (opened != kZipOk)
        return nullptr;
    // From here the handle owns the raw reader pointer, until CloseZipArchive deletes both.
    return new ZipArchiveHandle{kReaderKind, reader.release()};
}

} // namespace

ZipArchiveHandle* OpenZipArchiveFile(const wchar_t* path, const char* password) {
    auto reader = std::make_unique<ZipReader>(password);
    const ZipResult opened = reader->OpenFile(path);
    return WrapReader(std::move(reader), opened);
}

ZipArchiveHandle* OpenZipArchiveMemory(const void* data, unsigned size, const char* password) {
    auto reader = std::make_unique<ZipReader>(password);
    const ZipResult opened = reader->OpenMemory(data, size);
    return WrapReader(std::move(reader), opened);
}

ZipResult GetZipArchiveEntry(ZipArchiveHandle* handle, int index, ZipEntryInfo* entry) {
    const ZipResult checked = CheckHandle(handle);
    return checked != kZipOk ? checked : handle->reader->GetEntry(index, entry);
}

ZipResult FindZipArchiveEntry(ZipArchiveHandle* handle, const wchar_t* name, bool ignoreCase, int* index,
                              ZipEntryInfo* entry) {
    const ZipResult checked = CheckHandle(handle);
    return checked != kZipOk ? checked : handle->reader->FindEntry(name, ignoreCase, index, entry);
}

ZipResult ExtractZipArchiveEntryToFile(ZipArchiveHandle* handle, int index, const wchar_t* path) {
    const ZipResult checked = CheckHandle(handle);
    return checked != kZipOk ? checked : handle->reader->ExtractToFile(index, path);
}

ZipResult ExtractZipArchiveEntryToMemory(ZipArchiveHandle* handle, int index, void* buffer, unsigned size) {
    const ZipResult checked = CheckHandle(handle);
    return checked != kZipOk ? checked : handle->reader->ExtractToMemory(index, buffer, size);
}

ZipResult SetZipArchiveBaseDir(ZipArchiveHandle* handle, const wchar_t* folder) {
    const ZipResult checked = CheckHandle(handle);
    return checked != kZipOk ? checked : handle->reader->SetBaseDir(folder);
}

ZipResult CloseZipArchive(ZipArchiveHandle* handle) {
    const ZipResult checked = CheckHandle(handle);
    if (checked != kZipOk)
        return checked;
    // The reader is closed explicitly so that its result can be returned after both objects are
    // freed.
    const ZipResult closed = handle->reader->Close();
    delete handle->reader;
    delete handle;
    return closed;
}

bool IsZipArchiveReader(ZipArchiveHandle* handle) {
    // Only the kind is checked here, unlike CheckHandle, which also requires a reader.
    return handle != nullptr && handle->kind == kReaderKind;
}

namespace {

// Closes the handle when the unpacking leaves early.
struct ZipArchiveCloser {
    ZipArchiveHandle* handle;
    // Runs on every return after the handle is opened, the successful one included.
    ~ZipArchiveCloser() { CloseZipArchive(handle); }
};

} // namespace

bool ExtractZipToDirectory(const void* data, unsigned size, const std::wstring& folder, const char* password) {
    if (data == nullptr || size == 0)
        return false;
    // A folder that cannot be made shows as the first entry that cannot be written.
    (void)CreateDirectoryTree(folder);
    ZipArchiveHandle* handle = OpenZipArchiveMemory(data, size, password);
    if (handle == nullptr)
        return false;
    ZipArchiveCloser closer{handle};

    ZipEntryInfo entry{};
    if (SetZipArchiveBaseDir(handle, folder.c_str()) != kZipOk || GetZipArchiveEntry(handle, -1, &entry) != kZipOk)
        return false;
    // GetZipArchiveEntry with -1 placed the entry count in index.
    const int count = entry.index;

    // A single name that would land outside folder refuses the whole archive before anything is written.
    std::vector<std::wstring> names;
    names.reserve(static_cast<size_t>(count));
    // base gets the same trailing separator that SetBaseDir adds, so the check runs against the
    // folder in which ExtractToFile will later resolve the names.
    std::wstring base = folder;
    if (base.empty() || !IsSeparator(base.back()))
        base += L'/';
    for (int index = 0; index < count; ++index) {
        // StaysInside refuses absolute names and names containing a colon, so none of them reaches
        // extraction.
        if (GetZipArchiveEntry(handle, index, &entry) != kZipOk || !StaysInside(base, entry.name))
            return false;
        names.emplace_back(entry.name);
    }
    for (int index = 0; index < count; ++index) {
        // Extraction stops at the first entry that fails, and the entries already written stay in
        // place.
        if (ExtractZipArchiveEntryToFile(handle, index, names[static_cast<size_t>(index)].c_str()) != kZipOk)
            return false;
    }
    return true;
}
