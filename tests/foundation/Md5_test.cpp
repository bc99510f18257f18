// MD5 against RFC 1321's test suite and block-boundary digests computed independently.
#include "foundation/Md5.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One input and its expected digest as 32 lowercase hex digits.
struct DigestCase {
    std::string input;
    const char* digest;
};

std::vector<DigestCase> Cases() {
    // 1536 bytes cycling through every byte value six times, spanning 24 blocks of 64 bytes.
    std::string allBytes;
    for (int i = 0; i < 6 * 256; ++i)
        allBytes += static_cast<char>(i & 0xff);
    return {
        // RFC 1321, appendix A.5
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // zero bytes count; padding at 55/56 and 63/64/65 bytes
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
        {std::string(3, '\0'), "693e9af84d3dfcc71e640e005bdc5e2e"},
        {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        {std::string(63, 'x'), "7dc2ca208106a2f703567bdff99d8981"},
        {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
        {std::string(65, 'x'), "1bc932052302d074bdec39795fe00cf6"},
        {allBytes, "c259f7f1b5fca7d023b80019cca127c9"},
    };
}

TEST(md5, string_digests_match_the_published_values) {
    for (const DigestCase& c : Cases()) {
        SCOPED_TRACE(c.input.size());
        // A fresh CMd5A for each case, so no state carries over from the digest before.
        EXPECT_EQ(CMd5A().GetStringMd5(c.input), c.digest);
    }
}

TEST(md5, updates_in_pieces_give_the_same_digest) {
    // Splits the 1536-byte case at 1, 55, 64, 100 and 1535, with an empty update in between. Each
    // split must give the same digest as the whole input at once.
    const DigestCase whole = Cases().back();
    for (size_t split : {size_t{1}, size_t{55}, size_t{64}, size_t{100}, size_t{1535}}) {
        CMd5A md5;
        Md5Context context;
        md5.Init(&context);
        const auto* bytes = reinterpret_cast<const unsigned char*>(whole.input.data());
        md5.Update(&context, bytes, split);
        md5.Update(&context, bytes + split, 0);
        md5.Update(&context, bytes + split, whole.input.size() - split);
        unsigned char digest[16];
        md5.Final(digest, &context);
        char hex[33];
        for (int i = 0; i < 16; ++i)
            sprintf(hex + 2 * i, "%02x", digest[i]);
        EXPECT_EQ(std::string(hex), whole.digest) << "split at " << split;
        // A zero count after Final shows that Final clears the context.
        EXPECT_EQ(context.count[0], 0u) << "the context is cleared";
    }
}

TEST(md5, file_digest_covers_every_byte_and_a_missing_file_gives_empty) {
    ScratchFolder folder;
    for (const DigestCase& c : Cases()) {
        SCOPED_TRACE(c.input.size());
        // A non-ASCII file name checks that wide paths work. The same file is overwritten for each
        // case.
        const std::wstring path = folder.File(L"数据.bin");
        WriteFileBytes(path, c.input);
        EXPECT_EQ(CMd5A().GetFileMd5(path), c.digest);
    }
    // A missing file gives an empty string instead of a digest.
    EXPECT_EQ(CMd5A().GetFileMd5(folder.File(L"missing.bin")), "");
}

} // namespace
