#pragma once
// The worker procedures: every long operation of the windows (each API request, the start and the stop of
// acceleration) runs in one of these on a thread of the window's registry and hands its outcome back by queueing a
// call on that window (see WindowTargets.h).

#include "engine/AccCore.h"
#include "service/DataManager.h"
#include "service/NetManager.h"

#include <string>

// The heap parameter of the register and login workers, built by the sign-in window; the worker deletes it.
struct AccountRequest {
    int manual = 0;       // 1 the user signed in by hand, 0 an automatic login or a registration
    std::string userName; // UTF-8
    std::string password; // UTF-8
};

// The objects the procedures work with.
struct WorkerServices {
    CDataManager* data = nullptr;
    NetManager* net = nullptr;
    AccCore* core = nullptr;
};

// The program's state object, API client and acceleration core, unless SetWorkerServices put others in place.
WorkerServices GetWorkerServices();
// Replaces the objects (a null member: the program's own); tests point the procedures at their own objects.
void SetWorkerServices(const WorkerServices& services);

// Main window: chooses the API host, checks the version and loads the configuration (no parameter).
void StartupThread(void* param) noexcept;
// Sign-in window: an AccountRequest*.
void RegisterThread(void* param) noexcept;
void LoginThread(void* param) noexcept;
// Sign-in window: no parameter.
void GetUserThread(void* param) noexcept;
// Sign-in window: a heap std::wstring (the new password, the card code).
void SetPasswordThread(void* param) noexcept;
void PayCardThread(void* param) noexcept;
// Main window: no parameter.
void GetServerTimeThread(void* param) noexcept;
void ExtendTokenThread(void* param) noexcept;
void PingLinkThread(void* param) noexcept;
void StartAccelerationThread(void* param) noexcept;
// Main window: the restart flag (0 or 1) carried in the pointer itself.
void StopAccelerationThread(void* param) noexcept;
// Line window: no parameter.
void GetLinesThread(void* param) noexcept;

// The start's callbacks: queue the main window's OnAccelerationStarted, and OnAccelerationLost with the text.
void NotifyAccelerationStarted();
void NotifyAccelerationLost(bool* flag, const wchar_t* text);
