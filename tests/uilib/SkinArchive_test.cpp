/*
 * Checks that the packed fixture skin is encrypted under its password and how ReadSkinFile reports
 * sizes and lookups. The first test opens the archive directly with each password, while the
 * second installs the fixture with UseFixtureSkinArchive before any ReadSkinFile call.
 */
#include "foundation/ZipReader.h"
#include "uilib/core/SkinFile.h"
#include "uilib/core/XmlDocument.h"

#include "tests/uilib/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SkinUITest;

// The build packs the fixture skin as it packs the programs' skins: every entry behind the password, so an archive
// that went out unencrypted (or under another password) shows here and not first on a user's machine.
TEST(SkinArchive, the_packed_skin_opens_only_with_its_password) {
    ASSERT_NE(nullptr, FixtureSkinData());
    const struct {
        const char* password;
        bool readable;
    } rows[] = {{nullptr, false}, {"wrong password", false}, {FIXTURE_SKIN_PASSWORD, true}};
    for (const auto& row : rows) {
        const std::string label = row.password != nullptr ? row.password : "(none)";
        // The archive opens and its entries are found even without the password; only extracting
        // their contents fails.
        ZipArchiveHandle* archive = OpenZipArchiveMemory(FixtureSkinData(), FixtureSkinSize(), row.password);
        ASSERT_NE(nullptr, archive) << label;
        for (const wchar_t* name : {L"Layout.xml", L"images/dot.png"}) {
            int index = -1;
            ZipEntryInfo entry = {};
            ASSERT_EQ(kZipOk, FindZipArchiveEntry(archive, name, false, &index, &entry)) << label;
            ASSERT_GT(entry.uncompressedSize, 0);
            std::vector<char> bytes(static_cast<size_t>(entry.uncompressedSize));
            const ZipResult result =
                ExtractZipArchiveEntryToMemory(archive, index, bytes.data(), static_cast<unsigned>(bytes.size()));
            if (row.readable) {
                EXPECT_EQ(kZipOk, result) << label;
                // A readable layout starts with a UTF-8 byte order mark and '<', a readable
                // picture with the PNG signature.
                const std::string start(bytes.begin(), bytes.begin() + 4);
                EXPECT_EQ(name[0] == L'L' ? std::string("\xEF\xBB\xBF<") : std::string("\x89PNG"), start);
            } else {
                EXPECT_NE(kZipOk, result) << label;
                // The buffer is sized exactly, so kZipMoreData would wrongly pass a failed read as
                // merely short of space.
                EXPECT_NE(kZipMoreData, result) << label;
            }
        }
        CloseZipArchive(archive);
    }
}

TEST(SkinArchive, entries_are_read_whole_up_to_the_size_limit) {
    UseFixtureSkinArchive();
    std::vector<BYTE> bytes;
    // "layout.XML" is found although the entry is "Layout.xml", and 1 MiB leaves room to learn the
    // real size.
    ASSERT_EQ(SkinUI::SkinFileStatus::Ok, SkinUI::ReadSkinFile(L"layout.XML", 1u << 20, bytes));
    const DWORD size = static_cast<DWORD>(bytes.size());
    ASSERT_GT(size, 3u);
    EXPECT_EQ(SkinUI::SkinFileStatus::Ok, SkinUI::ReadSkinFile(L"Layout.xml", size, bytes));
    EXPECT_EQ(size, bytes.size());
    // A limit one byte below the size fails as TooLarge and leaves the buffer empty.
    EXPECT_EQ(SkinUI::SkinFileStatus::TooLarge, SkinUI::ReadSkinFile(L"Layout.xml", size - 1, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(SkinUI::SkinFileStatus::Empty, SkinUI::ReadSkinFile(L"Empty.xml", size, bytes));
    // "images" only prefixes entry names, so it counts as missing.
    EXPECT_EQ(SkinUI::SkinFileStatus::EntryMissing, SkinUI::ReadSkinFile(L"images", size, bytes));

    SkinUI::CXmlDocument document;
    EXPECT_FALSE(document.LoadFromFile(L"Empty.xml"));
    EXPECT_STREQ(L"File is empty", document.GetErrorMessage());
}
