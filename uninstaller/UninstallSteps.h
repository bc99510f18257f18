#pragma once
// The three steps of the uninstall worker: the installed files named in the file list, the desktop shortcut named
// in the uninstall entry, and the uninstall entry with the client's per-user key.

#include <string>
#include <vector>

// The names of the file list (UTF-8 JSON: an array of objects with a "name"), in order, up to the first entry
// whose name is missing, null or empty, or that is not an object; numbers and booleans count as their text.
// Nothing when the text is not JSON or its root is not an array.
std::vector<std::wstring> ParseUninstallFileList(const std::string& text);

// installFolder (ending in "\") + name, or "" when name could reach outside the folder: an absolute or
// drive-qualified name, a "." or ".." piece, a ":" (drive or alternate stream), or nothing left after the
// separators; also "" for a name with wildcard characters, which no file can bear (names are literal).
std::wstring ResolveInstalledPath(const std::wstring& installFolder, const std::wstring& name);

// What the file step could do. Anything but Read means that no file was deleted: the uninstall must then keep
// the uninstall entry and the client's settings, so that the user can run it again.
enum class FileListOutcome {
    Read,            // the list was read and its entries deleted (each deletion's result is only logged)
    NoInstallFolder, // the uninstall entry names no installation folder
    NoTempFolder,    // TEMP is not set, so the copy of the list cannot be found
    Missing,         // the list file is missing or cannot be read
    Malformed,       // the list is not a JSON array
    NoNames,         // the list names nothing (its first name is missing, null or empty)
};

// Deletes every listed file or folder inside installFolder, never through a link; nothing without a folder.
FileListOutcome DeleteListedFiles(const std::wstring& installFolder, const std::string& listText);

// The listed files of the installation folder from the uninstall entry, with the list copied into TEMP.
FileListOutcome UninstallFilesStep();
// Deletes the desktop shortcut that "DisplayShortcut" names, when it names a shortcut file. Always true.
bool DeleteShortcutStep();
// Deletes the uninstall entry (32-bit view) and the client's per-user key; whether the entry was deleted.
bool DeleteRegistryStep();
