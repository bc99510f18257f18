/*
 * Runs the traditional zip stream cipher one byte at a time. Each byte is XORed with a key-stream
 * byte taken from the third key, and then all three keys are stepped with the plain byte, so
 * encryption and decryption stay in step.
 */
#include "foundation/ZipCipher.h"

#include <zlib.h>

namespace {

// One step of zlib's table-driven CRC-32, without the inversion that zlib's crc32() applies before
// and after.
std::uint32_t Crc32Step(std::uint32_t crc, std::uint8_t byte) noexcept {
    const z_crc_t* table = get_crc_table();
    return static_cast<std::uint32_t>(table[(crc ^ byte) & 0xFFu]) ^ (crc >> 8);
}

} // namespace

PkwareCipher::PkwareCipher(const char* password) noexcept {
    // Each password byte steps the keys once from their field defaults; a null or empty password
    // leaves the defaults in place.
    if (password == nullptr)
        return;
    for (const char* p = password; *p != '\0'; ++p)
        Step(static_cast<std::uint8_t>(*p));
}

std::uint8_t PkwareCipher::KeyStream() const noexcept {
    // Depends only on the low 16 bits of the third key, and reading it does not advance the keys.
    const std::uint32_t temp = (keys_[2] & 0xFFFFu) | 2u;
    return static_cast<std::uint8_t>(((temp * (temp ^ 1u)) >> 8) & 0xFFu);
}

void PkwareCipher::Step(std::uint8_t plainByte) noexcept {
    keys_[0] = Crc32Step(keys_[0], plainByte);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFFu)) * 134775813u + 1u;
    keys_[2] = Crc32Step(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
}

std::uint8_t PkwareCipher::Decrypt(std::uint8_t cipherByte) noexcept {
    const std::uint8_t plain = static_cast<std::uint8_t>(cipherByte ^ KeyStream());
    Step(plain);
    return plain;
}

std::uint8_t PkwareCipher::Encrypt(std::uint8_t plainByte) noexcept {
    const std::uint8_t cipher = static_cast<std::uint8_t>(plainByte ^ KeyStream());
    Step(plainByte);
    return cipher;
}
