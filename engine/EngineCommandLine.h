#pragma once
// The two texts the client shares with the engine program Torv: the encrypted command line it starts the engine
// with, and "process.ini", in which the engine leaves the process list for the client to report.

#include <string>

// What goes into the engine's command line.
struct EngineLaunchFields {
    std::string entranceIp;      // the line's entrance address, as received
    int entrancePort = 0;        // the line's port
    int mainPort = 0;            // the engine's local port
    unsigned long clientPid = 0; // this client's process id
    std::string aclPathUtf8;     // "" when no ACL file goes along
    unsigned long remainingSeconds = 0;
    bool debugAccount = false;
};

// The eight fields joined by "|": entrance IP, port, the shared token, main port, client pid, ACL path, remaining
// seconds, "v" or "0".
std::string JoinEngineFields(const EngineLaunchFields& fields);

// The engine's whole command line: JoinEngineFields encrypted with XXTEA under the command-line key, as Base64.
std::wstring BuildEngineCommandLine(const EngineLaunchFields& fields);

// The process list of a "process.ini" text: what follows its first "=", Base64 of XXTEA under the process-list key;
// "" when there is no "=" or nothing decodes.
std::string DecodeProcessIni(const std::string& text);
