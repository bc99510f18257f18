#pragma once
// The traditional PKWARE stream cipher of zip archives: three 32-bit keys stepped by CRC-32 over the plain text.

#include <cstdint>

class PkwareCipher {
public:
    // Keys initialised from the narrow password (null counts as empty).
    explicit PkwareCipher(const char* password) noexcept;

    // Decrypts one byte and steps the keys with the plain byte.
    std::uint8_t Decrypt(std::uint8_t cipherByte) noexcept;
    // Encrypts one byte and steps the keys with the plain byte.
    std::uint8_t Encrypt(std::uint8_t plainByte) noexcept;

private:
    std::uint8_t KeyStream() const noexcept;
    void Step(std::uint8_t plainByte) noexcept;

    std::uint32_t keys_[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};
