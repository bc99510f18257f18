/*
 * Exercises the zip reader's C-style API end to end: archives are built in memory with BuildZip,
 * or read from a packed fixture next to the test program, then opened from memory or from a file
 * and listed, searched by name, and extracted to memory, to one file under a base folder, or whole
 * into a directory. Helpers wrap each handle in a unique_ptr that calls CloseZipArchive, read an
 * entry fully after asking its size, and turn FILETIMEs into 64-bit tick counts so times compare
 * as numbers. Each test checks the ZipResult codes as well as the bytes.
 */
#include "foundation/FileUtil.h"
#include "foundation/UniqueHandle.h"
#include "foundation/ZipReader.h"
#include "tests/foundation/ScratchTree.h"
#include "tests/foundation/ZipFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Deleter for ZipHandle, so an opened archive is closed when the test scope ends, even after a
// failed ASSERT returns early; unique_ptr never calls it for a null handle.
struct HandleCloser {
    void operator()(ZipArchiveHandle* handle) const { CloseZipArchive(handle); }
};
using ZipHandle = std::unique_ptr<ZipArchiveHandle, HandleCloser>;

// A null password opens without one, and a failed open leaves the ZipHandle null. The size is
// narrowed to unsigned, the width OpenZipArchiveMemory takes.
ZipHandle OpenMemory(const std::string& archive, const char* password = nullptr) {
    return ZipHandle(OpenZipArchiveMemory(archive.data(), static_cast<unsigned>(archive.size()), password));
}

// Only name and data are set, so the entry keeps the fixture defaults: deflated, no password,
// MS-DOS host, fixed DOS time.
ZipFixtureEntry Entry(const std::string& name, const std::string& data) {
    ZipFixtureEntry entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

// Appends numbered lines until the text reaches at least size characters, then cuts it to exactly
// size, so it compresses well without being one repeated byte; Text(5) gives "line ".
std::string Text(size_t size) {
    std::string text;
    for (size_t i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i) + " of the zip reader fixture\n";
    text.resize(size);
    return text;
}

// Looks up the entry's uncompressed size first and extracts into a buffer of exactly that size. On
// a failed lookup the code is kept in result and an empty string returns. An empty entry passes a
// null buffer with size 0 instead of &data[0].
std::string ExtractWhole(ZipArchiveHandle* handle, int index, ZipResult* result) {
    ZipEntryInfo entry{};
    *result = GetZipArchiveEntry(handle, index, &entry);
    if (*result != kZipOk)
        return {};
    std::string data(static_cast<size_t>(entry.uncompressedSize), '\0');
    *result = ExtractZipArchiveEntryToMemory(handle, index, data.empty() ? nullptr : &data[0],
                                             static_cast<unsigned>(data.size()));
    return data;
}

// Joins the two halves into one count of 100-nanosecond ticks, so times compare with EXPECT_EQ.
ULONGLONG Ticks(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Ten million ticks per second plus the ticks between 1601 and 1970: 1700000000 seconds gives
// 17000000000000000 + 116444736000000000 = 133444736000000000.
ULONGLONG UnixToTicks(ULONGLONG seconds) {
    return seconds * 10000000ull + 116444736000000000ull;
}

// Returns the last-write time and fills the other two. A failed lookup is only a non-fatal
// expectation, so zeroed times then come back.
FILETIME FileTimes(const std::wstring& path, FILETIME* creation, FILETIME* access) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    *creation = data.ftCreationTime;
    *access = data.ftLastAccessTime;
    return data.ftLastWriteTime;
}

// Resolves a fixture name against the directory GetModuleDirectory returns for a null module.
std::wstring FixtureFile(const wchar_t* name) {
    return GetModuleDirectory(nullptr) + name;
}

// The Info-ZIP archive the build packs with "zip -P" (see CMakeLists.txt).
const char kInfoZipPassword[] = "velkaro-pw";
// Expected content of the xml entry in the packed archive.
const char kInfoZipMainXml[] = "<Window size=\"400,300\"/>\n";

// Expected content of the big text entry: 3000 CRLF-terminated lines.
std::string InfoZipBigText() {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "Velkaro zip fixture line\r\n";
    return text;
}

} // namespace

TEST(ZipReader, zip_reader_lists_and_extracts_entries_from_memory_and_from_file) {
    const std::string small = "hello, skin";
    const std::string big = Text(70000); // several copy-buffer rounds
    ZipFixtureEntry stored = Entry("skin/stored.txt", small);
    // A stored entry exercises the path without inflation.
    stored.deflate = false;
    const std::string archive =
        BuildZip({Entry("skin/main.xml", "<Window/>"), stored, Entry("skin/big.txt", big), Entry("empty.txt", "")});

    ScratchTree scratch;
    const std::wstring archivePath = scratch.File(L"archive.zip");
    WriteFileBytes(archivePath, archive);
    ZipHandle fromMemory = OpenMemory(archive);
    ZipHandle fromFile(OpenZipArchiveFile(archivePath.c_str(), nullptr));
    // The same checks run on the memory handle and on the file handle over identical bytes, so
    // both open paths must agree.
    for (ZipArchiveHandle* handle : {fromMemory.get(), fromFile.get()}) {
        ASSERT_NE(handle, nullptr);
        EXPECT_TRUE(IsZipArchiveReader(handle));
        ZipEntryInfo entry{};
        // Index -1 describes the archive as a whole: index carries the entry count, 4 here, and
        // the name and size come back empty.
        ASSERT_EQ(GetZipArchiveEntry(handle, -1, &entry), kZipOk);
        EXPECT_EQ(entry.index, 4);
        EXPECT_STREQ(entry.name, L"");
        EXPECT_EQ(entry.uncompressedSize, 0);

        ASSERT_EQ(GetZipArchiveEntry(handle, 2, &entry), kZipOk);
        EXPECT_EQ(entry.index, 2);
        EXPECT_STREQ(entry.name, L"skin/big.txt");
        EXPECT_EQ(entry.uncompressedSize, static_cast<long>(big.size()));
        // The repeating text must shrink, which shows the entry really was deflated.
        EXPECT_LT(entry.compressedSize, entry.uncompressedSize);

        ZipResult result = 0;
        EXPECT_EQ(ExtractWhole(handle, 2, &result), big);
        EXPECT_EQ(result, kZipOk);
        EXPECT_EQ(ExtractWhole(handle, 1, &result), small); // going back to an earlier entry
        EXPECT_EQ(result, kZipOk);
        // An empty entry extracts as kZipOk with no bytes.
        EXPECT_EQ(ExtractWhole(handle, 3, &result), "");
        EXPECT_EQ(result, kZipOk);
        EXPECT_EQ(ExtractWhole(handle, 0, &result), "<Window/>");
        EXPECT_EQ(result, kZipOk);
    }
}

TEST(ZipReader, zip_reader_rejects_bad_handles_and_indexes) {
    const std::string archive = BuildZip({Entry("a.txt", "a"), Entry("b.txt", "b")});
    ZipHandle handle = OpenMemory(archive);
    ASSERT_NE(handle, nullptr);
    ZipEntryInfo entry{};
    char buffer[4];

    EXPECT_EQ(GetZipArchiveEntry(handle.get(), 2, &entry), kZipBadArgument); // the count itself
    EXPECT_EQ(GetZipArchiveEntry(handle.get(), -2, &entry), kZipBadArgument);
    // An index past the end is refused for extraction too, both to memory and to a file.
    EXPECT_EQ(ExtractZipArchiveEntryToMemory(handle.get(), 2, buffer, sizeof(buffer)), kZipBadArgument);
    EXPECT_EQ(ExtractZipArchiveEntryToFile(handle.get(), 5, L"x.txt"), kZipBadArgument);

    EXPECT_EQ(GetZipArchiveEntry(nullptr, 0, &entry), kZipBadArgument);
    EXPECT_EQ(CloseZipArchive(nullptr), kZipBadArgument);
    EXPECT_FALSE(IsZipArchiveReader(nullptr));
    // A handle that shares the real reader but has 2 in its first field is not taken as a reader.
    // Queries, searches and closing all answer kZipNotReader rather than kZipBadArgument.
    ZipArchiveHandle notReader{2, handle->reader};
    EXPECT_FALSE(IsZipArchiveReader(&notReader));
    EXPECT_EQ(GetZipArchiveEntry(&notReader, 0, &entry), kZipNotReader);
    EXPECT_EQ(FindZipArchiveEntry(&notReader, L"a.txt", true, nullptr, nullptr), kZipNotReader);
    EXPECT_EQ(CloseZipArchive(&notReader), kZipNotReader);
}

// Drive letters and leading slashes are dropped, each "name/.." pair collapses, and the remaining
// separators stay as stored; "C:/\\x.txt" loses the drive and both slashes.
TEST(ZipReader, zip_reader_cleans_entry_names) {
    const struct {
        const char* stored;
        const wchar_t* described;
    } cases[] = {
        {"C:\\skin\\a.png", L"skin\\a.png"}, {"/skin/a.png", L"skin/a.png"},     {"C:/\\x.txt", L"x.txt"},
        {"skin/../b.png", L"b.png"},         {"a/../b/../c/../d.txt", L"d.txt"}, {"a\\..\\b/..\\c\\../d.txt", L"d.txt"},
        {"../up.txt", L"../up.txt"}, // no slash before it: kept, and refused when unpacking
        {"plain.txt", L"plain.txt"},
    };
    std::vector<ZipFixtureEntry> entries;
    for (const auto& c : cases)
        entries.push_back(Entry(c.stored, "x"));
    const std::string archive = BuildZip(entries);
    ZipHandle handle = OpenMemory(archive);
    ASSERT_NE(handle, nullptr);
    // Rows are matched by index, so the table order is the archive order.
    for (int index = 0; index < static_cast<int>(entries.size()); ++index) {
        ZipEntryInfo entry{};
        ASSERT_EQ(GetZipArchiveEntry(handle.get(), index, &entry), kZipOk);
        EXPECT_STREQ(entry.name, cases[index].described) << cases[index].stored;
    }
}

TEST(ZipReader, zip_reader_finds_entries_by_name) {
    const std::string archive = BuildZip({Entry("skin/Main.xml", "main"), Entry("skin/img/bg.png", "png")});
    ZipHandle handle = OpenMemory(archive);
    ASSERT_NE(handle, nullptr);
    const struct {
        const wchar_t* asked;
        bool ignoreCase;
        int index;
    } cases[] = {
        {L"skin/img/bg.png", false, 1},         {L"skin\\img\\bg.png", false, 1},
        {L"\\\\skin//img\\\\bg.png", false, 1}, {L"SKIN/main.XML", true, 0},
        {L"SKIN/main.XML", false, -1},          {L"skin/Main.xml", false, 0},
        {L"skin/missing.png", true, -1},        {L"", true, -1},
    };
    for (const auto& c : cases) {
        // Starting at 99 shows that a miss writes -1 rather than leaving the output untouched.
        int index = 99;
        ZipEntryInfo entry{};
        const ZipResult result = FindZipArchiveEntry(handle.get(), c.asked, c.ignoreCase, &index, &entry);
        EXPECT_EQ(index, c.index) << c.asked;
        // The entry's own index is also set to -1 on a miss.
        EXPECT_EQ(entry.index, c.index) << c.asked;
        EXPECT_EQ(result, c.index >= 0 ? kZipOk : kZipNotFound) << c.asked;
    }
    // Both outputs may be null when only the result code matters.
    EXPECT_EQ(FindZipArchiveEntry(handle.get(), L"skin/img/bg.png", true, nullptr, nullptr), kZipOk);
    ZipResult result = 0;
    int index = -1;
    ASSERT_EQ(FindZipArchiveEntry(handle.get(), L"skin/main.xml", true, &index, nullptr), kZipOk);
    EXPECT_EQ(ExtractWhole(handle.get(), index, &result), "main");
}

TEST(ZipReader, zip_reader_converts_attributes_by_host) {
    const struct {
        std::uint16_t versionMadeBy;
        std::uint32_t external;
        DWORD attributes;
    } cases[] = {
        {0x0014, 0x01, FILE_ATTRIBUTE_READONLY},
        {0x0014, 0x26, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
        {0x0B14, 0x10, FILE_ATTRIBUTE_DIRECTORY},
        {0x031E, 0100644u << 16, FILE_ATTRIBUTE_ARCHIVE},
        {0x031E, 0100444u << 16, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {0x031E, 040755u << 16, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE},
    };
    std::vector<ZipFixtureEntry> entries;
    for (const auto& c : cases) {
        // Names e0, e1 and so on come from the vector size before each push.
        ZipFixtureEntry entry = Entry("e" + std::to_string(entries.size()), "x");
        entry.versionMadeBy = c.versionMadeBy;
        entry.externalAttributes = c.external;
        entries.push_back(entry);
    }
    const std::string archive = BuildZip(entries);
    ZipHandle handle = OpenMemory(archive);
    ASSERT_NE(handle, nullptr);
    for (int index = 0; index < static_cast<int>(entries.size()); ++index) {
        ZipEntryInfo entry{};
        ASSERT_EQ(GetZipArchiveEntry(handle.get(), index, &entry), kZipOk);
        EXPECT_EQ(entry.attributes, cases[index].attributes) << index;
    }
}

TEST(ZipReader, zip_reader_takes_times_from_dos_fields_and_ut_blocks) {
    ZipFixtureEntry dosOnly = Entry("dos.txt", "x");
    // The DOS date holds year minus 1980 in bits 9-15, the month in bits 5-8 and the day in bits
    // 0-4: 2024-03-15 gives 22528 + 96 + 15 = 22639.
    dosOnly.dosDate = static_cast<std::uint16_t>(((2024 - 1980) << 9) | (3 << 5) | 15);
    // The DOS time holds hours, minutes and halved seconds: 10:20:30 gives 20480 + 640 + 15 =
    // 21135.
    dosOnly.dosTime = static_cast<std::uint16_t>((10 << 11) | (20 << 5) | (30 / 2));
    ZipFixtureEntry modifiedOnly = Entry("mtime.txt", "x");
    // An unrelated two-byte extra block comes before the UT block, so the reader must step over
    // blocks by their sizes to reach it.
    modifiedOnly.localExtra = std::string("\x0a\x00\x02\x00zz", 6) + ExtendedTimestampBlock(1, {1700000000u});
    ZipFixtureEntry allThree = Entry("all.txt", "x");
    // Flags 7 set the modification, access and creation bits, and the times follow in that order.
    allThree.localExtra = ExtendedTimestampBlock(7, {1700000000u, 1700000100u, 1600000000u});
    const std::string archive = BuildZip({dosOnly, modifiedOnly, allThree});
    ZipHandle handle = OpenMemory(archive);
    ASSERT_NE(handle, nullptr);

    // DOS fields hold local time, so the expected value goes through the local-to-UTC conversion,
    // and all three times share it.
    SYSTEMTIME local{2024, 3, 0, 15, 10, 20, 30, 0};
    FILETIME localTime{}, expected{};
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localTime));
    ASSERT_TRUE(LocalFileTimeToFileTime(&localTime, &expected));
    ZipEntryInfo entry{};
    ASSERT_EQ(GetZipArchiveEntry(handle.get(), 0, &entry), kZipOk);
    EXPECT_EQ(Ticks(entry.modificationTime), Ticks(expected));
    EXPECT_EQ(Ticks(entry.accessTime), Ticks(expected));
    EXPECT_EQ(Ticks(entry.creationTime), Ticks(expected));

    ASSERT_EQ(GetZipArchiveEntry(handle.get(), 1, &entry), kZipOk);
    const ULONGLONG dosTicks = Ticks(entry.accessTime); // the DOS time stays where the block says nothing
    EXPECT_EQ(Ticks(entry.modificationTime), UnixToTicks(1700000000u));
    EXPECT_EQ(Ticks(entry.creationTime), dosTicks);
    // Makes sure the DOS time differs from the block's time, so the creation-time check above can
    // actually fail.
    EXPECT_NE(dosTicks, UnixToTicks(1700000000u));

    ASSERT_EQ(GetZipArchiveEntry(handle.get(), 2, &entry), kZipOk);
    EXPECT_EQ(Ticks(entry.modificationTime), UnixToTicks(1700000000u));
    EXPECT_EQ(Ticks(entry.accessTime), UnixToTicks(1700000100u));
    EXPECT_EQ(Ticks(entry.creationTime), UnixToTicks(1600000000u));
}

TEST(ZipReader, zip_reader_extracts_to_memory_in_pieces) {
    const std::string data = Text(5000);
    const std::string archive = BuildZip({Entry("a.txt", data), Entry("b.txt", "other")});
    ZipHandle handle = OpenMemory(archive);
    ASSERT_NE(handle, nullptr);
    std::string collected;
    char piece[1500];
    // kZipMoreData means bytes remain, and each call continues where the last one stopped; at most
    // 10 calls are made.
    ZipResult result = kZipMoreData;
    for (int call = 0; call < 10 && result == kZipMoreData; ++call) {
        std::fill(std::begin(piece), std::end(piece), '\0');
        result = ExtractZipArchiveEntryToMemory(handle.get(), 0, piece, sizeof(piece));
        // Appends only what is still missing, because the last piece is padded with zeros: 5000
        // bytes arrive as 1500, 1500, 1500 and 500.
        collected.append(piece, std::min(sizeof(piece), data.size() - collected.size()));
    }
    EXPECT_EQ(result, kZipOk);
    EXPECT_EQ(collected, data);
    // A finished entry asked for again starts over: the skin loads one image more than once.
    for (int round = 0; round < 2; ++round) {
        std::string whole(data.size(), '\0');
        EXPECT_EQ(ExtractZipArchiveEntryToMemory(handle.get(), 0, &whole[0], static_cast<unsigned>(whole.size())),
                  kZipOk);
        EXPECT_EQ(whole, data) << round;
    }
}

TEST(ZipReader, zip_reader_decrypts_with_the_password_and_rejects_a_wrong_one) {
    const std::string secret = Text(3000);
    ZipFixtureEntry plain = Entry("plain.txt", "not encrypted");
    ZipFixtureEntry encrypted = Entry("secret.txt", secret);
    encrypted.password = "s3cret";
    // A stored entry with a data descriptor covers the other source of the password check byte.
    ZipFixtureEntry streamed = Entry("streamed.txt", "stored with a data descriptor");
    streamed.password = "s3cret";
    streamed.dataDescriptor = true;
    streamed.deflate = false;
    const std::string archive = BuildZip({plain, encrypted, streamed});

    ZipHandle right = OpenMemory(archive, "s3cret");
    ASSERT_NE(right, nullptr);
    ZipResult result = 0;
    // An unencrypted entry still reads when the handle has a password.
    EXPECT_EQ(ExtractWhole(right.get(), 0, &result), "not encrypted");
    EXPECT_EQ(result, kZipOk);
    EXPECT_EQ(ExtractWhole(right.get(), 1, &result), secret);
    EXPECT_EQ(result, kZipOk);
    EXPECT_EQ(ExtractWhole(right.get(), 2, &result), "stored with a data descriptor");
    EXPECT_EQ(result, kZipOk);

    // A wrong password and no password both open the archive, but every encrypted entry then fails
    // with kZipWrongPassword.
    for (const char* password : {"wrong", static_cast<const char*>(nullptr)}) {
        ZipHandle wrong = OpenMemory(archive, password);
        ASSERT_NE(wrong, nullptr);
        ExtractWhole(wrong.get(), 1, &result);
        EXPECT_EQ(result, kZipWrongPassword);
        ExtractWhole(wrong.get(), 2, &result);
        EXPECT_EQ(result, kZipWrongPassword);
        ScratchTree scratch;
        ASSERT_EQ(SetZipArchiveBaseDir(wrong.get(), scratch.path().c_str()), kZipOk);
        EXPECT_EQ(ExtractZipArchiveEntryToFile(wrong.get(), 1, L"secret.txt"), kZipWrongPassword);
        // A refused entry leaves no file behind.
        EXPECT_FALSE(FileExists(scratch.File(L"secret.txt").c_str()));
    }
    ScratchTree scratch;
    // The whole-archive unpack fails when the password is wrong.
    EXPECT_FALSE(ExtractZipToDirectory(archive.data(), static_cast<unsigned>(archive.size()), scratch.path(), "wrong"));
}

TEST(ZipReader, zip_reader_reads_an_info_zip_password_archive) {
    const std::wstring path = FixtureFile(L"infozip_password.zip");
    ZipHandle handle(OpenZipArchiveFile(path.c_str(), kInfoZipPassword));
    ASSERT_NE(handle, nullptr) << "fixture missing next to the test program";
    int index = -1;
    ZipEntryInfo entry{};
    // The name is asked with other letter case and backslashes, so the case-insensitive search
    // must match it.
    ASSERT_EQ(FindZipArchiveEntry(handle.get(), L"skin\\BIG.txt", true, &index, &entry), kZipOk);
    ZipResult result = 0;
    EXPECT_EQ(ExtractWhole(handle.get(), index, &result), InfoZipBigText());
    EXPECT_EQ(result, kZipOk);
    // A case-sensitive search with the exact stored name.
    ASSERT_EQ(FindZipArchiveEntry(handle.get(), L"skin/main.xml", false, &index, &entry), kZipOk);
    EXPECT_EQ(ExtractWhole(handle.get(), index, &result), kInfoZipMainXml);
    EXPECT_EQ(result, kZipOk);

    ZipHandle wrong(OpenZipArchiveFile(path.c_str(), "not-the-password"));
    ASSERT_NE(wrong, nullptr);
    // index still points at the xml entry found just above.
    ExtractWhole(wrong.get(), index, &result);
    EXPECT_EQ(result, kZipWrongPassword);

    const std::string bytes = ReadFileBytes(path);
    ScratchTree scratch;
    const std::wstring target = scratch.File(L"skin");
    // Unpacks from memory into a folder that does not exist yet.
    ASSERT_TRUE(ExtractZipToDirectory(bytes.data(), static_cast<unsigned>(bytes.size()), target, kInfoZipPassword));
    EXPECT_EQ(ReadFileBytes(target + L"\\skin\\big.txt"), InfoZipBigText());
}

TEST(ZipReader, zip_reader_reports_damaged_archives) {
    ScratchTree scratch;
    EXPECT_EQ(OpenZipArchiveFile(scratch.File(L"missing.zip").c_str(), nullptr), nullptr);
    const std::string garbage(300, 'x');
    EXPECT_EQ(OpenMemory(garbage), nullptr);
    const std::string whole = BuildZip({Entry("a.txt", Text(4000))});
    // Cutting the last 30 bytes removes the end record, so the archive cannot be opened.
    EXPECT_EQ(OpenMemory(whole.substr(0, whole.size() - 30)), nullptr); // end record cut off
    // Null data with a nonzero size is refused.
    EXPECT_EQ(OpenZipArchiveMemory(nullptr, 10, nullptr), nullptr);

    // Damaged deflate data, and intact data whose CRC does not match.
    std::string brokenData = whole;
    // The 30-byte local header and the five-byte name end at byte 35, so bytes 60 to 89 fall
    // inside the deflate stream.
    for (size_t at = 60; at < 90; ++at)
        brokenData[at] = static_cast<char>(brokenData[at] ^ 0x5A);
    ZipFixtureEntry badCrc = Entry("a.txt", Text(4000));
    // One flipped bit in the stored CRC: the data still inflates, and only the final check can
    // fail.
    badCrc.crcXor = 0x1;
    for (const std::string& archive : {brokenData, BuildZip({badCrc})}) {
        ZipHandle handle = OpenMemory(archive);
        ASSERT_NE(handle, nullptr);
        ZipResult result = 0;
        ExtractWhole(handle.get(), 0, &result);
        // Both a damaged stream and a CRC mismatch report kZipDataError, for extraction to memory
        // and to a file.
        EXPECT_EQ(result, kZipDataError);
        ASSERT_EQ(SetZipArchiveBaseDir(handle.get(), scratch.path().c_str()), kZipOk);
        EXPECT_EQ(ExtractZipArchiveEntryToFile(handle.get(), 0, L"a.txt"), kZipDataError);
    }
}

TEST(ZipReader, zip_reader_failed_extraction_leaves_no_partial_file) {
    ScratchTree scratch;
    ZipFixtureEntry badCrc = Entry("report.txt", Text(50000));
    // The top bit is flipped, after 50000 bytes have been written out.
    badCrc.crcXor = 0x80000000u;
    const std::string archive = BuildZip({badCrc});
    ZipHandle handle = OpenMemory(archive);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(SetZipArchiveBaseDir(handle.get(), scratch.path().c_str()), kZipOk);

    // The folder "new" is created, but no file appears in it.
    EXPECT_EQ(ExtractZipArchiveEntryToFile(handle.get(), 0, L"new\\report.txt"), kZipDataError);
    EXPECT_FALSE(FileExists(scratch.File(L"new\\report.txt").c_str()));
    // An existing file keeps its old content.
    WriteFileBytes(scratch.File(L"report.txt"), "old content");
    EXPECT_EQ(ExtractZipArchiveEntryToFile(handle.get(), 0, L"report.txt"), kZipDataError);
    EXPECT_EQ(ReadFileBytes(scratch.File(L"report.txt")), "old content");
    // No temporary file stays behind either.
    WIN32_FIND_DATAW found{};
    // FindFirstFileW succeeding shows the first failed call did create "new"; the count below
    // shows nothing else is in it.
    UniqueFindHandle find(FindFirstFileW(scratch.File(L"new\\*").c_str(), &found));
    ASSERT_TRUE(find);
    int names = 0;
    do {
        ++names;
    } while (FindNextFileW(find.get(), &found));
    EXPECT_EQ(names, 2); // "." and ".."
}

TEST(ZipReader, extract_zip_to_directory_unpacks_folders_files_times_and_attributes) {
    ScratchTree scratch;
    ZipFixtureEntry folder = Entry("data/", "");
    // 0x10 marks a directory for an MS-DOS host.
    folder.externalAttributes = 0x10;
    ZipFixtureEntry readOnly = Entry("data/conf/readonly.ini", "[a]\r\nb=1\r\n");
    readOnly.versionMadeBy = 0x031E;
    readOnly.externalAttributes = 0100444u << 16;
    // Flags 3 give only the modification and access times.
    readOnly.localExtra = ExtendedTimestampBlock(3, {1600000000u, 1600000500u});
    ZipFixtureEntry empty = Entry("data/empty.bin", "");
    empty.localExtra = ExtendedTimestampBlock(7, {1500000000u, 1450000000u, 1400000000u});
    const std::string archive = BuildZip({folder, readOnly, empty, Entry("top.txt", "top")});
    // The target is three levels deep and does not exist, so the unpack must create the whole
    // chain.
    const std::wstring target = scratch.File(L"deep\\er\\target");

    ASSERT_TRUE(ExtractZipToDirectory(archive.data(), static_cast<unsigned>(archive.size()), target, nullptr));
    // Times first: reading a file may move its access time.
    FILETIME creation{}, access{};
    FILETIME modified = FileTimes(target + L"\\data\\conf\\readonly.ini", &creation, &access);
    EXPECT_EQ(Ticks(modified), UnixToTicks(1600000000u));
    EXPECT_EQ(Ticks(access), UnixToTicks(1600000500u));
    const DWORD attributes = GetFileAttributesW((target + L"\\data\\conf\\readonly.ini").c_str());
    // A Unix mode without write bits becomes read-only on disk.
    EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(ReadFileBytes(target + L"\\top.txt"), "top");
    EXPECT_EQ(ReadFileBytes(target + L"\\data\\conf\\readonly.ini"), "[a]\r\nb=1\r\n");

    modified = FileTimes(target + L"\\data\\empty.bin", &creation, &access);
    EXPECT_EQ(Ticks(modified), UnixToTicks(1500000000u));
    EXPECT_EQ(Ticks(access), UnixToTicks(1450000000u));
    // WINE: the creation time is not kept (it reads back as the modification time), so it is not checked.
    EXPECT_TRUE(FileExists((target + L"\\data\\empty.bin").c_str()));
    EXPECT_EQ(ReadFileBytes(target + L"\\data\\empty.bin"), "");

    // Null data and a zero size both fail before anything is unpacked.
    EXPECT_FALSE(ExtractZipToDirectory(nullptr, 10, target, nullptr));
    EXPECT_FALSE(ExtractZipToDirectory(archive.data(), 0, target, nullptr));
}

TEST(ZipReader, extract_zip_to_directory_refuses_names_that_leave_the_folder) {
    // Each name climbs out, is or ends in "..", pairs a drive letter with a relative path, or uses
    // a colon to name a data stream.
    const char* const hostile[] = {
        "../evil.txt", "..\\evil.txt", "sub/../../evil.txt", "C:..\\evil.txt",
        "ok/..",       "x/../..",      "stream.txt:hidden",  "..",
    };
    for (const char* name : hostile) {
        ScratchTree scratch;
        const std::wstring target = scratch.File(L"target");
        // A valid entry comes first, so all names must be checked before any file is written.
        const std::string archive = BuildZip({Entry("first.txt", "first"), Entry(name, "evil")});
        EXPECT_FALSE(ExtractZipToDirectory(archive.data(), static_cast<unsigned>(archive.size()), target, nullptr))
            << name;
        EXPECT_FALSE(FileExists(scratch.File(L"evil.txt").c_str())) << name;
        EXPECT_FALSE(FileExists((target + L"\\first.txt").c_str())) << name << ": nothing is written";
    }

    // The single-entry call refuses a relative target that climbs out of the base folder.
    ScratchTree scratch;
    const std::string archive = BuildZip({Entry("a.txt", "a")});
    ZipHandle handle = OpenMemory(archive);
    ASSERT_NE(handle, nullptr);
    const std::wstring base = scratch.File(L"base");
    ASSERT_EQ(SetZipArchiveBaseDir(handle.get(), base.c_str()), kZipOk);
    // A relative target is resolved under the base folder, and one that climbs out of it gets
    // kZipBadArgument.
    EXPECT_EQ(ExtractZipArchiveEntryToFile(handle.get(), 0, L"..\\out.txt"), kZipBadArgument);
    EXPECT_FALSE(FileExists(scratch.File(L"out.txt").c_str()));
    // A missing subfolder of a relative target is created under the base folder.
    EXPECT_EQ(ExtractZipArchiveEntryToFile(handle.get(), 0, L"in\\a.txt"), kZipOk);
    EXPECT_EQ(ReadFileBytes(base + L"\\in\\a.txt"), "a");
    // An absolute target is the caller's own choice.
    EXPECT_EQ(ExtractZipArchiveEntryToFile(handle.get(), 0, scratch.File(L"abs.txt").c_str()), kZipOk);
    EXPECT_EQ(ReadFileBytes(scratch.File(L"abs.txt")), "a");
}
