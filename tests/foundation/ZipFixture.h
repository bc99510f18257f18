#pragma once
// Builds zip archives byte by byte, so tests can hold names, attributes, times, extra fields and damage that
// no zip tool writes.

#include <cstdint>
#include <string>
#include <vector>

struct ZipFixtureEntry {
    std::string name;
    std::string data;
    bool deflate = true;
    // Traditional PKWARE encryption with this password when not empty.
    std::string password;
    // Sizes and CRC follow the data (flag bit 3); the password check byte is then the time's high byte.
    bool dataDescriptor = false;
    std::uint16_t versionMadeBy = 0x0014; // MS-DOS host
    std::uint32_t externalAttributes = 0;
    std::uint16_t dosTime = 0x6000; // 12:00:00
    std::uint16_t dosDate = 0x5A21; // 2025-01-01
    std::string localExtra;         // extra field of the local header
    std::uint32_t crcXor = 0;       // damages the stored CRC
};

// The archive's bytes.
std::string BuildZip(const std::vector<ZipFixtureEntry>& entries);

// A "UT" extra block with the given flags and times (seconds since 1970) in flag order.
std::string ExtendedTimestampBlock(std::uint8_t flags, const std::vector<std::uint32_t>& times);
