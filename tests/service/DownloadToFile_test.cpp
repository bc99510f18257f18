/*
 * Checks DownloadToFile against a LocalHttpServer, in a per-process temporary folder that TearDown
 * deletes. The third argument chooses between keeping an existing file, with no request at all,
 * and replacing it. A replacement must leave the old file in place, and no ".part" file behind,
 * whenever the reply is not a complete body with a status from 200 to 300.
 */
#include "foundation/Download.h"
#include "foundation/FileUtil.h"
#include "tests/service/LocalHttpServer.h"
#include "tests/service/TestLog.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

class DownloadToFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"velkaro-download-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryTree(folder_));
        path_ = folder_ + L"\\0123456789abcdef0123456789abcdef";
    }
    void TearDown() override { DeletePath(folder_); }

    void WriteOld() {
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, "old acl", 7, &written, nullptr);
        CloseHandle(file);
    }

    LocalHttpServer server_;
    std::wstring folder_;
    std::wstring path_;
    // Named flags for DownloadToFile's last argument, so each call reads as keep or replace.
    const bool keep_ = false;
    const bool replace_ = true;
};

} // namespace

TEST_F(DownloadToFileTest, download_keeps_an_existing_file_without_a_request) {
    WriteOld();
    // An existing file counts as success, and the server sees no request.
    EXPECT_TRUE(DownloadToFile(server_.Url("/acl").c_str(), path_.c_str(), keep_));
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_EQ(ReadFileToString(path_), "old acl");
}

TEST_F(DownloadToFileTest, download_replaces_a_file_only_with_a_complete_new_one) {
    WriteOld();
    server_.SetReply({200, "new acl content"});
    EXPECT_TRUE(DownloadToFile(server_.Url("/acl").c_str(), path_.c_str(), replace_));
    EXPECT_EQ(ReadFileToString(path_), "new acl content");

    const struct {
        HttpReply reply;
        const char* why;
    } failures[] = {
        {{404, "<html>missing</html>"}, "an error status"},
        {{200, std::string(50000, 'n'), 1000}, "a body cut off"},
        {{199, "odd"}, "a status below 200"},
    };
    for (const auto& f : failures) {
        WriteOld();
        server_.SetReply(f.reply);
        EXPECT_FALSE(DownloadToFile(server_.Url("/acl").c_str(), path_.c_str(), replace_)) << f.why;
        EXPECT_EQ(ReadFileToString(path_), "old acl") << f.why << ": the old file stays";
        EXPECT_FALSE(FileExists((path_ + L".part").c_str())) << f.why;
    }
    // The log entry for the failed download names the path and the 404 status.
    EXPECT_NE(ReadTestLog().find(L"下载失败" + path_ + L",404"), std::wstring::npos);
}

TEST_F(DownloadToFileTest, download_counts_statuses_up_to_300_as_success) {
    // 300 is the highest status that still counts; 301 fails and creates no file.
    server_.SetReply({300, "multiple choices body"});
    EXPECT_TRUE(DownloadToFile(server_.Url("/acl").c_str(), path_.c_str(), replace_));
    EXPECT_EQ(ReadFileToString(path_), "multiple choices body");
    server_.SetReply({301, "moved"});
    EXPECT_FALSE(DownloadToFile(server_.Url("/other").c_str(), (folder_ + L"\\other").c_str(), replace_));
    EXPECT_FALSE(FileExists((folder_ + L"\\other").c_str()));
}

TEST_F(DownloadToFileTest, download_without_a_url_or_server_fails) {
    // An empty or null URL fails before any request is sent.
    EXPECT_FALSE(DownloadToFile("", path_.c_str(), replace_));
    EXPECT_FALSE(DownloadToFile(nullptr, path_.c_str(), replace_));
    EXPECT_TRUE(server_.Requests().empty());
    // The download to port 1 fails, and no target file is created.
    EXPECT_FALSE(DownloadToFile("http://127.0.0.1:1/acl", path_.c_str(), replace_));
    EXPECT_FALSE(FileExists(path_.c_str()));
}
