// Base64 as tables: RFC 4648 vectors, padding, and where decoding stops.
#include "foundation/Base64.h"

#include <gtest/gtest.h>

namespace {

// For each vector, both encoders must give the text and decoding must give back the bytes. A
// negative length or a null pointer makes Base64EncodeString return an empty string.
TEST(base64, encodes_the_rfc_4648_vectors_and_binary) {
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00\xfb", 4), "//4A+w=="},
    };
    for (const auto& c : cases) {
        const int length = static_cast<int>(c.bytes.size());
        EXPECT_EQ(Base64Encode(reinterpret_cast<const unsigned char*>(c.bytes.data()), length), c.text);
        EXPECT_EQ(Base64EncodeString(c.bytes.data(), length), c.text);
        EXPECT_EQ(Base64Decode(c.text), c.bytes);
    }
    EXPECT_EQ(Base64EncodeString("abc", -1), "");
    EXPECT_EQ(Base64EncodeString(nullptr, 3), "");
}

// Decoding keeps the bytes of the characters before the first one outside the alphabet, whether
// that is "=", a line break, a blank, "!" or a zero byte. A leftover group of two or three
// characters still yields one or two bytes.
TEST(base64, decoding_stops_at_padding_line_breaks_and_foreign_characters) {
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"Zm9vYmFy", "foobar"},
        {"Zm9v\r\nYmFy", "foo"},
        {"Zm9v\nYmFy", "foo"},
        {"Zm9v YmFy", "foo"},
        {"Zm9v!YmFy", "foo"},
        {"Zg==Zm9v", "f"},
        {"Zm9=vYmFy", "fo"},
        {"=Zm9v", ""},
        {"Zm9vY", "foo"},   // a single character left over gives nothing
        {"Zm9vYm", "foob"}, // two give one byte
        {"Zm9vYmE", "fooba"},
        {"Z", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64Decode(c.text), c.bytes) << "text \"" << c.text << "\"";
    // The explicit length keeps the zero byte inside the text, so decoding has to stop there
    // itself.
    EXPECT_EQ(Base64Decode(std::string("Zm9v\0YmFy", 9)), "foo");
}

TEST(base64, alphabet_membership) {
    // Covers every char value, high-bit ones included. Only letters, digits, "+" and "/" count as
    // members, and "=" does not.
    for (int c = -128; c < 128; ++c) {
        const char ch = static_cast<char>(c);
        const bool expected =
            (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '+' || ch == '/';
        EXPECT_EQ(IsBase64Char(ch), expected) << "character " << c;
    }
}

} // namespace
