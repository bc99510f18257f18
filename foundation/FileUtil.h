#pragma once
// Files and folders: folder trees, existence, whole-file reads, recursive deletion and the module's folder.

#include <windows.h>

#include <string>

// Creates the folder and every missing parent; an existing folder counts as success. A bare name without any
// "\\" or "/" that does not exist gives false.
[[nodiscard]] bool CreateDirectoryTree(const std::wstring& path);

// True for an existing file or folder; false for a null or empty path.
bool FileExists(const wchar_t* path);

// The file's bytes up to the first zero byte; "" when the file cannot be opened or read.
std::string ReadFileToString(const std::wstring& path);

// Deletes a file or a whole folder tree (no recycle bin, no user interface); 0 on success, else the shell's
// result.
int DeletePath(const std::wstring& path);

// Drive and folder of the module's file (null: the executable), ending with a backslash.
std::wstring GetModuleDirectory(HINSTANCE module);
