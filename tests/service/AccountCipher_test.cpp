#include "service/AccountCipher.h"
#include "service/ReplyDecoder.h"

#include <gtest/gtest.h>

#include <string>

TEST(AccountCipher, rsa_hex_round_trip_and_block_sizes) {
    const struct {
        size_t length;
        size_t hexChars;
    } cases[] = {{1, 256}, {116, 256}, {117, 256}, {118, 512}, {234, 512}, {235, 768}};
    for (const auto& c : cases) {
        std::string plain;
        for (size_t i = 0; i < c.length; ++i)
            plain += static_cast<char>('a' + i % 26);
        const std::string hex = RsaEncryptHex(plain);
        EXPECT_EQ(hex.size(), c.hexChars) << c.length;
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << c.length;
        EXPECT_EQ(RsaDecryptHex(hex), plain) << c.length;
    }
    EXPECT_EQ(RsaEncryptHex(""), "");
    // A random pad makes every encryption different; each still decrypts.
    EXPECT_NE(RsaEncryptHex("token"), RsaEncryptHex("token"));
}

TEST(AccountCipher, lenient_decryption_of_saved_values) {
    EXPECT_EQ(RsaDecryptHex(""), "");
    const std::string short63(63, 'x');
    EXPECT_EQ(RsaDecryptHex(short63), short63); // values saved in plain text stay readable
    EXPECT_EQ(RsaDecryptHex(std::string(64, '0')), "");
    // A block that does not decrypt adds nothing; the blocks around it still do.
    const std::string first = RsaEncryptHex(std::string(117, 'a'));
    const std::string last = RsaEncryptHex("tail");
    EXPECT_EQ(RsaDecryptHex(first + std::string(256, '1') + last), std::string(117, 'a') + "tail");
    // Upper-case digits read the same; a trailing part shorter than a block is ignored.
    std::string upper = last;
    for (char& c : upper)
        c = static_cast<char>(toupper(c));
    EXPECT_EQ(RsaDecryptHex(upper + "abc"), "tail");
}

// A reply's "data" is decrypted as the saved values are; only an object or an array there cannot be read at all.
TEST(AccountCipher, reply_data_is_decrypted_like_saved_values) {
    const std::string token = "{\"token\":\"t\"}";
    const struct {
        std::string reply;
        bool readable;
        std::string text;
        bool payload; // the text is a JSON object
    } cases[] = {
        {"{}", true, "", false},
        {R"({"data": ""})", true, "", false},
        {R"({"data": null})", true, "", false},
        {R"({"data": ")" + RsaEncryptHex(token) + R"("})", true, token, true},
        {R"({"data": "{\"token\":\"t\"}"})", true, token, true}, // shorter than 64: taken as it is
        {R"({"data": ")" + std::string(64, '0') + R"("})", true, "", false},
        {R"({"data": ")" + std::string(256, 'z') + R"("})", true, "", false},
        {R"({"data": 12345})", true, "12345", false},
        {R"({"data": {"token": "t"}})", false, "", false},
        {R"({"data": ["t"]})", false, "", false},
    };
    for (const auto& c : cases) {
        Json::Value root;
        ASSERT_TRUE(ParseJson(c.reply, &root)) << c.reply;
        std::string text = "unchanged";
        EXPECT_EQ(DecryptDataText(root, &text), c.readable) << c.reply;
        EXPECT_EQ(text, c.text) << c.reply;
        Json::Value payload;
        EXPECT_EQ(DecryptPayload(root, &payload), c.payload) << c.reply;
    }
}

TEST(AccountCipher, machine_key_is_aes_of_the_guid_digest_in_base64) {
    // Values computed independently with another AES implementation and the same built-in key.
    EXPECT_EQ(AesEncryptToBase64("abc"), "ctPeZvDpFSxDeTHJVoVVHQ==");
    EXPECT_EQ(AesEncryptToBase64(""), "");
    const std::wstring key = MachineKeyFromGuid(L"6f1e3c52-9a4b-4f1d-8c2e-1b7a5d9e0f34");
    EXPECT_EQ(key, L"Ivpec66++XBrv3vBCCFxFaA3Cl0TI9G9+oWGwzIug74=");
    EXPECT_EQ(key.size(), 44u);
    EXPECT_NE(MachineKeyFromGuid(L"6f1e3c52-9a4b-4f1d-8c2e-1b7a5d9e0f35"), key);
}
