#pragma once
// Ending the client before its files go. A running client is asked to quit through its main window, so that its own
// shut-down runs (the end report that closes the service's session, the engine, the redirection rules, the VPN
// connection); only a client that does not end within the wait is ended by force. What a client that did not shut
// down (or crashed earlier) leaves behind is cleared afterwards the way the client's start-up clears it.

#include <windows.h>

#include <string>

// How long the uninstall waits for the client's own shut-down; its final report and thread ends take seconds.
constexpr DWORD kClientQuitWaitMs = 30000;

// Ends every process of that executable name by force.
void EndProcesses(const wchar_t* name);

// Sends the quit request to every main window of a running client; how many were asked.
int AskClientToQuit();

// Asks the client to quit and waits up to waitMs for every client process to end, asking again any window that
// appears meanwhile (a client still starting up); then ends by force whatever still runs. True when no client had
// to be forced.
bool EndClient(DWORD waitMs);

// Ends every engine and OpenVPN process, and clears the redirection rules and the VPN connection through the driver
// library of installFolder (ending in "\"), when that is the client's installation folder and holds the library.
void ClearClientLeftovers(const std::wstring& installFolder);
