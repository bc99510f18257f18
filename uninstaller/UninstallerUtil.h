#pragma once
// The uninstaller's small helpers: splitting text and paths, the temporary folder, the installation folder named
// by the client's uninstall entry, and finding a process by name.

#include <windows.h>

#include <string>
#include <vector>

// The client's entry in the machine's list of installed programs (written by the client, 32-bit view).
constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velkaro";
// The client's per-user settings key.
constexpr wchar_t kClientSettingsKey[] = L"Software\\Velkaro";
// The window's class and title: the single-instance check finds a running uninstaller by them.
constexpr wchar_t kUninstallerWindowClass[] = L"CMainWnd";
constexpr wchar_t kUninstallerTitle[] = L"卸载向导";
// The list of installed files, beside the uninstaller and copied with it into the temporary folder.
constexpr wchar_t kFileListName[] = L"Tamsel.dat";
constexpr wchar_t kUninstallerExeName[] = L"Tamsel.exe";
// The client's program: every process of that name is a client, and the installation folder holds it.
constexpr wchar_t kClientProgramName[] = L"Velkaro.exe";

// Appends to parts the pieces of text between runs of delimiter characters (parts is not cleared): a leading
// delimiter gives one empty first piece, trailing delimiters no empty last piece, the empty text one empty piece.
void SplitByAnyOf(const std::wstring& text, std::vector<std::wstring>& parts, const std::wstring& delimiters);

// The runtime's secure path splitter; the buffers hold 32, 512, 512 and 512 characters.
void SplitPath(const wchar_t* path, wchar_t* drive, wchar_t* dir, wchar_t* name, wchar_t* ext);

// File name with extension of a path.
std::wstring FileNameFromPath(const std::wstring& path);

// The path without its last "\"-separated piece, the "\" before that piece kept; "" when the path has no "\" or
// ends with one.
std::wstring FolderOfPath(const std::wstring& path);

// The value of the environment variable TEMP; "" when it is missing, empty or longer than 1021 characters.
std::wstring TempFolder();

// A text value of the uninstall entry; false when the entry or the value is missing.
bool ReadUninstallValue(const wchar_t* valueName, std::wstring* out);

// The installation folder with a trailing "\", from "UninstallString" of the uninstall entry, as the full long path
// of an existing folder (PlainFolderPath); "" when the value is missing or names no such folder.
std::wstring ReadInstallFolder();

// The folder (with or without its trailing "\") as the full long path of the existing folder it names, ending in
// "\"; "" unless it is written plainly as a folder on a drive ("C:\...") or a network share ("\\server\share\..."):
// no "." or ".." piece and none that Windows would trim (ending in a dot or a space), no empty piece, no "/", no
// stream or wildcard characters, no device or "\\?\" form. So one folder has one spelling, and text that only looks
// like a folder inside another (C:\Temp\.\) is not taken for one.
std::wstring PlainFolderPath(const std::wstring& folder);

// Whether the two paths name the same existing folder: the same volume and file index. Spelling (short or long
// names, letter case, a trailing "\", a link) does not matter; false when either folder's identity cannot be read.
bool IsSameFolder(const std::wstring& first, const std::wstring& second);

// The opened folder's path on its volume, without the volume's name ("\" for a local volume's root), as the system
// resolves it; false when it cannot be read.
bool PathOnVolume(HANDLE folder, std::wstring* path);
using FolderPathOnVolume = bool (*)(HANDLE folder, std::wstring* path);

// Whether folder (ending in "\") is the client's installation folder: written plainly (PlainFolderPath), its
// identity readable, not the root of a drive, volume or network share (neither written as one, nor one as the folder
// opened reports its path on its volume through pathOnVolume, so a link to a volume's root is a root too), not the
// temporary folder, and holding the client's program or the uninstaller's file list (an uninstall that could not
// finish leaves the list to run again; the uninstaller's program alone, as a downloads folder may hold it, does not
// count). Names are deleted only inside such a folder, so that an entry pointing elsewhere (C:\Tamsel.exe,
// TEMP\.\Tamsel.exe) cannot make the uninstall delete the names there.
bool IsClientInstallFolder(const std::wstring& folder, FolderPathOnVolume pathOnVolume = &PathOnVolume);

// The window of a running uninstaller (any session's copy that this desktop shows); null when there is none.
HWND FindUninstallerWindow();

// The id of the first running process with that executable name (case-sensitive when exact), or (DWORD)-1.
DWORD FindProcessId(const std::wstring& exeName, bool exact);
