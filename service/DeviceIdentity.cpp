/*
 * Reads the machine's name, MAC address, processor count, physical memory, CPU signature and
 * Windows version, then joins them into the dot-separated fingerprint text.
 */
#include "service/DeviceIdentity.h"

#include "foundation/NetUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/SystemInfo.h"

#include <windows.h>

DeviceFacts ReadDeviceFacts() {
    DeviceFacts facts;
    facts.macAddress = GetMacAddress();
    wchar_t name[512] = {};
    // The count is in characters, not bytes; if the call fails, computerName stays empty.
    DWORD nameChars = static_cast<DWORD>(sizeof(name) / sizeof(name[0]));
    if (::GetComputerNameW(name, &nameChars))
        facts.computerName = WideToUtf8(name);
    SYSTEM_INFO system = {};
    ::GetSystemInfo(&system);
    facts.processorCount = static_cast<int>(system.dwNumberOfProcessors);
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof(memory);
    // If this call fails, memory stays 0 and the fingerprint carries "0" in that place.
    if (::GlobalMemoryStatusEx(&memory))
        facts.totalMemoryBytes = memory.ullTotalPhys;
    facts.cpuSignature = GetCpuId();
    facts.win8OrLater = IsWin8OrLater();
    return facts;
}

std::string BuildDeviceFingerprint(const DeviceFacts& facts) {
    std::string text = facts.computerName + ".";
    // For example, Windows 10 gives "PC.8.17179869184.<signature>", and Windows 7 gives
    // "PC.<mac>.8.17179869184.<signature>".
    if (!facts.win8OrLater)
        text += facts.macAddress + ".";
    text +=
        std::to_string(facts.processorCount) + "." + std::to_string(facts.totalMemoryBytes) + "." + facts.cpuSignature;
    return text;
}
