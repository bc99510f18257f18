#pragma once
// The client's application main routine and its steps: one instance only, COM and OLE, the firewall entries, the
// skin archive, the rival accelerators, the acceleration core's clean-up, and the main window's modal loop.

#include "foundation/Firewall.h"
#include "foundation/SingleInstance.h"

#include <windows.h>

#include <functional>
#include <string>

// The single-instance semaphore's name, shared by every logged-on user.
inline constexpr char kSingleInstanceName[] = "Global\\_ONCE_RUN_SingleInstance_Zivuvarurova";
// The skin archive in the application folder and its password.
inline constexpr wchar_t kSkinArchiveFile[] = L"skin.txt";
inline constexpr char kSkinArchivePassword[] = "#&rbx%!";

// Restores a running client's main window and brings it to the front; false when there is none.
bool BringRunningClientToFront();

// Decides whether this client goes on with its start-up: false once it has handed the user a running client's main
// window (handOver, BringRunningClientToFront in the program, found one); true once this one holds the
// single-instance count, and true as well when neither the count nor a window came within waitMs. The count is
// tried again while waiting: a client that is closing gives it back a little after its window has gone.
[[nodiscard]] bool ClaimOrHandOver(SingleInstanceSemaphore& semaphore, DWORD waitMs,
                                   const std::function<bool()>& handOver);

// Lets the client executable (clientExe, "Velkaro") and the engine program of appDirectory ("Velkaro-Torv")
// through the firewall unless they already are.
void AuthorizeInFirewall(FirewallAuthorizedApps& firewall, const std::wstring& clientExe,
                         const std::wstring& appDirectory);

// Why the skin archive cannot be used: the log line and the text of the box that tells the user.
struct SkinLoadFailure {
    std::wstring logLine;
    std::wstring boxText;
};

// Reads the skin archive whole and hands it to the UI library; the block stays for the life of the process.
// False with *failure filled when the file cannot be read, or the library cannot open it or read the main
// window's layout out of it (a wrong password, a damaged archive, a missing entry).
[[nodiscard]] bool LoadSkinArchive(const std::wstring& path, SkinLoadFailure* failure);

// Runs the main window until the client quits; afterFirstPaint runs once the window is painted (and before the
// start-up worker begins), or at once when the window cannot be created (its layout does not build or lacks a
// control it needs), before the user is told with the system box.
void RunMainWindow(const std::function<void()>& afterFirstPaint);

// Ends every running instance of the rival accelerator programs.
void EndRivalPrograms();

// The whole life of the client on the main thread; 0 in every case.
int AppMain(HINSTANCE instance);
