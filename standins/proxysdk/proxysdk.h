#pragma once
// The driver and VPN library that the client imports by name: plain cdecl functions with undecorated names.
//
// This build's proxysdk.dll is a stand-in: it keeps the state a real library would keep (drivers loaded,
// redirection rules, the VPN connection, traffic counters) in the file named by VELKARO_PROXYSDK_STATE (see
// standins/common/ProxySdkState.h), logs every call with its arguments to the file named by VELKARO_PROXYSDK_LOG
// (one line per call: the function name, then the arguments, tab-separated; a null text is logged as "(null)"),
// and fails the calls that VELKARO_PROXYSDK_FAIL lists ("InitDriver,CreateVpn:1": every InitDriver call, the first
// CreateVpn call). A call that fails returns 0 and changes nothing.

#include <cstdint>

extern "C" {

// Prepares the driver service; called once before the first InitDriver.
int __cdecl InitDriverFirst();

// Loads the proxy and process drivers from the pair of files of this Windows's architecture (the 64-bit pair on
// 64-bit Windows, whether the process is 32-bit or 64-bit; else the 32-bit pair); the other pair must be null.
// Nonzero when both drivers are loaded: the pair's files exist and the other pair is null.
int __cdecl InitDriver(const char* proxyDriver32, const char* proxyDriver64, const char* processDriver32,
                       const char* processDriver64);

// Nonzero while the drivers are loaded.
int __cdecl DriverIsRun();

// Removes every redirection rule and redirected process id; works with no driver loaded too.
int __cdecl DeleteRuleAll();

// Sets both traffic counters to flow (the client passes 0 once the engine program runs).
int __cdecl SetLoadingFlow(int flow);

// Hands over the process list's MD5 and signature (texts); nonzero when both are present.
int __cdecl ProcessMd5AndSign(const char* md5, const char* sign);

// Redirects the connections of processes named processName to the local engine port; needs the drivers and a
// port of 1 to 65535. An empty name is a rule like any other.
int __cdecl InsertProcessForPot(const wchar_t* processName, int port);

// Redirects one running process (its id above 0, its list name in UTF-8); needs the drivers.
int __cdecl AddPidFromProcess(int pid, const char* processNameUtf8);

// Connects the "game" VPN to server as user; nonzero when the connection is up. The server must be present.
int __cdecl CreateVpn(const char* user, const char* password, const char* server, int flags);

// Removes the "game" VPN connection; nothing to remove is no error.
int __cdecl DeleteVpn();

// Fills both counters with the bytes carried for the redirected processes (first: sent towards the line, second:
// received from it); nonzero when filled, which needs the drivers. While at least one rule exists each call first
// adds VELKARO_PROXYSDK_FLOW_STEP bytes (default 0) to both counters, so tests can see traffic grow without
// relaying any.
int __cdecl GetFlowData(int64_t* first, int64_t* second);
}
