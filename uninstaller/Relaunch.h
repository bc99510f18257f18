#pragma once

#include "foundation/UniqueHandle.h"

#include <string>

// The uninstaller deletes the installation folder it was started from, so it first moves itself out of it: a
// copy of the executable and of the file list in the temporary folder is started, and this process ends.
//
// Uninstallers started together (a double click) take turns through one lock: the one that moves first starts the
// copy and waits until the copy has opened its own window (or has ended); the others then find the running mark
// that the copy holds and its window, and end, leaving that window as it is (hidden, or behind a question of the
// copy's). A window of that class and title while no mark is held is another program's, and the start goes on. The
// copies in the temporary folder are removed under the same lock by the last uninstaller process to end, so that no
// copy loses the file list another still needs.

enum class RelaunchOutcome {
    InTempFolder,  // the program runs from the temporary folder (or TEMP is not set): it goes on
    CopyRuns,      // a running uninstaller's window is open (or opening): it is the one the user gets, as it is
    NoFileList,    // "Tamsel.dat" is missing beside the executable; the user has been told
    CopyInUse,     // the copy in the temporary folder is held by another program; errorText says which error
    CopyStillRuns, // an uninstaller without a window runs as that copy (ending, or another session's); errorText too
    Failed,        // the copy cannot be made or does not start; errorText says why
};

// Moves the program into the temporary folder unless it runs from there (TEMP itself, compared as folders)
// already; on success the process ends here. errorText (capacity characters) gets the reason of a failure.
RelaunchOutcome RelaunchFromTemp(wchar_t* errorText, int capacity);

// Starts the copy of the program in the temporary folder; process gets its process (none when the system started it
// through another program). False with a message in errorText (capacity characters) when it does not start, so that
// the user is told instead of seeing nothing happen.
bool StartTempCopy(const std::wstring& executable, UniqueKernelHandle* process, wchar_t* errorText, int capacity);

// Marks this process as a running uninstaller until LeaveTempFolder (the single-instance semaphore); true when
// another uninstaller process had marked itself first.
bool MarkUninstallerRunning();

// Ends this process's mark, so that a start that comes after this uninstaller's window has closed does not take it
// for a running one.
void GiveBackRunningMark();

// Ends this process's mark (GiveBackRunningMark). When this is the last uninstaller process and it runs as
// TEMP\Tamsel.exe, the copy of the file list goes and the running copy of the program (which cannot delete itself) is
// deleted at the next restart. Called on every way out of a process that marked itself, the end of the window and the
// running-client question answered with "取消" alike.
void LeaveTempFolder();
