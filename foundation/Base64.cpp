#include "foundation/Base64.h"

#include <cstring>

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned char ValueOf(char c) noexcept {
    return static_cast<unsigned char>(std::strchr(Alphabet, c) - Alphabet);
}

} // namespace

std::string Base64Encode(const unsigned char* data, int length) {
    std::string out;
    if (length <= 0 || !data)
        return out;
    out.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
    int i = 0;
    for (; i + 2 < length; i += 3) {
        const unsigned triple = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        out += Alphabet[triple >> 18 & 0x3f];
        out += Alphabet[triple >> 12 & 0x3f];
        out += Alphabet[triple >> 6 & 0x3f];
        out += Alphabet[triple & 0x3f];
    }
    if (i < length) {
        const bool pair = i + 1 < length;
        const unsigned triple = data[i] << 16 | (pair ? data[i + 1] << 8 : 0);
        out += Alphabet[triple >> 18 & 0x3f];
        out += Alphabet[triple >> 12 & 0x3f];
        out += pair ? Alphabet[triple >> 6 & 0x3f] : '=';
        out += '=';
    }
    return out;
}

std::string Base64EncodeString(const char* data, int length) {
    return Base64Encode(reinterpret_cast<const unsigned char*>(data), length);
}

std::string Base64Decode(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned char group[4];
    int filled = 0;
    for (char c : text) {
        if (c == '=' || !IsBase64Char(c))
            break;
        group[filled++] = ValueOf(c);
        if (filled == 4) {
            out += static_cast<char>(group[0] << 2 | group[1] >> 4);
            out += static_cast<char>((group[1] & 0x0f) << 4 | group[2] >> 2);
            out += static_cast<char>((group[2] & 0x03) << 6 | group[3]);
            filled = 0;
        }
    }
    if (filled >= 2)
        out += static_cast<char>(group[0] << 2 | group[1] >> 4);
    if (filled == 3)
        out += static_cast<char>((group[1] & 0x0f) << 4 | group[2] >> 2);
    return out;
}

bool IsBase64Char(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
