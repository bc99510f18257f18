/*
 * Reads a whole skin file into a byte vector and reports as a SkinFileStatus why it could not.
 * ReadSkinFile picks the source: the skin archive kept by CWindowManagerUI when an archive name is
 * set, else the skin path joined with the file name. Both readers check the size against maxSize
 * before allocating, size the buffer exactly, and leave bytes empty on every failure.
 */
#include "uilib/core/SkinFile.h"

#include "foundation/UniqueHandle.h"
#include "foundation/ZipReader.h"
#include "uilib/core/WindowManager.h"

namespace SkinUI {

namespace {

// Sizes the buffer without letting an allocation failure escape as an exception.
bool SizeBuffer(std::vector<BYTE>& bytes, size_t size) {
    try {
        bytes.resize(size);
        return true;
    } catch (...) {
        return false;
    }
}

SkinFileStatus ReadArchiveEntry(const wchar_t* fileName, DWORD maxSize, std::vector<BYTE>& bytes) {
    ZipArchiveHandle* archive = CWindowManagerUI::GetSkinArchiveHandle();
    if (archive == nullptr)
        return SkinFileStatus::NoArchive;
    int index = -1;
    ZipEntryInfo entry = {};
    // true asks for a match in any letter case; index and entry then describe the entry found.
    if (FindZipArchiveEntry(archive, fileName, true, &index, &entry) != kZipOk)
        return SkinFileStatus::EntryMissing;
    if (entry.uncompressedSize <= 0)
        return SkinFileStatus::Empty;
    if (static_cast<unsigned long>(entry.uncompressedSize) > maxSize)
        return SkinFileStatus::TooLarge;
    if (!SizeBuffer(bytes, static_cast<size_t>(entry.uncompressedSize)))
        return SkinFileStatus::ReadFailed;
    const ZipResult result =
        ExtractZipArchiveEntryToMemory(archive, index, bytes.data(), static_cast<unsigned>(bytes.size()));
    // The buffer holds exactly the uncompressed size, so kZipMoreData is taken as success
    // alongside kZipOk.
    if (result != kZipOk && result != kZipMoreData) {
        bytes.clear();
        return SkinFileStatus::UnzipFailed;
    }
    return SkinFileStatus::Ok;
}

} // namespace

SkinFileStatus ReadWholeFile(const wchar_t* path, DWORD maxSize, std::vector<BYTE>& bytes) {
    bytes.clear();
    if (path == nullptr)
        return SkinFileStatus::OpenFailed;
    UniqueKernelHandle file(
        ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return SkinFileStatus::OpenFailed;
    LARGE_INTEGER size = {};
    if (!::GetFileSizeEx(file.get(), &size))
        return SkinFileStatus::ReadFailed;
    if (size.QuadPart == 0)
        return SkinFileStatus::Empty;
    // This check also keeps the size within a DWORD, so the single ReadFile call below can ask for
    // all of it at once.
    if (size.QuadPart > static_cast<LONGLONG>(maxSize))
        return SkinFileStatus::TooLarge;
    if (!SizeBuffer(bytes, static_cast<size_t>(size.QuadPart)))
        return SkinFileStatus::ReadFailed;
    DWORD read = 0;
    // A short read is a failure: a 1000-byte file of which only 600 bytes arrive returns
    // ReadFailed with bytes emptied.
    if (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read < bytes.size()) {
        bytes.clear();
        return SkinFileStatus::ReadFailed;
    }
    return SkinFileStatus::Ok;
}

SkinFileStatus ReadSkinFile(const wchar_t* fileName, DWORD maxSize, std::vector<BYTE>& bytes) {
    bytes.clear();
    if (fileName == nullptr)
        return SkinFileStatus::OpenFailed;
    // Once an archive name is set the folder is never consulted, even when the archive failed to
    // open and the result is NoArchive.
    if (!CWindowManagerUI::GetSkinArchiveName().IsEmpty())
        return ReadArchiveEntry(fileName, maxSize, bytes);
    const CWideString path = CWindowManagerUI::GetSkinPath() + fileName;
    return ReadWholeFile(path.GetData(), maxSize, bytes);
}

bool ReadSkinImageBytes(const wchar_t* name, bool skinFirst, std::vector<BYTE>& bytes) {
    if (skinFirst && ReadSkinFile(name, MAXDWORD, bytes) == SkinFileStatus::Ok)
        return true;
    return ReadWholeFile(name, MAXDWORD, bytes) == SkinFileStatus::Ok;
}

} // namespace SkinUI
