/*
 * Implements XXTEA on blocks of 32-bit words, plus a framed byte form around it. Encryption packs
 * the plain bytes little-endian into words, appends a length word and enciphers the whole block.
 * Decryption reverses this and checks the length word against the block's size. The Base64 helpers
 * wrap the framed form and turn every failure into an empty string.
 */
#include "foundation/Xxtea.h"

#include "foundation/Base64.h"

#include <vector>

namespace {

constexpr uint32_t Delta = 0x9E3779B9;

// The round function mixes the neighbours y and z with the running sum and with the key word
// picked by the low two bits of p XORed with e.
uint32_t Mix(uint32_t y, uint32_t z, uint32_t sum, unsigned p, unsigned e, const uint32_t* k) noexcept {
    return ((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

// Packs the bytes little-endian, four to a word; words past the bytes stay zero, which gives the
// padding and leaves room for the length word. Example: "abcde" into 3 words puts a, b, c, d in
// the first, e alone in the second and zero in the third.
std::vector<uint32_t> ToWords(const std::string& bytes, size_t wordCount) {
    std::vector<uint32_t> words(wordCount, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        words[i / 4] |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * (i % 4));
    return words;
}

// Key bytes past the sixteenth are ignored, and missing ones stay zero.
void KeyWords(const std::string& key, uint32_t out[4]) noexcept {
    for (int i = 0; i < 4; ++i)
        out[i] = 0;
    for (size_t i = 0; i < key.size() && i < 16; ++i)
        out[i / 4] |= static_cast<uint32_t>(static_cast<unsigned char>(key[i])) << (8 * (i % 4));
}

} // namespace

void XxteaEncryptWords(uint32_t* v, unsigned n, const uint32_t* k) noexcept {
    if (n < 2)
        return;
    // Fewer words get more rounds: 2 words take 32 rounds, 3 take 23, and 53 or more take 6.
    unsigned rounds = 6 + 52 / n;
    uint32_t sum = 0;
    // z starts as the last word because the first word's left neighbour wraps around the block.
    uint32_t z = v[n - 1];
    do {
        sum += Delta;
        const unsigned e = sum >> 2 & 3;
        unsigned p;
        for (p = 0; p < n - 1; ++p) {
            const uint32_t y = v[p + 1];
            z = v[p] += Mix(y, z, sum, p, e, k);
        }
        // After the loop p equals n - 1, and the last word's right neighbour wraps around to v[0].
        z = v[n - 1] += Mix(v[0], z, sum, p, e, k);
    } while (--rounds);
}

void XxteaDecryptWords(uint32_t* v, unsigned n, const uint32_t* k) noexcept {
    if (n < 2)
        return;
    unsigned rounds = 6 + 52 / n;
    // The sum starts where encryption left it, rounds times Delta with unsigned wraparound, and
    // falls by Delta after each round.
    uint32_t sum = rounds * Delta;
    uint32_t y = v[0];
    do {
        const unsigned e = sum >> 2 & 3;
        unsigned p;
        // Words are undone from last to first, the reverse of encryption's order; p is 0 when the
        // loop ends.
        for (p = n - 1; p > 0; --p) {
            const uint32_t z = v[p - 1];
            y = v[p] -= Mix(y, z, sum, p, e, k);
        }
        y = v[0] -= Mix(y, v[n - 1], sum, p, e, k);
        sum -= Delta;
    } while (--rounds);
}

std::string XxteaEncrypt(const std::string& plain, const std::string& key) {
    // Example: 5 plain bytes need 2 words, the length word makes 3, and the cipher text is 12
    // bytes.
    const size_t n = (plain.size() + 3) / 4;
    std::vector<uint32_t> words = ToWords(plain, n + 1);
    words[n] = static_cast<uint32_t>(plain.size());
    uint32_t k[4];
    KeyWords(key, k);
    XxteaEncryptWords(words.data(), static_cast<unsigned>(words.size()), k);

    std::string cipher(words.size() * 4, '\0');
    for (size_t i = 0; i < cipher.size(); ++i)
        cipher[i] = static_cast<char>(words[i / 4] >> (8 * (i % 4)));
    return cipher;
}

bool XxteaDecrypt(const std::string& cipher, const std::string& key, std::string& plain) {
    if (cipher.empty())
        return false;
    // The word count rounds up, so the trailing bytes of a size that is not a multiple of 4 are
    // read with zero padding.
    const size_t m = (cipher.size() + 3) / 4;
    std::vector<uint32_t> words = ToWords(cipher, m);
    uint32_t k[4];
    KeyWords(key, k);
    XxteaDecryptWords(words.data(), static_cast<unsigned>(m), k);

    // The stored length must fit the words before it, less at most three bytes of padding. Compared unsigned, so a
    // single word (lower bound below zero) is always refused.
    const uint32_t stored = words[m - 1];
    // Example: 3 words leave 2 data words, so the stored length must lie between 5 and 8.
    const uint32_t lowest = static_cast<uint32_t>(4 * m) - 7;
    const uint32_t highest = static_cast<uint32_t>(4 * m) - 4;
    if (stored < lowest || stored > highest)
        return false;
    plain.assign(stored, '\0');
    for (size_t i = 0; i < stored; ++i)
        plain[i] = static_cast<char>(words[i / 4] >> (8 * (i % 4)));
    return true;
}

std::string XxteaEncryptToBase64(const std::string& plain, const std::string& key) noexcept {
    try {
        const std::string cipher = XxteaEncrypt(plain, key);
        return Base64EncodeString(cipher.data(), static_cast<int>(cipher.size()));
    } catch (...) {
        return {};
    }
}

std::string XxteaDecryptFromBase64(const std::string& text, const std::string& key) noexcept {
    try {
        const std::string cipher = Base64Decode(text);
        std::string plain;
        if (cipher.empty() || !XxteaDecrypt(cipher, key, plain))
            return {};
        // Everything from the first zero byte on is cut, so a plain text that holds zero bytes
        // comes back shortened.
        return plain.substr(0, plain.find('\0'));
    } catch (...) {
        return {};
    }
}
