/*
 * Tests the file helpers in a scratch folder: creating nested folders, checking existence, reading
 * a file into a string, deleting files and whole trees, and finding the program's folder.
 */
#include "foundation/FileUtil.h"
#include "tests/foundation/ScratchTree.h"

#include <gtest/gtest.h>

TEST(FileUtil, create_directory_tree_makes_missing_parents) {
    ScratchTree scratch;
    // Mixes backslashes and slashes, so both must count as separators.
    const std::wstring deep = scratch.File(L"a\\b/c\\d");
    EXPECT_TRUE(CreateDirectoryTree(deep));
    EXPECT_NE(GetFileAttributesW(deep.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_TRUE(CreateDirectoryTree(deep)) << "an existing folder";
    EXPECT_TRUE(CreateDirectoryTree(scratch.File(L"trailing\\"))) << "a trailing backslash";
    EXPECT_NE(GetFileAttributesW(scratch.File(L"trailing").c_str()), INVALID_FILE_ATTRIBUTES);
    // A path with no separator fails, and so does an empty path.
    EXPECT_FALSE(CreateDirectoryTree(L"velkaro-no-separator-folder"));
    EXPECT_FALSE(CreateDirectoryTree(L""));
    WriteFileBytes(scratch.File(L"file"), "x");
    // Creation fails when a file stands where a parent folder would go.
    EXPECT_FALSE(CreateDirectoryTree(scratch.File(L"file\\sub"))) << "a file stands in the way";
}

TEST(FileUtil, file_exists_sees_files_and_folders) {
    ScratchTree scratch;
    WriteFileBytes(scratch.File(L"present.txt"), "x");
    EXPECT_TRUE(FileExists(scratch.File(L"present.txt").c_str()));
    EXPECT_TRUE(FileExists(scratch.path().c_str()));
    EXPECT_FALSE(FileExists(scratch.File(L"absent.txt").c_str()));
    // The cast picks the wide-character overload for a null pointer.
    EXPECT_FALSE(FileExists(static_cast<const wchar_t*>(nullptr)));
    EXPECT_FALSE(FileExists(L""));
}

TEST(FileUtil, read_file_to_string_stops_at_the_first_zero_byte) {
    ScratchTree scratch;
    // A zero byte ends the read, so "ab\0cd" gives "ab". The 100000-byte case checks that a large
    // file is read whole.
    const struct {
        std::string content;
        std::string expected;
    } cases[] = {
        {"plain text\r\n", "plain text\r\n"},
        {std::string("ab\0cd", 5), "ab"},
        {"", ""},
        {std::string(100000, 'z'), std::string(100000, 'z')},
    };
    for (const auto& c : cases) {
        WriteFileBytes(scratch.File(L"f.bin"), c.content);
        EXPECT_EQ(ReadFileToString(scratch.File(L"f.bin")), c.expected);
    }
    EXPECT_EQ(ReadFileToString(scratch.File(L"missing.bin")), "");
}

TEST(FileUtil, delete_path_removes_a_file_or_a_whole_tree) {
    ScratchTree scratch;
    ASSERT_TRUE(CreateDirectoryTree(scratch.File(L"tree\\sub")));
    WriteFileBytes(scratch.File(L"tree\\sub\\a.txt"), "a");
    WriteFileBytes(scratch.File(L"tree\\b.txt"), "b");
    // The read-only file inside the tree must not stop DeletePath from removing the tree.
    SetFileAttributesW(scratch.File(L"tree\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteFileBytes(scratch.File(L"single.txt"), "s");

    EXPECT_EQ(DeletePath(scratch.File(L"single.txt")), 0);
    EXPECT_FALSE(FileExists(scratch.File(L"single.txt").c_str()));
    EXPECT_EQ(DeletePath(scratch.File(L"tree")), 0);
    EXPECT_FALSE(FileExists(scratch.File(L"tree").c_str()));
    // DeletePath returns 0 on success and nonzero for a path that does not exist.
    EXPECT_NE(DeletePath(scratch.File(L"never-there")), 0);
}

TEST(FileUtil, get_module_directory_names_the_program_folder) {
    const std::wstring folder = GetModuleDirectory(nullptr);
    ASSERT_FALSE(folder.empty());
    // The folder ends in a backslash, so a file name can be appended to it directly.
    EXPECT_EQ(folder.back(), L'\\');
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // rfind with position 0 is true only when the folder is a prefix of the program path.
    EXPECT_EQ(std::wstring(program).rfind(folder, 0), 0u);
    EXPECT_TRUE(FileExists((folder + L"foundation_tests.exe").c_str()));
}
