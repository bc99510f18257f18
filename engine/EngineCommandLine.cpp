#include "engine/EngineCommandLine.h"

#include "foundation/StringUtil.h"
#include "foundation/Xxtea.h"

namespace {

// Both keys are shorter than 16 bytes; XXTEA pads them with zero bytes.
constexpr char kCommandLineKey[] = "5172";
constexpr char kProcessIniKey[] = "PLtnvx531762%";
// Shared with the engine program, which refuses a command line without it.
constexpr char kEngineToken[] = "RvmTbqWsx482#&!";

} // namespace

std::string JoinEngineFields(const EngineLaunchFields& fields) {
    return fields.entranceIp + "|" + std::to_string(fields.entrancePort) + "|" + kEngineToken + "|" +
           std::to_string(fields.mainPort) + "|" + std::to_string(fields.clientPid) + "|" + fields.aclPathUtf8 + "|" +
           std::to_string(fields.remainingSeconds) + "|" + (fields.debugAccount ? "v" : "0");
}

std::wstring BuildEngineCommandLine(const EngineLaunchFields& fields) {
    return AnsiToWide(XxteaEncryptToBase64(JoinEngineFields(fields), kCommandLineKey));
}

std::string DecodeProcessIni(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
        return {};
    return XxteaDecryptFromBase64(text.substr(equals + 1), kProcessIniKey);
}
