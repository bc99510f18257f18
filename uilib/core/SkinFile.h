#pragma once
// Reading skin files whole: from the skin folder, or from the skin archive the window manager keeps open.

#include <windows.h>

#include <vector>

namespace SkinUI {

enum class SkinFileStatus {
    Ok,
    OpenFailed,
    Empty,
    TooLarge,
    ReadFailed,
    // A skin archive is set but could not be opened.
    NoArchive,
    EntryMissing,
    UnzipFailed,
};

// Reads the skin file fileName: skin path + fileName as a plain file while no skin archive is set, else the entry
// of that name (any letter case) of the skin archive. Files and entries above maxSize bytes are refused.
[[nodiscard]] SkinFileStatus ReadSkinFile(const wchar_t* fileName, DWORD maxSize, std::vector<BYTE>& bytes);

// The bytes of an image named in a layout: the skin file of that name when skinFirst is set, else (or when that
// cannot be read) the name as a plain file path. False when neither gives bytes.
[[nodiscard]] bool ReadSkinImageBytes(const wchar_t* name, bool skinFirst, std::vector<BYTE>& bytes);

// Reads a plain file whole (shared read, existing files only).
[[nodiscard]] SkinFileStatus ReadWholeFile(const wchar_t* path, DWORD maxSize, std::vector<BYTE>& bytes);

} // namespace SkinUI
