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

// What the file step left: the uninstall is complete only when nothing the list names, and not the client's program,
// is left in the installation folder. Anything else keeps the uninstall entry and the client's settings, so that the
// user can run the uninstall again.
enum class FileListOutcome {
    Complete,         // every listed file and folder is gone, and so is the client's program
    NoInstallFolder,  // the uninstall entry names no installation folder
    NotInstallFolder, // the folder it names is not the client's (a drive's root, no client files): nothing deleted
    NoTempFolder,     // TEMP is not set, so the copy of the list cannot be found
    Missing,          // the list file is missing or cannot be read
    Malformed,        // the list is not a JSON array
    NoNames,          // the list names nothing (its first name is missing, null or empty)
    NothingFound,     // nothing the list names is in the folder
    FilesRemain,      // a listed file or folder, or the client's program, is still there after the deletion
};

// Deletes the listed files and folders (up to the entry that ends the list) inside installFolder, never through a
// link, and only when installFolder is the client's; then judges by what is left of every name the list holds.
FileListOutcome DeleteListedFiles(const std::wstring& installFolder, const std::string& listText);

// The listed files of the installation folder from the uninstall entry, with the list copied into TEMP.
FileListOutcome UninstallFilesStep();
// Deletes the desktop shortcut that "DisplayShortcut" names, when it names a shortcut file. Always true.
bool DeleteShortcutStep();
// Deletes the uninstall entry (32-bit view) and the client's per-user key; whether the entry was deleted.
bool DeleteRegistryStep();
