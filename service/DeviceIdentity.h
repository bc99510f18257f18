#pragma once
// The device fingerprint that identifies this computer to the service, and the facts it is made of.

#include <string>

struct DeviceFacts {
    std::string computerName; // UTF-8
    std::string macAddress;   // "XX-XX-XX-XX-XX-XX", "" when there is none
    int processorCount = 0;
    unsigned long long totalMemoryBytes = 0;
    std::string cpuSignature; // CPUID leaf 1, EDX then EAX, 16 hex digits
    bool win8OrLater = false;
};

// Reads the facts of this computer.
DeviceFacts ReadDeviceFacts();

// The items joined with ".": computer name, the MAC address (only below Windows 8, where it is stable),
// processor count, memory in bytes, processor signature.
std::string BuildDeviceFingerprint(const DeviceFacts& facts);
