#pragma once
// The two formats the engine program shares with the client: its encrypted command line and "process.ini".

#include <string>
#include <vector>

// The key the client encrypts the command line with (zero-padded to 16 bytes by XXTEA).
constexpr char kCommandLineKey[] = "5172";
// The token every genuine command line carries as its third field.
constexpr char kEngineToken[] = "RvmTbqWsx482#&!";
// The key of the process list in "process.ini".
constexpr char kProcessIniKey[] = "PLtnvx531762%";

// The eight fields of the command line, in their order.
struct EngineLaunch {
    std::string entranceIp;
    int entrancePort = 0;
    std::string token;
    int mainPort = 0;
    unsigned long clientPid = 0;
    std::string aclPath; // UTF-8; empty when the client sends no ACL file
    unsigned long remainingSeconds = 0;
    bool debugAccount = false;       // field 8 is "v"
    std::vector<std::string> fields; // the eight fields as they came
};

// Decodes the whole command line: Base64 of XXTEA under kCommandLineKey, eight fields joined by "|", the token
// right, both ports 1 to 65535, the numbers decimal, the last field "v" or "0". Blanks around the command line are
// ignored. On failure error says what is wrong and launch is left as far as it got.
[[nodiscard]] bool ParseEngineCommandLine(const std::string& commandLine, EngineLaunch& launch, std::string& error);

// The content of "process.ini" for a process list: one INI section whose value, after the first "=", is the list
// encrypted under kProcessIniKey and Base64-encoded, as the client decodes it.
std::string BuildProcessIni(const std::string& processList);
