#pragma once

#include <string>

// The uninstaller deletes the installation folder it was started from, so it first moves itself out of it: a
// copy of the executable and of the file list in the temporary folder is started, and this process ends.

// True when the program already runs from the temporary folder (TEMP is part of its path; an empty TEMP counts
// as always). Otherwise copies the executable and "Tamsel.dat" into TEMP, starts the copy and ends the process.
// False with a message in errorText (capacity characters) when the executable cannot be copied or its copy does not
// start; false with errorText untouched when "Tamsel.dat" is missing beside the executable (the user has been told).
bool RelaunchFromTemp(wchar_t* errorText, int capacity);

// Starts the copy of the program in the temporary folder. False with a message in errorText (capacity characters)
// when it does not start, so that the user is told instead of seeing nothing happen.
bool StartTempCopy(const std::wstring& executable, wchar_t* errorText, int capacity);

// Run by the copy in the temporary folder when its window has closed: the copy of the file list goes, and the
// running copy of the program (which cannot delete itself) is marked for deletion at the next restart. Nothing is
// done by a program that does not run as TEMP\Tamsel.exe.
void RemoveTempCopies();
