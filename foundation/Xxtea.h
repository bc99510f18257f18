#pragma once
// XXTEA (corrected Block TEA) over short texts with a 16-byte key, carried as Base64: the engine program's
// command line.
//
// Cipher text ("framed" form): the plain bytes packed little-endian into 32-bit words (the last zero-padded),
// then one word holding the plain length, all enciphered as one block: 4 x (ceil(length / 4) + 1) bytes.
// Keys: only the first 16 bytes count; a shorter key is padded with zero bytes to 16.

#include <cstdint>
#include <string>

// The block cipher in place on n words with four key words; nothing happens for fewer than two words.
void XxteaEncryptWords(uint32_t* v, unsigned n, const uint32_t* k) noexcept;
void XxteaDecryptWords(uint32_t* v, unsigned n, const uint32_t* k) noexcept;

// The framed encryption of plain (any bytes, the empty text included).
std::string XxteaEncrypt(const std::string& plain, const std::string& key);

// The framed decryption; false (plain untouched) for an empty cipher text or one whose stored length does not fit
// its size. A cipher text whose size is not a multiple of 4 is read zero-padded.
[[nodiscard]] bool XxteaDecrypt(const std::string& cipher, const std::string& key, std::string& plain);

// Base64 of XxteaEncrypt; "" when memory runs out.
std::string XxteaEncryptToBase64(const std::string& plain, const std::string& key) noexcept;

// The plain text up to its first zero byte; "" on every failure (nothing decoded, refused length, no memory).
std::string XxteaDecryptFromBase64(const std::string& text, const std::string& key) noexcept;
