/*
 * Decodes the engine program's encrypted command line into an EngineLaunch and builds the content
 * of "process.ini". ParseEngineCommandLine trims blanks, decrypts the Base64 XXTEA text and splits
 * it on "|" with SplitFields. It then checks the fields in order and stops at the first bad one.
 * BuildProcessIni encrypts a process list into a one-entry INI section.
 */
#include "standins/torv/EngineProtocol.h"

#include "standins/common/StandinEnv.h"

#include "foundation/Xxtea.h"

#include <climits>

namespace {

// A plaintext must hold exactly seven bars to give this many fields.
constexpr size_t kFieldCount = 8;

// Accepts decimal text from 1 to 65535. Zero is refused by the separate test, and port is written
// only on success.
bool ParsePort(const std::string& text, int& port) {
    unsigned long long value = 0;
    if (!ParseDecimal(text, 65535, value) || value == 0)
        return false;
    port = static_cast<int>(value);
    return true;
}

// Every bar splits, and empty fields are kept: "a||b" gives three fields with an empty middle one,
// and "" gives one empty field.
std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        fields.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return fields;
        start = bar + 1;
    }
}

} // namespace

bool ParseEngineCommandLine(const std::string& commandLine, EngineLaunch& launch, std::string& error) {
    // For an all-blank line first is npos, so the text becomes empty rather than a substr taken
    // from npos.
    const size_t first = commandLine.find_first_not_of(" \t\r\n");
    const size_t last = commandLine.find_last_not_of(" \t\r\n");
    const std::string text = first == std::string::npos ? std::string() : commandLine.substr(first, last - first + 1);
    const std::string plain = XxteaDecryptFromBase64(text, kCommandLineKey);
    // Any empty plaintext counts as a failed decryption.
    if (plain.empty()) {
        error = "the command line does not decrypt";
        return false;
    }
    // fields is stored before the count check, so a refused launch still carries what was split.
    launch.fields = SplitFields(plain);
    if (launch.fields.size() != kFieldCount) {
        error = "expected 8 fields, got " + std::to_string(launch.fields.size());
        return false;
    }
    const auto& fields = launch.fields;
    launch.entranceIp = fields[0];
    launch.token = fields[2];
    launch.aclPath = fields[5];
    unsigned long long pid = 0;
    unsigned long long remaining = 0;
    // The first failing check sets error. clientPid, remainingSeconds and debugAccount are set
    // only when every check passes, while the strings and ports read earlier may already be
    // filled.
    if (launch.entranceIp.empty()) {
        error = "no entrance address";
    } else if (!ParsePort(fields[1], launch.entrancePort)) {
        error = "bad entrance port: " + fields[1];
    } else if (launch.token != kEngineToken) {
        error = "wrong token";
    } else if (!ParsePort(fields[3], launch.mainPort)) {
        error = "bad main port: " + fields[3];
    } else if (!ParseDecimal(fields[4], ULONG_MAX, pid)) {
        error = "bad client process id: " + fields[4];
    } else if (!ParseDecimal(fields[6], ULONG_MAX, remaining)) {
        error = "bad remaining time: " + fields[6];
    } else if (fields[7] != "v" && fields[7] != "0") {
        error = "bad debug flag: " + fields[7];
    } else {
        launch.clientPid = static_cast<unsigned long>(pid);
        launch.remainingSeconds = static_cast<unsigned long>(remaining);
        launch.debugAccount = fields[7] == "v";
        return true;
    }
    return false;
}

std::string BuildProcessIni(const std::string& processList) {
    return "[process]\r\nlist=" + XxteaEncryptToBase64(processList, kProcessIniKey) + "\r\n";
}
