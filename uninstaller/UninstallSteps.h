#pragma once
// The steps of the uninstall worker: the installed files named in the file list, the shortcuts the client made, the
// uninstall entry with the client's per-user key and, last, the uninstaller's own files. What the file step leaves
// decides how far the others go, so that the installation never keeps an entry or a shortcut to a program that is
// gone, and what is left can always be finished: by running the uninstaller again, or by hand.

#include <windows.h>

#include <functional>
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

// What the file step did: deleted (and left what FileStepResult names), or why it deleted nothing.
enum class FileListOutcome {
    Complete,         // every listed file and folder is gone but the uninstaller's own, and so is the client's program
    NoInstallFolder,  // the uninstall entry names no installation folder
    NotInstallFolder, // the folder it names is not the client's (a drive's root, no client files): nothing deleted
    NoTempFolder,     // TEMP is not set, so the copy of the list cannot be found
    Missing,          // the list file is missing or cannot be read
    Malformed,        // the list is not a JSON array
    NoNames,          // the list names nothing (its first name is missing, null or empty)
    NothingFound,     // nothing the list names is in the folder
    FilesRemain,      // a listed file or folder, or the client's program, is still there after the deletion
};

// Whether the file step stopped before deleting anything: the installation is as it was.
bool DeletedNothing(FileListOutcome outcome);

struct FileStepResult {
    FileListOutcome outcome = FileListOutcome::NoInstallFolder;
    // Ending in "\"; "" when the entry names none.
    std::wstring installFolder;
    // Listed names that the deletion could not remove (in use by another program, no rights); a later run of the
    // uninstaller deletes them once they are free. Names as the list gives them.
    std::vector<std::wstring> notDeleted;
    // What is left because the list does not let the uninstall delete it: names past the entry that ends the list,
    // and the client's program when the list does not name it. No later run deletes them.
    std::vector<std::wstring> notListed;
    // The uninstaller's own listed files (its program, its list, its log; full paths, the log last): kept until
    // everything else is gone, so that the uninstall entry still runs an uninstaller that can finish the job.
    std::vector<std::wstring> ownFiles;
    // Whether the client's program is gone from the folder: then nothing may point at it any more.
    bool clientGone = false;
    // Whether the program the uninstall entry names and the file list beside it are there: the entry can run the
    // uninstaller again.
    bool uninstallerKept = false;
    // When names are left that the list does not let the uninstall delete (notListed), the installation folder has
    // more than the list knows of: every entry at its top after the deletion, but the uninstaller's own files that
    // go last. The user deletes the folder by hand.
    std::vector<std::wstring> folderLeft;
};

// The removals the uninstall makes, one call each. Each says whether what it names is gone afterwards, also when it
// was never there, so that a refused deletion is told apart from one with nothing to do. The steps take them as a
// parameter: tests refuse any one of them.
struct Removals {
    // A file, or a folder with everything inside it, or a link (never followed).
    std::function<bool(const std::wstring& path)> path;
    // A registry key with its subkeys and values, in a registry view (KEY_WOW64_32KEY, or 0: this process's).
    std::function<bool(HKEY root, const std::wstring& key, REGSAM view)> key;
    // One value of a registry key, in a registry view.
    std::function<bool(HKEY root, const std::wstring& key, REGSAM view, const std::wstring& value)> value;
};

// The removals the system makes.
const Removals& SystemRemovals();

// Deletes the listed files and folders (up to the entry that ends the list) inside installFolder, never through a
// link, and only when installFolder is the client's; the uninstaller's own files are kept for last. uninstaller is
// the program the uninstall entry runs. Then judges by what is left of every name the list holds.
FileStepResult DeleteListedFiles(const std::wstring& installFolder, const std::string& listText,
                                 const std::wstring& uninstaller, const Removals& removals = SystemRemovals());

// The listed files of the installation folder from the uninstall entry, with the list copied into TEMP; a copy that
// differs from the list still in the installation folder (left by another installation's uninstall) counts as
// missing.
FileStepResult UninstallFilesStep();

// How an uninstall ends.
enum class UninstallEnding {
    Complete,       // files, shortcuts, entry and settings are gone
    NothingDeleted, // the file step deleted nothing: the installation is as it was
    // Something could not be removed and the entry still runs the uninstaller, which removes it once it is free;
    // what pointed at the client's program is gone with it, or named on the finish page.
    RunAgain,
    // Something is left that no run of the uninstaller removes (the entry is gone, or cannot run the uninstaller):
    // the finish page names it, for the user to delete by hand.
    DeleteByHand,
};

// How much of the installation's shortcuts and registry data goes.
enum class Removal {
    // The desktop shortcut, the client's Start Menu folder, the uninstall entry and the client's settings.
    Everything,
    // What points at the client's program or belongs to it: the desktop shortcut, the Start Menu shortcut that starts
    // the client, the entry's "DisplayIcon" and the client's settings. The entry and the uninstaller's shortcut stay.
    ClientOnly,
};

// The client's Start Menu folder ("Korvessa" in the user's Start Menu); "" when there is no Start Menu.
std::wstring ClientStartMenuFolder();

// Deletes the shortcuts the client's start-up makes in its Start Menu folder (the one that starts the client, and
// with Removal::Everything the uninstaller's, then the folder when nothing else is in it). Nothing else is touched.
// The shortcuts still there (full paths).
std::vector<std::wstring> DeleteStartMenuShortcuts(const std::wstring& folder, Removal removal,
                                                   const Removals& removals = SystemRemovals());

// Deletes the desktop shortcut that "DisplayShortcut" names (when it names a shortcut file) and the shortcuts in
// startMenuFolder. The shortcuts still there (full paths).
std::vector<std::wstring> DeleteShortcutStep(Removal removal, const std::wstring& startMenuFolder,
                                             const Removals& removals = SystemRemovals());

// What the registry step left.
struct RegistryStepResult {
    // The uninstall entry is gone (only Removal::Everything deletes it).
    bool entryGone = false;
    // The entry's "DisplayIcon", which names the client's program, is still there.
    bool iconLeft = false;
    // The client's per-user key is still there.
    bool settingsLeft = false;
};

// Everything: deletes the uninstall entry (32-bit view), or, when the entry stays, its "DisplayIcon"; then the
// client's per-user key. ClientOnly: deletes the entry's "DisplayIcon" and the client's per-user key.
RegistryStepResult DeleteRegistryStep(Removal removal, const Removals& removals = SystemRemovals());

// Deletes the uninstaller's own files, in order; the paths of those still there.
std::vector<std::wstring> DeleteOwnFiles(const std::vector<std::wstring>& paths,
                                         const Removals& removals = SystemRemovals());

// What the uninstall does after the file step, decided from that step's result, and how it ends, once it is told
// what each later step could not remove. The worker follows it step by step.
class UninstallPlan {
public:
    explicit UninstallPlan(FileStepResult files);

    // Whether the shortcut and registry steps run, and how far they go.
    bool RemovesShortcutsAndRegistry() const { return m_runsLaterSteps; }
    Removal HowFar() const { return m_removal; }
    // Whether the uninstaller's own files go now: only after a removal of everything, once the entry is gone, so
    // that an entry never runs an uninstaller that is not there.
    bool RemovesOwnFiles() const;

    // What the later steps could not remove.
    void ShortcutsLeft(const std::vector<std::wstring>& paths);
    void RegistryLeft(const RegistryStepResult& registry);
    void OwnFilesLeft(const std::vector<std::wstring>& paths);

    UninstallEnding Ending() const;
    // The finish page's text: what is left and how the user finishes the uninstall; "" for a complete one.
    std::wstring PageText() const;
    // Whether the uninstaller's log is gone with its own files: nothing more may be logged.
    bool LogGone() const;
    const FileStepResult& Files() const { return m_files; }

private:
    // What stays outside the installation folder that should have gone: the words the finish page names it by.
    std::vector<std::wstring> StayedOutside() const;
    // Whether the entry stays and runs an uninstaller that can finish the job.
    bool EntryRunsUninstaller() const;

    FileStepResult m_files;
    bool m_runsLaterSteps = false;
    Removal m_removal = Removal::ClientOnly;
    bool m_ownFilesPlanned = false;
    std::vector<std::wstring> m_shortcutsLeft;
    RegistryStepResult m_registry;
    bool m_registryDone = false;
    bool m_ownFilesDone = false;
    std::vector<std::wstring> m_ownFilesLeft;
};
