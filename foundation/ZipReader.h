#pragma once
// Reads zip archives from a file or from memory, with or without a (traditional PKWARE) password: the skin
// archive of the UI library and the driver resource are read through this handle-based interface.

#include "foundation/ZipEntryDecoder.h"
#include "foundation/ZipResult.h"
#include "foundation/ZipSource.h"

#include <windows.h>

#include <unzip.h>

#include <memory>
#include <optional>
#include <string>

// The description of one entry.
struct ZipEntryInfo {
    int index;           // the entry's position; for the index -1 request the number of entries
    wchar_t name[260];   // the cleaned entry name, zero-terminated
    DWORD attributes;    // Windows file attributes
    FILETIME accessTime; // all three in UTC
    FILETIME creationTime;
    FILETIME modificationTime;
    long compressedSize;
    long uncompressedSize;
};

// The reader behind a handle: one open archive, at most one entry open for reading in pieces, and a cache of
// the last entry described.
class ZipReader {
public:
    explicit ZipReader(const char* password);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    [[nodiscard]] ZipResult OpenFile(const wchar_t* path);
    [[nodiscard]] ZipResult OpenMemory(const void* data, unsigned size);
    [[nodiscard]] ZipResult GetEntry(int index, ZipEntryInfo* entry);
    [[nodiscard]] ZipResult FindEntry(const wchar_t* name, bool ignoreCase, int* index, ZipEntryInfo* entry);
    [[nodiscard]] ZipResult ExtractToFile(int index, const wchar_t* path);
    [[nodiscard]] ZipResult ExtractToMemory(int index, void* buffer, unsigned size);
    [[nodiscard]] ZipResult SetBaseDir(const wchar_t* folder);
    ZipResult Close();

private:
    ZipResult OpenArchive();
    int EntryCount() const;
    ZipResult MoveTo(int index);
    ZipResult DescribeCurrent(int index, ZipEntryInfo* entry);
    void CloseOpenEntry();
    ZipResult ResolveTarget(const std::wstring& path, std::wstring* fullPath) const;
    ZipResult WriteCurrentEntry(const ZipEntryInfo& entry, const std::wstring& fullPath);

    unzFile archive_ = nullptr;
    int openEntry_ = -1; // entry open in decoder_ for reading in pieces
    ZipEntryDecoder decoder_;
    int currentIndex_ = 0; // entry the unzip library stands on
    ZipEntryInfo cache_{};
    int cacheIndex_ = -1;
    std::optional<std::string> password_;
    std::unique_ptr<unsigned char[]> copyBuffer_; // 16384 bytes, made at the first file extraction
    std::wstring baseDir_;                        // always ends in "\\" or "/"
    ZipSource source_;
};

// Kind 1 is a reader; every operation refuses any other kind.
struct ZipArchiveHandle {
    int kind;
    ZipReader* reader;
};

// Opens the archive file; null when it cannot be opened as a zip archive.
ZipArchiveHandle* OpenZipArchiveFile(const wchar_t* path, const char* password);
// Opens an archive held in memory; the block stays the caller's and must outlive the handle.
ZipArchiveHandle* OpenZipArchiveMemory(const void* data, unsigned size, const char* password);
// Describes entry index; index -1 puts the number of entries into entry->index.
[[nodiscard]] ZipResult GetZipArchiveEntry(ZipArchiveHandle* handle, int index, ZipEntryInfo* entry);
// Finds an entry by name ("\\" reads as "/", repeated slashes collapse); index and entry may be null.
[[nodiscard]] ZipResult FindZipArchiveEntry(ZipArchiveHandle* handle, const wchar_t* name, bool ignoreCase, int* index,
                                            ZipEntryInfo* entry);
// Writes entry index to path (relative paths lie under the base folder), or creates the folder of a folder
// entry. The file appears complete or not at all; a relative path that leaves the base folder is refused.
[[nodiscard]] ZipResult ExtractZipArchiveEntryToFile(ZipArchiveHandle* handle, int index, const wchar_t* path);
// Inflates entry index into buffer: 0 when the entry is complete, kZipMoreData when the buffer is full and a
// next call with the same index continues.
[[nodiscard]] ZipResult ExtractZipArchiveEntryToMemory(ZipArchiveHandle* handle, int index, void* buffer,
                                                       unsigned size);
// The base folder for relative paths (at most 259 characters are taken).
[[nodiscard]] ZipResult SetZipArchiveBaseDir(ZipArchiveHandle* handle, const wchar_t* folder);
// Closes the archive and frees the reader and the handle.
ZipResult CloseZipArchive(ZipArchiveHandle* handle);
// True for a non-null handle of kind 1.
bool IsZipArchiveReader(ZipArchiveHandle* handle);

// Unpacks a whole in-memory archive into folder (created with its parents). Refuses the whole archive,
// writing nothing, when an entry's name would land outside folder; stops at the first entry that fails.
[[nodiscard]] bool ExtractZipToDirectory(const void* data, unsigned size, const std::wstring& folder,
                                         const char* password);
