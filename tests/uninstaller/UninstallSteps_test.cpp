// The uninstall steps against scratch folders and the real uninstall entry (32-bit view), which the fixture
// removes again: the file list, deletion only inside the installation folder, the shortcut and the keys.
#include "uninstaller/UninstallSteps.h"
#include "uninstaller/UninstallerUtil.h"

#include "tests/uninstaller/UninstallerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// How the uninstall after this file step ends when every later removal succeeds.
UninstallEnding EndingWhenEverythingElseGoes(const FileStepResult& files) {
    // The plan is built from the file step's result alone; the calls below then report every
    // shortcut, registry and own-file removal as successful, so the returned ending depends only
    // on what the file step left.
    UninstallPlan plan(files);
    if (plan.RemovesShortcutsAndRegistry()) {
        plan.ShortcutsLeft({});
        RegistryStepResult registry;
        // As in the shortcut and registry test, the entry counts as gone only when the plan
        // removes everything; with Removal::ClientOnly it stays, so the uninstaller can be run
        // again.
        registry.entryGone = plan.HowFar() == Removal::Everything;
        plan.RegistryLeft(registry);
    }
    // The own files are asked for only after RegistryLeft: the plan test expects RemovesOwnFiles
    // to be false until the registry result is known.
    if (plan.RemovesOwnFiles())
        plan.OwnFilesLeft({});
    return plan.Ending();
}

} // namespace

// Each row is split into a vector that already holds "kept", which shows that SplitByAnyOf appends
// to its output instead of clearing it.
TEST(UninstallerText, split_by_any_of_and_the_folder_of_a_path) {
    struct Split {
        std::wstring text;
        std::vector<std::wstring> parts;
    };
    // "\a\\b\" gives "", "a", "b": a leading separator yields one empty first part, while doubled
    // and trailing separators add none. Empty text still yields one empty part, and "/" splits
    // like "\" because both are in the separator set.
    for (const Split& row : {Split{L"\\a\\\\b\\", {L"", L"a", L"b"}}, Split{L"", {L""}}, Split{L"abc", {L"abc"}},
                             Split{L"a/b\\c", {L"a", L"b", L"c"}}}) {
        std::vector<std::wstring> parts{L"kept"};
        SplitByAnyOf(row.text, parts, L"\\/");
        std::vector<std::wstring> expected{L"kept"};
        expected.insert(expected.end(), row.parts.begin(), row.parts.end());
        EXPECT_EQ(expected, parts) << testing::PrintToString(row.text);
    }
    EXPECT_EQ(L"Tamsel.exe", FileNameFromPath(L"D:\\Games\\Velkaro\\Tamsel.exe"));
    // The folder keeps its trailing backslash, so a file name can be appended to it directly.
    EXPECT_EQ(L"D:\\Games\\Velkaro\\", FolderOfPath(L"D:\\Games\\Velkaro\\Tamsel.exe"));
    // FolderOfPath gives nothing when there is no separator, and also when the path already ends
    // in one. "D:\Games\Velkaro\" has no file name after its last backslash, so it is not treated
    // as a folder followed by a file.
    for (const wchar_t* noFolder : {L"", L"Tamsel.exe", L"D:\\Games\\Velkaro\\"})
        EXPECT_EQ(L"", FolderOfPath(noFolder)) << testing::PrintToString(std::wstring(noFolder));
}

// The list is read in order and stops at the first entry whose name is empty, absent or null, or
// that is not an object. A number or boolean name is turned into its text and kept ("12", "true"),
// but an object name ends the list. Anything that is not a complete JSON array, including empty
// text, yields no names. The UTF-8 row shows that names are converted to wide strings with their
// backslashes intact.
TEST(UninstallerFileList, names_end_at_the_first_empty_or_malformed_entry) {
    struct Row {
        const char* text;
        std::vector<std::wstring> names;
    };
    const Row rows[] = {
        {R"([{"name":"a"},{"name":""},{"name":"b"}])", {L"a"}},
        {R"([{"name":"a"},{"other":1},{"name":"b"}])", {L"a"}},
        {R"([{"name":"a"},{"name":null},{"name":"b"}])", {L"a"}},
        {R"([{"name":"a"},"b",{"name":"c"}])", {L"a"}},
        {R"([{"name":12},{"name":true},{"name":{"x":1}},{"name":"d"}])", {L"12", L"true"}},
        {u8R"([{"name":"皮肤\\主页.xml"},{"name":"bin"}])", {L"皮肤\\主页.xml", L"bin"}},
        {R"({"name":"a"})", {}},
        {R"([{"name":"a"})", {}},
        {"", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.names, ParseUninstallFileList(row.text)) << row.text;
}

TEST(UninstallerFileList, names_that_could_leave_the_installation_folder_are_refused) {
    const std::wstring folder = L"C:\\P\\Velkaro\\";
    struct Row {
        const wchar_t* name;
        const wchar_t* path;
    };
    const Row rows[] = {
        {L"Velkaro.exe", L"C:\\P\\Velkaro\\Velkaro.exe"},
        {L"skin/main.xml", L"C:\\P\\Velkaro\\skin\\main.xml"},
        {L"update\\\\", L"C:\\P\\Velkaro\\update"},
        {L"..\\other", L""},
        {L"skin\\..\\..\\x", L""},
        {L"...\\x", L""},
        {L".", L""},
        {L"\\Windows", L""},
        {L"\\\\server\\share", L""},
        {L"D:\\data", L""},
        {L"C:x", L""},
        {L"file.txt:stream", L""},
        {L"\\", L""},
        {L"*.txt", L""},
        {L"skin\\*", L""},
        {L"?.dll", L""},
        {L"<.txt", L""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.path, ResolveInstalledPath(folder, row.name)) << testing::PrintToString(std::wstring(row.name));
    // An empty folder never yields a path, even for a plain file name, so a bare name can never
    // resolve against the current folder.
    EXPECT_EQ(L"", ResolveInstalledPath(L"", L"Velkaro.exe")) << "without a folder nothing is named";
}

TEST(UninstallerFileList, only_listed_files_and_folders_inside_the_installation_folder_go) {
    ScratchTree scratch;
    // The folder ends in a backslash, in the same form ResolveInstalledPath was given above.
    const std::wstring install = scratch.File(L"Velkaro") + L"\\";
    ASSERT_TRUE(CreateDirectoryTree(install + L"skin\\images"));
    WriteFileBytes(install + L"Velkaro.exe", "x");
    WriteFileBytes(install + L"skin\\images\\a.png", "x");
    WriteFileBytes(install + L"keep.txt", "x");
    WriteFileBytes(install + L"b.txt", "x");
    // outside.txt is a sibling of the installation folder and can be reached only through the
    // "..\" entry in the list.
    WriteFileBytes(scratch.File(L"outside.txt"), "x");

    // The list names the client's program, the folder skin, the outside file through "..", a
    // missing file, an empty name that ends the list, and then b.txt. The third argument is the
    // uninstaller's own path.
    const FileStepResult result =
        DeleteListedFiles(install,
                          R"([{"name":"Velkaro.exe"},{"name":"skin"},{"name":"..\\outside.txt"},)"
                          R"({"name":"missing.dll"},{"name":""},{"name":"b.txt"}])",
                          install + L"Tamsel.exe");
    // FilesRemain comes from b.txt being named after the end of the list, not from keep.txt: an
    // unlisted file that is never named is not reported in notListed. missing.dll is not reported
    // at all.
    EXPECT_EQ(FileListOutcome::FilesRemain, result.outcome);
    EXPECT_EQ(std::vector<std::wstring>{L"b.txt"}, result.notListed) << "b.txt, listed past the empty name, is left";
    EXPECT_FALSE(FileExists(install + L"Velkaro.exe"));
    EXPECT_FALSE(FileExists(install + L"skin")) << "a listed folder goes with its contents";
    EXPECT_TRUE(FileExists(scratch.File(L"outside.txt"))) << "nothing outside the installation folder";
    EXPECT_TRUE(FileExists(install + L"keep.txt"));
    EXPECT_TRUE(FileExists(install + L"b.txt")) << "the list ended at the empty name";

    // With no folder the step stops before reading the list, so keep.txt in the real folder
    // survives even though the list names it.
    EXPECT_EQ(FileListOutcome::NoInstallFolder, DeleteListedFiles(L"", R"([{"name":"keep.txt"}])", L"").outcome);
    EXPECT_TRUE(FileExists(install + L"keep.txt"));
}

TEST(UninstallerFileList, names_are_literal_and_wildcards_delete_nothing) {
    ScratchTree scratch;
    const std::wstring install = scratch.File(L"Velkaro") + L"\\";
    ASSERT_TRUE(CreateDirectoryTree(install + L"skin"));
    const std::vector<std::wstring> files = {L"Velkaro.exe", L"a.txt", L"b.dll", L"skin\\main.xml", L"skin\\c.png"};
    for (const std::wstring& file : files)
        WriteFileBytes(install + file, "x");

    // Every name here is refused by ResolveInstalledPath, so none of them matches a file. The step
    // reports NothingFound rather than an error, and no pattern is expanded.
    EXPECT_EQ(FileListOutcome::NothingFound,
              DeleteListedFiles(install,
                                R"([{"name":"*.txt"},{"name":"?.dll"},{"name":"skin\\*"},)"
                                R"({"name":"skin\\*.*"},{"name":"*"},{"name":"<.txt"}])",
                                install + L"Tamsel.exe")
                  .outcome);
    for (const std::wstring& file : files)
        EXPECT_TRUE(FileExists(install + file)) << testing::PrintToString(file);
}

// The host-made fixture (make-link-fixture.sh): install\cache and install\data\linked are folder links to outside.
TEST(UninstallerFileList, a_listed_link_goes_as_a_link_and_nothing_behind_it_is_touched) {
    // The path is fixed because the host's script makes the links there, outside any scratch
    // folder.
    const std::wstring fixture = L"C:\\velkaro-link-fixture\\";
    const std::wstring install = fixture + L"install\\";
    const std::wstring kept = fixture + L"outside\\keep.txt";
    // keep.txt lies behind the cache link. Its survival is what shows that deletion did not follow
    // the link.
    ASSERT_TRUE(FileExists(kept)) << "the fixture test makes it before this program runs";
    // The files this test deletes are its own to make again: the host makes only the links, once per run, and the
    // test program may run again in that run (ctest --repeat).
    ASSERT_TRUE(CreateDirectoryTree(install + L"data"));
    WriteFileBytes(install + L"Velkaro.exe", "own");
    WriteFileBytes(install + L"data\\own.txt", "own");
    // The test makes sure that cache really is a reparse point before relying on it; otherwise the
    // checks below would prove nothing about links.
    const DWORD link = GetFileAttributesW((install + L"cache").c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, link);
    ASSERT_NE(0u, link & FILE_ATTRIBUTE_REPARSE_POINT) << "the system shows the folder link as a link";

    // WINE: the host's links cannot be removed (below), so what is left of them makes the uninstall incomplete.
    const FileListOutcome outcome = DeleteListedFiles(install,
                                                      R"([{"name":"cache\\keep.txt"},{"name":"cache"},{"name":"data"},)"
                                                      R"({"name":"Velkaro.exe"}])",
                                                      install + L"Tamsel.exe")
                                        .outcome;
    // Either outcome is accepted because under Wine the host's links cannot be removed, and what
    // is left of them makes the step report FilesRemain.
    EXPECT_TRUE(outcome == FileListOutcome::Complete || outcome == FileListOutcome::FilesRemain);
    EXPECT_TRUE(FileExists(kept)) << "nothing behind a link is deleted";
    EXPECT_FALSE(FileExists(install + L"Velkaro.exe"));
    EXPECT_FALSE(FileExists(install + L"data\\own.txt")) << "the real contents of a listed folder go";
    // WINE: a host symbolic link cannot be removed through Wine (RemoveDirectoryW fails with 145), so the links
    // may stay here; on Windows they go. Either way they are still links, never emptied targets.
    for (const wchar_t* name : {L"cache", L"data\\linked"}) {
        const DWORD left = GetFileAttributesW((install + name).c_str());
        EXPECT_TRUE(left == INVALID_FILE_ATTRIBUTES || (left & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            << testing::PrintToString(std::wstring(name));
    }
}

// The uninstaller's own files are Tamsel.exe, Tamsel.dat and log2.log. The step never deletes
// them: it returns the listed ones that exist as ownFiles, in that order, so they can go at the
// very end. Every row also passes the result through EndingWhenEverythingElseGoes, to show how the
// uninstall would end if all later steps succeeded.
TEST(UninstallerFileList, the_step_keeps_the_uninstallers_own_files_and_tells_what_is_left) {
    using Names = std::vector<std::wstring>;
    const Names all = {L"Velkaro.exe", L"skin.txt", L"log2.log", L"cache\\a.bin", L"Tamsel.exe", L"Tamsel.dat"};
    const char* everything = R"([{"name":"Velkaro.exe"},{"name":"skin.txt"},{"name":"cache"},{"name":"Tamsel.exe"},)"
                             R"({"name":"Tamsel.dat"},{"name":"log2.log"}])";
    const Names own = {L"Tamsel.exe", L"Tamsel.dat", L"log2.log"};
    struct Row {
        const char* what;
        const char* list;
        const wchar_t* held; // opened without delete sharing while the step runs; null: none
        Names present;       // the files of the folder before the step
        FileListOutcome outcome;
        Names notDeleted, notListed, ownFiles;
        bool clientGone, uninstallerKept;
        Names left;
        UninstallEnding ending;
    };
    // Rows to compare: a file held inside cache is reported as the listed name "cache", not as the
    // inner file. With Tamsel.dat absent, uninstallerKept is false and the ending becomes
    // DeleteByHand instead of RunAgain. The lower-case "velkaro.exe" still removes Velkaro.exe, so
    // clientGone is true. Names listed after an empty name, or files the list never names, also
    // lead to DeleteByHand.
    const Row rows[] = {
        {"everything listed",
         everything,
         nullptr,
         all,
         FileListOutcome::Complete,
         {},
         {},
         own,
         true,
         true,
         own,
         UninstallEnding::Complete},
        {"a file in use",
         everything,
         L"skin.txt",
         all,
         FileListOutcome::FilesRemain,
         {L"skin.txt"},
         {},
         own,
         true,
         true,
         {L"skin.txt", L"log2.log", L"Tamsel.exe", L"Tamsel.dat"},
         UninstallEnding::RunAgain},
        {"a file in use inside a listed folder",
         everything,
         L"cache\\a.bin",
         all,
         FileListOutcome::FilesRemain,
         {L"cache"},
         {},
         own,
         true,
         true,
         {L"cache\\a.bin", L"log2.log", L"Tamsel.exe", L"Tamsel.dat"},
         UninstallEnding::RunAgain},
        {"the client's program in use",
         everything,
         L"Velkaro.exe",
         all,
         FileListOutcome::FilesRemain,
         {L"Velkaro.exe"},
         {},
         own,
         false,
         true,
         {L"Velkaro.exe", L"log2.log", L"Tamsel.exe", L"Tamsel.dat"},
         UninstallEnding::RunAgain},
        {"a file in use and no list beside the uninstaller",
         everything,
         L"skin.txt",
         {L"Velkaro.exe", L"skin.txt", L"log2.log", L"Tamsel.exe"},
         FileListOutcome::FilesRemain,
         {L"skin.txt"},
         {},
         {L"Tamsel.exe", L"log2.log"},
         true,
         false,
         {L"skin.txt", L"log2.log", L"Tamsel.exe"},
         UninstallEnding::DeleteByHand},
        {"only the uninstaller's own files are left from an earlier run",
         everything,
         nullptr,
         own,
         FileListOutcome::Complete,
         {},
         {},
         own,
         true,
         true,
         own,
         UninstallEnding::Complete},
        {"an empty name in the middle",
         R"([{"name":"velkaro.exe"},{"name":""},{"name":"skin.txt"},)"
         R"({"name":"Tamsel.exe"}])",
         nullptr,
         all,
         FileListOutcome::FilesRemain,
         {},
         {L"skin.txt", L"Tamsel.exe"},
         {},
         true,
         true,
         {L"skin.txt", L"log2.log", L"cache\\a.bin", L"Tamsel.exe", L"Tamsel.dat"},
         UninstallEnding::DeleteByHand},
        {"an old list naming only the log",
         R"([{"name":"log2.log"}])",
         nullptr,
         all,
         FileListOutcome::FilesRemain,
         {},
         {L"Velkaro.exe"},
         {L"log2.log"},
         false,
         true,
         all,
         UninstallEnding::DeleteByHand},
        {"names that match nothing",
         R"([{"name":"gone.dll"},{"name":"old\\x.png"},{"name":"..\\Velkaro.exe"}])",
         nullptr,
         all,
         FileListOutcome::NothingFound,
         {},
         {},
         {},
         false,
         false,
         all,
         UninstallEnding::NothingDeleted},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchTree scratch;
        const std::wstring install = scratch.File(L"Velkaro") + L"\\";
        ASSERT_TRUE(CreateDirectoryTree(install + L"cache"));
        for (const std::wstring& file : row.present)
            WriteFileBytes(install + file, "x");
        // Open without sharing deletion, as a program that still runs holds its files.
        UniqueKernelHandle held;
        // Opening with FILE_SHARE_READ only makes any delete of that file fail while the handle is
        // open, the way a running program's files behave; the handle lasts through the step and
        // the checks below.
        if (row.held != nullptr)
            held.reset(CreateFileW((install + row.held).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   0, nullptr));
        // Only the files in row.present exist, plus the always-created cache folder. A listed name
        // that is missing therefore shows how the step treats files that are already gone.
        const FileStepResult result = DeleteListedFiles(install, row.list, install + L"Tamsel.exe");
        EXPECT_EQ(row.outcome, result.outcome);
        EXPECT_EQ(row.notDeleted, result.notDeleted);
        EXPECT_EQ(row.notListed, result.notListed);
        Names ownFiles;
        for (const std::wstring& file : row.ownFiles)
            ownFiles.push_back(install + file);
        EXPECT_EQ(ownFiles, result.ownFiles) << "kept for the end, the log last";
        EXPECT_EQ(row.clientGone, result.clientGone);
        EXPECT_EQ(row.uninstallerKept, result.uninstallerKept);
        EXPECT_EQ(row.ending, EndingWhenEverythingElseGoes(result));
        // Each name in all is checked both ways: it must exist exactly when the row lists it as
        // left. For cache\a.bin this also stands for the cache folder.
        for (const std::wstring& file : all) {
            const bool left = std::find(row.left.begin(), row.left.end(), file) != row.left.end();
            EXPECT_EQ(left, FileExists(install + file)) << testing::PrintToString(file);
        }
    }
}

TEST(UninstallerFileList, the_uninstallers_own_files_go_last_and_what_stays_is_told) {
    ScratchTree scratch;
    const std::wstring install = scratch.File(L"Velkaro") + L"\\";
    ASSERT_TRUE(CreateDirectoryTree(install));
    const std::vector<std::wstring> own = {install + L"Tamsel.exe", install + L"Tamsel.dat", install + L"log2.log"};
    for (const std::wstring& file : own)
        WriteFileBytes(file, "x");
    // The uninstaller's program is held open so its delete fails. The other two must still be
    // deleted: one failure does not stop the rest.
    UniqueKernelHandle held(
        CreateFileW(own[0].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // DeleteOwnFiles returns the paths it could not delete, here only the held one.
    EXPECT_EQ(std::vector<std::wstring>{own[0]}, DeleteOwnFiles(own));
    EXPECT_FALSE(FileExists(own[1]));
    EXPECT_FALSE(FileExists(own[2]));
    held.reset();
    // On the second call, the two files already deleted are not reported, since a missing file
    // counts as removed. Once the handle is released, the last one goes too, and the result is
    // empty.
    EXPECT_EQ(std::vector<std::wstring>{}, DeleteOwnFiles(own));
    EXPECT_FALSE(FileExists(own[0]));
}

TEST(UninstallerFileList, only_the_clients_own_folder_is_an_installation_folder) {
    ScratchTree scratch;
    const std::wstring client = scratch.File(L"client") + L"\\";
    const std::wstring listOnly = scratch.File(L"list-only") + L"\\";
    const std::wstring other = scratch.File(L"other") + L"\\";
    const std::wstring programFolder = scratch.File(L"program-folder") + L"\\";
    // programFolder gets a folder named Velkaro.exe, which shows that only a file of that name
    // marks the client's folder.
    for (const std::wstring& folder : {client, listOnly, other, programFolder + L"Velkaro.exe"})
        ASSERT_TRUE(CreateDirectoryTree(folder));
    WriteFileBytes(client + L"Velkaro.exe", "x");
    WriteFileBytes(listOnly + L"Tamsel.dat", "[]");
    WriteFileBytes(other + L"canary.txt", "x");
    struct Row {
        std::wstring folder;
        bool client;
    };
    // A folder counts if it holds Velkaro.exe as a file or holds only Tamsel.dat. The drive root,
    // an empty string, a path without its trailing backslash and a UNC share all count as no
    // installation folder, whatever they contain.
    const Row rows[] = {
        {client, true},
        {listOnly, true},
        {other, false},
        {programFolder, false},
        {L"C:\\", false},
        {L"", false},
        {client.substr(0, client.size() - 1), false},
        {L"\\\\server\\share\\", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.client, IsClientInstallFolder(row.folder)) << testing::PrintToString(row.folder);

    // Nothing is deleted in a folder that is not the client's.
    EXPECT_EQ(FileListOutcome::NotInstallFolder,
              DeleteListedFiles(other, R"([{"name":"canary.txt"}])", other + L"Tamsel.exe").outcome);
    EXPECT_TRUE(FileExists(other + L"canary.txt"));
}

TEST_F(UninstallEntryTest, an_entry_naming_a_drives_root_or_temp_deletes_nothing_there) {
    const std::wstring canary = L"C:\\velkaro-uninstall-canary.txt";
    const FixedPathFiles rootFiles{{canary, L"C:\\Velkaro.exe"}};
    WriteFileBytes(canary, "x");
    WriteFileBytes(L"C:\\Velkaro.exe", "x"); // even a file named as the client's program does not make it the client's
    // The list in TEMP names both root files, so only the folder check stands between this list
    // and their deletion.
    WriteFileBytes(temp + L"\\Tamsel.dat", R"([{"name":"velkaro-uninstall-canary.txt"},{"name":"Velkaro.exe"}])");
    WriteFileBytes(temp + L"\\Velkaro.exe", "x");
    // One entry points at the drive root and one at TEMP itself. Both folders hold a Velkaro.exe
    // file, and both must still be refused.
    for (const std::wstring& uninstallString : {std::wstring(L"C:\\Tamsel.exe"), temp + L"\\Tamsel.exe"}) {
        WriteEntry(uninstallString, L"");
        EXPECT_EQ(FileListOutcome::NotInstallFolder, UninstallFilesStep().outcome)
            << testing::PrintToString(uninstallString);
    }
    EXPECT_TRUE(FileExists(canary));
    EXPECT_TRUE(FileExists(std::wstring(L"C:\\Velkaro.exe")));
    EXPECT_TRUE(FileExists(temp + L"\\Velkaro.exe"));
}

TEST_F(UninstallEntryTest, file_step_reads_the_folder_from_the_entry_and_only_its_own_list_from_temp) {
    const std::wstring install = scratch.File(L"Velkaro") + L"\\";
    ASSERT_TRUE(CreateDirectoryTree(install));
    WriteFileBytes(install + L"Velkaro.exe", "x");
    WriteFileBytes(install + L"keep.txt", "x");
    WriteEntry(install + L"Tamsel.exe", L"");
    // ReadInstallFolder takes the folder of the entry's uninstall string, with its trailing
    // backslash, so it equals install exactly.
    EXPECT_EQ(install, ReadInstallFolder());
    const char* own = R"([{"name":"Velkaro.exe"}])";
    struct Row {
        const char* what;
        const char* tempList;
        const char* installList;
        FileListOutcome outcome;
    };
    // In this order: the rows that delete nothing come before the one that deletes the client's program.
    const Row rows[] = {
        {"a list left by another installation's uninstall", R"([{"name":"keep.txt"}])", own, FileListOutcome::Missing},
        {"the copy of the folder's own list", own, own, FileListOutcome::Complete},
    };
    // The list in TEMP is used only when it has the same content as the folder's own Tamsel.dat.
    // In the first row they differ, the step reports Missing, and it deletes nothing.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFileBytes(temp + L"\\Tamsel.dat", row.tempList);
        WriteFileBytes(install + L"Tamsel.dat", row.installList);
        EXPECT_EQ(row.outcome, UninstallFilesStep().outcome);
        // Velkaro.exe must still exist exactly when the outcome is not Complete.
        EXPECT_EQ(row.outcome != FileListOutcome::Complete, FileExists(install + L"Velkaro.exe"));
        // keep.txt is never in the folder's own list, so it survives even when the list in TEMP
        // names it.
        EXPECT_TRUE(FileExists(install + L"keep.txt"));
    }
}

TEST_F(UninstallEntryTest, an_entry_without_a_usable_folder_deletes_nothing) {
    WriteFileBytes(temp + L"\\Tamsel.dat", R"([{"name":"keep.txt"}])");
    // A relative path is written here on purpose. If a bare name were ever resolved without a
    // folder, this file would be the one deleted.
    WriteFileBytes(L"keep.txt", "x"); // in the current folder, where a bare name would resolve
    // A bare name, a rooted path without a drive, a relative path and an empty string all give no
    // usable folder, so the step ends at NoInstallFolder.
    for (const wchar_t* uninstallString : {L"Tamsel.exe", L"\\Tamsel.exe", L"Velkaro\\Tamsel.exe", L""}) {
        WriteEntry(uninstallString, L"");
        EXPECT_EQ(L"", ReadInstallFolder()) << testing::PrintToString(std::wstring(uninstallString));
        EXPECT_EQ(FileListOutcome::NoInstallFolder, UninstallFilesStep().outcome);
        EXPECT_TRUE(FileExists(std::wstring(L"keep.txt")));
    }
    // The file is removed here because it sits in the current folder and not in the scratch tree.
    DeleteFileW(L"keep.txt");
}

TEST_F(UninstallEntryTest, a_list_that_cannot_be_read_is_told_apart_from_one_that_was_deleted) {
    const std::wstring install = scratch.File(L"Velkaro") + L"\\";
    ASSERT_TRUE(CreateDirectoryTree(install));
    WriteFileBytes(install + L"Velkaro.exe", "x");
    WriteEntry(install + L"Tamsel.exe", L"");
    struct Row {
        const char* what;
        const char* list; // null: no list file
        bool tempSet;
        FileListOutcome outcome;
    };
    // The outcomes tell apart an absent or empty list (Missing), text that is not a JSON array
    // (Malformed), an array whose first name ends it at once (NoNames), and an unset TEMP
    // (NoTempFolder). In every case Velkaro.exe stays.
    const Row rows[] = {
        {"no list file", nullptr, true, FileListOutcome::Missing},
        {"empty list file", "", true, FileListOutcome::Missing},
        {"not JSON", "[{\"name\":", true, FileListOutcome::Malformed},
        {"not an array", R"({"name":"Velkaro.exe"})", true, FileListOutcome::Malformed},
        {"no entries", "[]", true, FileListOutcome::NoNames},
        {"first name empty", R"([{"name":""},{"name":"Velkaro.exe"}])", true, FileListOutcome::NoNames},
        {"first name null", R"([{"name":null},{"name":"Velkaro.exe"}])", true, FileListOutcome::NoNames},
        {"TEMP unset", R"([{"name":"Velkaro.exe"}])", false, FileListOutcome::NoTempFolder},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The previous row's list is deleted first, so the "no list file" row really has none.
        DeleteFileW((temp + L"\\Tamsel.dat").c_str());
        if (row.list != nullptr)
            WriteFileBytes(temp + L"\\Tamsel.dat", row.list);
        // Unsetting TEMP means the list cannot be located at all, even though the file still lies
        // in the fixture's temp folder.
        if (!row.tempSet)
            SetEnvironmentVariableW(L"TEMP", nullptr);
        EXPECT_EQ(row.outcome, UninstallFilesStep().outcome);
        // TEMP is restored after every row, so later rows and the fixture see the temp folder
        // again.
        SetEnvironmentVariableW(L"TEMP", temp.c_str());
        EXPECT_TRUE(FileExists(install + L"Velkaro.exe"));
    }
}

TEST_F(UninstallEntryTest, shortcut_and_registry_steps_remove_what_points_at_the_removed_programs) {
    using Names = std::vector<std::wstring>;
    const std::wstring start = L"启动Korvessa.lnk";
    const std::wstring uninstall = L"卸载Korvessa.lnk";
    struct Row {
        const char* what;
        Removal removal;
        Names inStartMenu; // files of the client's Start Menu folder before; empty: the folder is empty
        bool startMenuFolder;
        Names startMenuLeft; // what is left in it afterwards
        bool startMenuFolderLeft, entryLeft, iconLeft;
    };
    // ClientOnly removes only what starts the client: the start shortcut goes, while the uninstall
    // shortcut, the folder and the entry stay, and DisplayIcon still goes. Everything also removes
    // the uninstall shortcut and the entry. The folder goes only once it is empty, so a user's
    // notes.txt keeps it.
    const Row rows[] = {
        {"everything goes", Removal::Everything, {start, uninstall}, true, {}, false, false, false},
        {"what points at the client goes",
         Removal::ClientOnly,
         {start, uninstall},
         true,
         {uninstall},
         true,
         true,
         false},
        {"a file of the user's keeps the folder",
         Removal::Everything,
         {start, uninstall, L"notes.txt"},
         true,
         {L"notes.txt"},
         true,
         false,
         false},
        {"an empty folder goes", Removal::Everything, {}, true, {}, false, false, false},
        {"no folder", Removal::Everything, {}, false, {}, false, false, false},
    };
    const std::wstring startMenu = scratch.File(L"Start Menu");
    const std::wstring folder = startMenu + L"\\Korvessa";
    const std::wstring neighbour = startMenu + L"\\Other\\Other.lnk";
    const std::wstring shortcut = scratch.File(L"Korvessa.lnk");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(CreateDirectoryTree(startMenu + L"\\Other"));
        WriteFileBytes(neighbour, "link");
        // When the row wants no folder, the short-circuit skips creating it, and the assertion
        // still passes.
        ASSERT_TRUE(!row.startMenuFolder || CreateDirectoryTree(folder));
        for (const std::wstring& file : row.inStartMenu)
            WriteFileBytes(folder + L"\\" + file, "link");
        WriteFileBytes(shortcut, "link");
        // The entry's second value is the desktop shortcut path. Every row expects that shortcut
        // to be deleted, whatever the removal.
        WriteEntry(scratch.File(L"Velkaro\\Tamsel.exe"), shortcut);
        WriteEntryValue(L"DisplayIcon", scratch.File(L"Velkaro\\Velkaro.exe"));
        WriteUserKey();

        // DeleteShortcutStep returns the shortcuts it could not delete. An empty result means none
        // were refused, including when there was nothing to delete.
        EXPECT_EQ(std::vector<std::wstring>{}, DeleteShortcutStep(row.removal, folder));
        const RegistryStepResult registry = DeleteRegistryStep(row.removal);
        EXPECT_EQ(row.removal == Removal::Everything, registry.entryGone);
        EXPECT_FALSE(registry.iconLeft);
        EXPECT_FALSE(registry.settingsLeft);
        EXPECT_FALSE(FileExists(shortcut)) << "the desktop shortcut starts the client";
        for (const std::wstring& file : {start, uninstall, std::wstring(L"notes.txt")}) {
            const bool left =
                std::find(row.startMenuLeft.begin(), row.startMenuLeft.end(), file) != row.startMenuLeft.end();
            EXPECT_EQ(left, FileExists(folder + L"\\" + file)) << testing::PrintToString(file);
        }
        EXPECT_EQ(row.startMenuFolderLeft, FileExists(folder));
        EXPECT_TRUE(FileExists(neighbour)) << "nothing else of the Start Menu is touched";
        EXPECT_EQ(row.entryLeft, EntryExists());
        EXPECT_EQ(row.entryLeft, EntryHasValue(L"UninstallString"));
        EXPECT_EQ(row.iconLeft, EntryHasValue(L"DisplayIcon"));
        EXPECT_FALSE(UserKeyExists()) << "the saved account goes with the client's program";
        // The folder is removed between rows so that each row starts with only its own files.
        DeletePath(folder);
    }
    // What is already gone counts as removed, not as refused.
    const RegistryStepResult again = DeleteRegistryStep(Removal::Everything);
    // The last row removed everything. Running the step again on an entry that is already gone
    // must report entryGone, not a refusal.
    EXPECT_TRUE(again.entryGone && !again.iconLeft && !again.settingsLeft) << "the entry is already gone";
    EXPECT_EQ(std::vector<std::wstring>{}, DeleteShortcutStep(Removal::Everything, folder)) << "nothing to delete";
}

// The shortcut value is tried as a folder named like a shortcut, as a plain document, and as the
// scratch folder itself. Only a real shortcut file may be deleted, so each must survive, and none
// is reported as refused.
TEST_F(UninstallEntryTest, a_shortcut_value_naming_anything_but_a_shortcut_file_deletes_nothing) {
    const std::wstring folder = scratch.File(L"Desktop.lnk");
    ASSERT_TRUE(CreateDirectoryTree(folder));
    const std::wstring document = scratch.File(L"notes.txt");
    WriteFileBytes(document, "x");
    for (const std::wstring& value : {folder, document, scratch.path()}) {
        WriteEntry(scratch.File(L"Velkaro\\Tamsel.exe"), value);
        // The empty Start Menu folder argument keeps the Start Menu part of the step out of this
        // test.
        EXPECT_EQ(std::vector<std::wstring>{}, DeleteShortcutStep(Removal::Everything, L""));
        EXPECT_TRUE(FileExists(value)) << testing::PrintToString(value);
    }
}

TEST(UninstallerFileList, a_list_that_does_not_know_the_whole_folder_leaves_all_of_it_to_the_user) {
    ScratchTree scratch;
    const std::wstring install = scratch.File(L"Velkaro") + L"\\";
    ASSERT_TRUE(CreateDirectoryTree(install + L"cache"));
    for (const wchar_t* file : {L"Velkaro.exe", L"skin.txt", L"Torv.exe", L"Tamsel.exe", L"Tamsel.dat", L"log2.log"})
        WriteFileBytes(install + file, "x");
    // An old list naming only the log: the log goes last, everything else stays.
    const FileStepResult onlyLog = DeleteListedFiles(install, R"([{"name":"log2.log"}])", install + L"Tamsel.exe");
    EXPECT_EQ(
        (std::vector<std::wstring>{L"Velkaro.exe", L"Tamsel.dat", L"Tamsel.exe", L"Torv.exe", L"cache", L"skin.txt"}),
        onlyLog.folderLeft)
        << "what the list leaves first, then the rest of the folder but the log";
    // A complete list leaves nothing for the user, whatever else is in the folder.
    WriteFileBytes(install + L"notes.txt", "x");
    // The own files and notes.txt are not listed, yet the outcome is Complete and folderLeft is
    // empty. Unlisted files only count once some listed name was skipped.
    const FileStepResult complete = DeleteListedFiles(
        install, R"([{"name":"Velkaro.exe"},{"name":"skin.txt"},{"name":"Torv.exe"},{"name":"cache"}])",
        install + L"Tamsel.exe");
    EXPECT_EQ(FileListOutcome::Complete, complete.outcome);
    EXPECT_EQ(std::vector<std::wstring>{}, complete.folderLeft);
}

// The FileStepResult is built by hand, so every combination of file outcome and later refusals can
// be tried without touching the disk or the registry.
TEST(UninstallerPlan, what_goes_after_the_files_and_how_the_uninstall_ends) {
    using Names = std::vector<std::wstring>;
    const std::wstring folder = L"C:\\Games\\Velkaro\\";
    const std::wstring desktop = L"C:\\users\\u\\Desktop\\Korvessa.lnk";
    struct Files {
        FileListOutcome outcome;
        Names notDeleted, notListed;
        bool clientGone, uninstallerKept;
    };
    // clientGone and uninstallerKept decide how far the later steps go. Compare inUse, where the
    // uninstaller is kept so only ClientOnly follows, with inUseNoList, where it is not and
    // Everything follows.
    const Files complete{FileListOutcome::Complete, {}, {}, true, true};
    const Files inUse{FileListOutcome::FilesRemain, {L"update.exe"}, {}, true, true};
    const Files clientInUse{FileListOutcome::FilesRemain, {L"Velkaro.exe"}, {}, false, true};
    const Files inUseNoList{FileListOutcome::FilesRemain, {L"update.exe"}, {}, true, false};
    const Files onlyLog{FileListOutcome::FilesRemain, {}, {L"Velkaro.exe"}, false, true};
    const Files noList{FileListOutcome::Missing, {}, {}, false, false};
    // Later is the removal the plan is expected to choose after the files. Nothing means
    // RemovesShortcutsAndRegistry must be false.
    enum class Later { Nothing, ClientOnly, Everything };
    // refused: what the later steps could not remove: "desktop", "entry", "DisplayIcon", "settings", or an own file.
    struct Row {
        const char* what;
        Files files;
        Names refused;
        Later later;
        UninstallEnding ending;
        Names says;
    };
    using E = UninstallEnding;
    // A refused entry gives RunAgain with a complete file step, because the entry still starts the
    // uninstaller. With inUseNoList the same refusal gives DeleteByHand. A refused desktop
    // shortcut, settings key or own file always gives DeleteByHand.
    const Row rows[] = {
        {"everything goes", complete, {}, Later::Everything, E::Complete, {}},
        {"the list cannot be read", noList, {}, Later::Nothing, E::NothingDeleted, {L"卸载文件列表不存在"}},
        {"a file in use", inUse, {}, Later::ClientOnly, E::RunAgain, {L"update.exe", L"关闭占用它们的程序后"}},
        {"the client's program in use", clientInUse, {}, Later::Nothing, E::RunAgain, {L"Velkaro.exe"}},
        {"a file in use, no list to run again",
         inUseNoList,
         {},
         Later::Everything,
         E::DeleteByHand,
         {L"以下文件未能删除，请手动删除：\n" + folder + L"\nupdate.exe"}},
        {"an old list naming only the log",
         onlyLog,
         {},
         Later::Everything,
         E::DeleteByHand,
         {L"请手动删除整个安装目录：\n" + folder, L"Velkaro.exe、Tamsel.dat、Tamsel.exe、Torv.exe 等5项"}},
        {"the entry", complete, {L"entry"}, Later::Everything, E::RunAgain, {L"以下项目未能删除：\n卸载信息\n"}},
        {"the entry and its icon",
         complete,
         {L"entry", L"DisplayIcon"},
         Later::Everything,
         E::RunAgain,
         {L"卸载信息、卸载信息中的程序图标(DisplayIcon)"}},
        {"the entry, no list to run again",
         inUseNoList,
         {L"entry"},
         Later::Everything,
         E::DeleteByHand,
         {L"update.exe、Tamsel.exe、Tamsel.dat、log2.log", L"以下项目未能删除，请手动删除：\n卸载信息"}},
        {"the entry, with an old list",
         onlyLog,
         {L"entry"},
         Later::Everything,
         E::RunAgain,
         {L"卸载信息", L"卸载后请手动删除该目录：\n" + folder}},
        {"the desktop shortcut",
         complete,
         {L"desktop"},
         Later::Everything,
         E::DeleteByHand,
         {L"以下项目未能删除，请手动删除：\n" + desktop}},
        {"the settings",
         complete,
         {L"settings"},
         Later::Everything,
         E::DeleteByHand,
         {L"HKEY_CURRENT_USER\\Software\\Velkaro"}},
        {"the uninstaller's program",
         complete,
         {L"Tamsel.exe"},
         Later::Everything,
         E::DeleteByHand,
         {L"以下文件未能删除，请手动删除：\n" + folder + L"\nTamsel.exe"}},
        {"the log", complete, {L"log2.log"}, Later::Everything, E::DeleteByHand, {L"\nlog2.log"}},
        {"a file in use and the icon",
         inUse,
         {L"DisplayIcon"},
         Later::ClientOnly,
         E::RunAgain,
         {L"update.exe", L"DisplayIcon"}},
        {"a file in use and the desktop shortcut",
         inUse,
         {L"desktop"},
         Later::ClientOnly,
         E::RunAgain,
         {L"update.exe", desktop}},
    };
    const Names ownNames = {L"Tamsel.exe", L"Tamsel.dat", L"log2.log"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto refused = [&row](const std::wstring& what) {
            return std::find(row.refused.begin(), row.refused.end(), what) != row.refused.end();
        };
        FileStepResult files;
        files.outcome = row.files.outcome;
        files.installFolder = folder;
        files.notDeleted = row.files.notDeleted;
        files.notListed = row.files.notListed;
        files.clientGone = row.files.clientGone;
        files.uninstallerKept = row.files.uninstallerKept;
        // This mirrors DeleteListedFiles, which fills folderLeft only when names were skipped past
        // the end of the list.
        if (!files.notListed.empty())
            files.folderLeft = {L"Velkaro.exe", L"Tamsel.dat", L"Tamsel.exe", L"Torv.exe", L"skin.txt"};
        Names own;
        // Own files are reported only when the step deleted something, as in the file-step table,
        // where NothingFound returned none.
        if (!DeletedNothing(files.outcome)) {
            for (const std::wstring& name : ownNames)
                own.push_back(folder + name);
        }
        files.ownFiles = own;

        UninstallPlan plan(files);
        EXPECT_EQ(row.later != Later::Nothing, plan.RemovesShortcutsAndRegistry());
        if (row.later != Later::Nothing) {
            EXPECT_EQ(row.later == Later::Everything ? Removal::Everything : Removal::ClientOnly, plan.HowFar());
        }
        EXPECT_FALSE(plan.RemovesOwnFiles()) << "not before the entry is known to be gone";
        if (plan.RemovesShortcutsAndRegistry()) {
            plan.ShortcutsLeft(refused(L"desktop") ? Names{desktop} : Names{});
            RegistryStepResult registry;
            // The entry can be gone only with Removal::Everything, matching the real registry
            // step.
            registry.entryGone = plan.HowFar() == Removal::Everything && !refused(L"entry");
            registry.iconLeft = refused(L"DisplayIcon");
            registry.settingsLeft = refused(L"settings");
            plan.RegistryLeft(registry);
        }
        // The own files go after everything has, but for the entry: an entry that stays runs the uninstaller.
        const bool ownFilesGo = row.later == Later::Everything && !refused(L"entry");
        EXPECT_EQ(ownFilesGo, plan.RemovesOwnFiles());
        if (plan.RemovesOwnFiles()) {
            Names ownLeft;
            for (const std::wstring& path : own) {
                // An own file counts as left when its bare file name appears among the refused
                // names, for example "Tamsel.exe" or "log2.log".
                if (refused(FileNameFromPath(path)))
                    ownLeft.push_back(path);
            }
            plan.OwnFilesLeft(ownLeft);
        }
        // LogGone requires that the own files went and that the log was not among the refused
        // names.
        EXPECT_EQ(ownFilesGo && !refused(L"log2.log"), plan.LogGone()) << "nothing is logged once the log is gone";

        EXPECT_EQ(row.ending, plan.Ending());
        const std::wstring text = plan.PageText();
        // Page text is empty exactly for a complete uninstall. Every other ending must explain
        // itself.
        EXPECT_EQ(row.ending == E::Complete, text.empty()) << testing::PrintToString(text);
        Names says = row.says;
        Names neverSays;
        // RunAgain endings must contain the run-again sentence. DeleteByHand endings must contain
        // the delete-by-hand phrase and never mention running again, since nothing left can finish
        // the job.
        if (row.ending == E::RunAgain) {
            says.push_back(L"再次运行卸载程序即可完成卸载。");
        } else if (row.ending == E::DeleteByHand) {
            says.push_back(L"请手动删除");
            neverSays.push_back(L"再次运行");
        }
        // With skipped names, the whole folder is handed to the user, so the single-file heading
        // must not appear.
        if (!files.notListed.empty())
            neverSays.push_back(L"以下文件未能删除"); // as if one file were all that is left
        for (const std::wstring& words : says)
            EXPECT_NE(std::wstring::npos, text.find(words))
                << testing::PrintToString(words) << " in " << testing::PrintToString(text);
        for (const std::wstring& words : neverSays)
            EXPECT_EQ(std::wstring::npos, text.find(words))
                << testing::PrintToString(words) << " in " << testing::PrintToString(text);
    }
}
