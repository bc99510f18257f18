// The installation-folder guard compares folders, not their spelling: TEMP and a volume's root are refused however
// they are written or linked to, and the client's folder is accepted however it is written plainly.
#include "tests/uninstaller/UninstallerFixture.h"
#include "uninstaller/UninstallerUtil.h"

#include <gtest/gtest.h>

namespace {

std::wstring ShortForm(const std::wstring& path) {
    wchar_t shorter[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(path.c_str(), shorter, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(shorter, length);
}

// What the opened folder reports as its path on its volume; null when it cannot be read.
const wchar_t* g_reportedPathOnVolume = nullptr;

bool ReportedPathOnVolume(HANDLE, std::wstring* path) {
    if (g_reportedPathOnVolume == nullptr)
        return false;
    *path = g_reportedPathOnVolume;
    return true;
}

} // namespace

TEST_F(UninstallEntryTest, the_guard_refuses_temp_and_roots_however_spelt_and_accepts_the_clients_folder) {
    const std::wstring install = scratch.File(L"Velkaro Client") + L"\\";
    const std::wstring leftOver = scratch.File(L"left over") + L"\\";
    const std::wstring downloads = scratch.File(L"Downloads") + L"\\";
    for (const std::wstring& folder : {install, leftOver, downloads, temp + L"\\cache\\"})
        ASSERT_TRUE(CreateDirectoryTree(folder));
    WriteFileBytes(install + L"Velkaro.exe", "x");
    // An uninstall that could not finish leaves the uninstaller's own files to run again.
    WriteFileBytes(leftOver + L"Tamsel.exe", "x");
    WriteFileBytes(leftOver + L"Tamsel.dat", "[]");
    // The uninstaller's program alone is what a downloads folder may hold.
    WriteFileBytes(downloads + L"Tamsel.exe", "x");
    // Host links (see make-link-fixture.sh) to a folder taken as TEMP, to drive C's root and to the root of drive V:,
    // each holding the client's program: their spellings name no temporary folder and no root.
    const std::wstring links = L"C:\\velkaro-link-fixture\\";
    const std::wstring linkedTemp = links + L"temp";
    const std::wstring rootClient = L"C:\\Velkaro.exe";
    const FixedPathFiles removeRootClient{{rootClient}};
    ASSERT_FALSE(FileExists(rootClient)) << "drive C's root keeps a client program that cannot be removed";
    WriteFileBytes(rootClient, "x");
    for (const wchar_t* name : {L"Tamsel.dat", L"Tamsel.exe", L"Velkaro.exe"})
        WriteFileBytes(temp + L"\\" + name, "x");
    const std::wstring shortTemp = ShortForm(temp);
    const std::wstring shortInstall = ShortForm(install);
    ASSERT_NE(temp, shortTemp);
    ASSERT_NE(install, shortInstall);

    struct Row {
        std::wstring folder;
        std::wstring tempVariable;
        bool client;
    };
    const Row rows[] = {
        {install, temp, true},
        {shortInstall, temp, true},
        {leftOver, temp, true},
        {downloads, temp, false},
        {links + L"to-temp\\", linkedTemp, false},
        {links + L"to-drive-c\\", temp, false},
        {links + L"to-volume\\", temp, false},
        {L"V:\\", temp, false},
        {temp + L"\\", temp, false},
        {temp + L"\\", temp + L"\\", false},
        {temp + L"\\", shortTemp, false},
        {shortTemp + L"\\", temp, false},
        {temp + L"\\.\\", temp, false},
        {temp + L"\\\\", temp, false},
        {temp + L"\\cache\\..\\", temp, false},
        {temp + L".\\", temp, false},
        {temp + L" \\", temp, false},
        {L"C:\\", temp, false},
        {L"C:\\.\\", temp, false},
        {L"\\\\.\\C:\\", temp, false},
        {L"\\\\.\\C:\\.\\", temp, false},
        {L"\\\\?\\C:\\", temp, false},
        {L"\\\\?\\" + install, temp, false},
        {L"\\\\?\\" + temp + L"\\", temp, false},
        {L"\\\\server\\share\\", temp, false},
        {scratch.path() + L"/Velkaro Client\\", temp, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.folder) + " TEMP=" + testing::PrintToString(row.tempVariable));
        SetEnvironmentVariableW(L"TEMP", row.tempVariable.c_str());
        EXPECT_EQ(row.client, IsClientInstallFolder(row.folder));
        // The uninstall entry leads to the same answer.
        WriteEntry(row.folder + L"Tamsel.exe", L"");
        EXPECT_EQ(row.client, IsClientInstallFolder(ReadInstallFolder()));
    }
    SetEnvironmentVariableW(L"TEMP", temp.c_str());
    // A folder has one spelling: its full long path.
    WriteEntry(shortInstall + L"Tamsel.exe", L"");
    EXPECT_EQ(install, ReadInstallFolder());
}

// Under Wine every drive is local, and a drive's root reports "\\" as its path on its volume. On Windows a network
// drive's root reports the share's path on its server, and a SUBST drive's root the folder it stands for: a root as
// written is refused whatever the folder reports.
TEST_F(UninstallEntryTest, a_root_as_written_is_refused_whatever_the_folder_reports_of_its_path_on_its_volume) {
    const std::wstring install = scratch.File(L"Velkaro Client") + L"\\";
    ASSERT_TRUE(CreateDirectoryTree(install));
    WriteFileBytes(install + L"Velkaro.exe", "x");
    // Drive V: (see make-link-fixture.sh) is a volume of its own whose root holds the client's program.
    ASSERT_TRUE(FileExists(std::wstring(L"V:\\Velkaro.exe")));
    struct Row {
        std::wstring folder;
        const wchar_t* onVolume;
        bool client;
    };
    const Row rows[] = {
        {L"V:\\", L"\\server\\share", false},
        {L"v:\\", L"\\server\\share", false},
        {L"V:\\", L"\\Users\\me\\folder", false},
        {L"v:\\", L"\\Users\\me\\folder", false},
        // Below a root the folder's report decides: a link to a volume's root is a root too, and a path that cannot
        // be read is no installation folder.
        {install, L"\\Users\\me\\Velkaro Client", true},
        {install, L"\\", false},
        {install, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.folder) + " on its volume " +
                     testing::PrintToString(std::wstring(row.onVolume == nullptr ? L"(unreadable)" : row.onVolume)));
        g_reportedPathOnVolume = row.onVolume;
        EXPECT_EQ(row.client, IsClientInstallFolder(row.folder, &ReportedPathOnVolume));
    }
}

TEST(UninstallerFolders, a_folder_is_the_same_by_identity_not_by_text) {
    ScratchTree scratch;
    const std::wstring temp = scratch.File(L"Temporary Files");
    const std::wstring beside = scratch.File(L"Temporary Files 2");
    for (const std::wstring& folder : {temp + L"\\below", beside})
        ASSERT_TRUE(CreateDirectoryTree(folder));
    const std::wstring file = scratch.File(L"Temporary Files\\notes.txt");
    WriteFileBytes(file, "x");
    const std::wstring shortTemp = ShortForm(temp);
    ASSERT_NE(temp, shortTemp);
    struct Row {
        std::wstring first;
        std::wstring second;
        bool same;
    };
    const Row rows[] = {
        {temp, temp + L"\\", true},
        {temp, shortTemp + L"\\", true},
        {shortTemp + L"\\below\\..", temp, true},
        {L"C:\\velkaro-link-fixture\\to-temp", L"C:\\velkaro-link-fixture\\temp\\", true},
        {L"C:\\velkaro-link-fixture\\to-drive-c\\", L"C:\\", true},
        // A folder below another is not that folder, nor is one whose name only begins like it.
        {temp + L"\\below", temp, false},
        {beside, temp, false},
        // A folder that is not there, and a file, have no folder identity to compare, even spelt as the other.
        {scratch.File(L"missing"), scratch.File(L"missing"), false},
        {file, file, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.same, IsSameFolder(row.first, row.second))
            << testing::PrintToString(row.first) << " and " << testing::PrintToString(row.second);
}
