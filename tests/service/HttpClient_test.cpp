/*
 * Exercises HttpClient against a LocalHttpServer on loopback. Each test scripts one reply, makes
 * requests through a freshly initialised client, and then checks three things: the raw requests
 * the server recorded, the status and text the client returned, and the transfer flags the client
 * keeps. A request returns the HTTP status, or 0 when the transport fails, with libcurl's error
 * text in the caller's string. A client without Init answers with 0 and a fixed message. Downloads
 * go under a per-process scratch folder in the temp folder, which the tests delete when they end.
 */
#include "service/HttpClient.h"
#include "tests/service/LocalHttpServer.h"

#include "foundation/FileUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The header lines of a raw request, request line excluded.
std::vector<std::string> HeaderLines(const std::string& request) {
    std::vector<std::string> lines;
    const size_t end = request.find("\r\n\r\n");
    // Starts just past the first CRLF, so the request line is skipped, and takes one line per step
    // until the blank line that ends the head. For "GET / HTTP/1.1\r\nA: 1\r\n\r\n" the result is
    // {"A: 1"}.
    size_t start = request.find("\r\n") + 2;
    while (start < end) {
        const size_t next = request.find("\r\n", start);
        lines.push_back(request.substr(start, next - start));
        start = next + 2;
    }
    return lines;
}

std::wstring ScratchPath(const std::wstring& name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id in the folder name keeps test processes apart; the tests delete
    // ScratchPath(L"") to remove the whole folder.
    return std::wstring(temp) + L"velkaro-http-" + std::to_wstring(GetCurrentProcessId()) + L"\\" + name;
}

std::string ReadAll(const std::wstring& path) {
    return ReadFileToString(path);
}

// An unused port on 127.0.0.1: bound once, then released.
int UnusedPort() {
    // The server's destructor closes its listener, so the port it was given is free again once
    // this returns, and a connection to it then fails.
    LocalHttpServer probe;
    return probe.Port();
}

} // namespace

TEST(HttpClient, http_client_sends_fixed_lines_host_and_extra_headers) {
    LocalHttpServer server;
    server.SetReply({200, "{\"code\":10001}"});
    HttpClient client;
    ASSERT_TRUE(client.Init());
    const std::string body = "password=x&ts=1&username=u&sign=abc";
    client.SetPostData(body.c_str());
    std::string text;
    // The URL has no scheme, yet the request still reaches the plain-HTTP server.
    const std::string noScheme = "127.0.0.1:" + std::to_string(server.Port()) + "/api/login";
    // The extra headers are one CRLF-separated string. As the checks below show, "Device: d1;"
    // goes out as "Device: d1" and the one-character piece "X" is not sent at all.
    EXPECT_EQ(client.Request(noScheme, HttpClient::kPost, &text, "Token: t1\r\nDevice: d1;\r\nX\r\n", L""), 200);
    EXPECT_EQ(text, "{\"code\":10001}");

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "POST /api/login HTTP/1.1");
    // Everything after the blank line is the body, which must arrive byte for byte as set.
    EXPECT_EQ(requests[0].substr(requests[0].find("\r\n\r\n") + 4), body);
    const std::vector<std::string> lines = HeaderLines(requests[0]);
    // libcurl puts the Host line first on the wire; the others keep their order.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Host: 127.0.0.1:" + std::to_string(server.Port())), lines.end());
    const std::vector<std::string> expectedInOrder = {
        "Accept: */*",
        "Accept-Language: zh-CN",
        "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
        "Accept-Encoding: gzip, deflate",
        "Connection: Keep-Alive",
        "Token: t1",
        "Device: d1",
    };
    // Keeps only the expected lines, in wire order. Other headers between them do not matter, but
    // their relative order still does.
    std::vector<std::string> seen;
    for (const std::string& line : lines) {
        if (std::find(expectedInOrder.begin(), expectedInOrder.end(), line) != expectedInOrder.end())
            seen.push_back(line);
    }
    EXPECT_EQ(seen, expectedInOrder) << requests[0];
    for (const std::string& line : lines)
        EXPECT_NE(line, "X") << "a one-character piece is dropped";
}

TEST(HttpClient, http_client_get_and_patch_methods) {
    LocalHttpServer server;
    server.SetReply({200, "ok"});
    HttpClient client;
    ASSERT_TRUE(client.Init());
    std::string text;
    // nullptr means no extra headers, and L"" means the body comes back in text instead of going
    // to a file.
    EXPECT_EQ(client.Request(server.Url("/file"), HttpClient::kGet, &text, nullptr, L""), 200);
    EXPECT_EQ(client.Request(server.Url("/item"), HttpClient::kPatch, &text, nullptr, L""), 200);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("GET /file HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(requests[0].find("X-HTTP-Method-Override"), std::string::npos);
    EXPECT_EQ(requests[1].rfind("PATCH /item HTTP/1.1\r\n", 0), 0u);
    // PATCH goes on the request line and also in an override header that follows the Keep-Alive
    // line directly.
    EXPECT_NE(requests[1].find("\r\nConnection: Keep-Alive\r\nX-HTTP-Method-Override: PATCH\r\n"), std::string::npos);
}

// The handle of an ended transfer serves a later one: nothing of the earlier transfer may go out with it, such as
// the body of a POST when the later one sets none.
TEST(HttpClient, a_later_transfer_carries_nothing_of_the_one_before) {
    LocalHttpServer server;
    server.SetReply({200, "ok"});
    std::string text;
    // Two PATCH transfers, each with a body and an extra header, leave behind state that the later
    // client must not inherit.
    for (int round = 0; round < 2; ++round) {
        HttpClient earlier;
        ASSERT_TRUE(earlier.Init());
        const std::string body = "token=t&ts=1&sign=abc";
        earlier.SetPostData(body.c_str());
        EXPECT_EQ(earlier.Request(server.Url("/item"), HttpClient::kPatch, &text, "Token: t1", L""), 200);
    }
    HttpClient later;
    ASSERT_TRUE(later.Init());
    // A fresh client reports no status before its first transfer.
    EXPECT_EQ(later.GetResponseCode(), 0);
    EXPECT_EQ(later.Request(server.Url("/plain"), HttpClient::kPost, &text, nullptr, L""), 200);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // A request method without a body goes out as a GET, as it does on a new handle.
    EXPECT_EQ(requests[2].rfind("GET /plain HTTP/1.1\r\n", 0), 0u) << requests[2];
    EXPECT_EQ(requests[2].substr(requests[2].find("\r\n\r\n") + 4), "");
    for (const char* stale : {"Token: t1", "X-HTTP-Method-Override", "Content-Length", "Content-Type"})
        EXPECT_EQ(requests[2].find(stale), std::string::npos) << stale << "\n" << requests[2];
}

TEST(HttpClient, http_client_returns_error_statuses_with_their_page) {
    LocalHttpServer server;
    server.SetReply({404, "<html>not here</html>"});
    HttpClient client;
    ASSERT_TRUE(client.Init());
    std::string text;
    EXPECT_EQ(client.Request(server.Url("/missing"), HttpClient::kGet, &text, nullptr, L""), 404);
    EXPECT_EQ(text, "<html>not here</html>");
    // A 404 is still a completed transfer: a status from the server is not a transport failure.
    EXPECT_TRUE(client.LastTransferCompleted());
}

TEST(HttpClient, http_client_reports_transport_failures) {
    // Each case fails before any HTTP status: a freshly released port, the same port over https,
    // and a host under the reserved .invalid domain, which never resolves.
    const struct {
        std::string url;
        const char* error;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(UnusedPort()) + "/", "Couldn't connect to server"},
        {"https://127.0.0.1:" + std::to_string(UnusedPort()) + "/", "Couldn't connect to server"},
        {"http://no-such-host.velkaro.invalid/", "Couldn't resolve host name"},
    };
    for (const auto& c : cases) {
        HttpClient client;
        ASSERT_TRUE(client.Init());
        std::string text;
        EXPECT_EQ(client.Request(c.url, HttpClient::kGet, &text, nullptr, L""), 0) << c.url;
        EXPECT_EQ(text, c.error) << c.url;
        EXPECT_FALSE(client.LastTransferCompleted());
    }

    HttpClient uninitialised;
    std::string text;
    // Without Init the request is refused with status 0 and a fixed message.
    EXPECT_EQ(uninitialised.Request("http://127.0.0.1/", HttpClient::kGet, &text, nullptr, L""), 0);
    EXPECT_EQ(text, "InitLibCurl is not invoked");
    text = "kept";
    HttpClient client;
    ASSERT_TRUE(client.Init());
    // An empty URL returns 0 and leaves the output string as it was.
    EXPECT_EQ(client.Request("", HttpClient::kGet, &text, nullptr, L""), 0);
    EXPECT_EQ(text, "kept");
    // A second Cleanup in a row is allowed, and no response code remains afterwards.
    client.Cleanup();
    client.Cleanup();
    EXPECT_EQ(client.GetResponseCode(), 0);
}

TEST(HttpClient, http_client_streams_a_download_into_a_new_folder_chain) {
    LocalHttpServer server;
    std::string body;
    // Each pass adds a 27-byte line, so the loop stops at 7408 lines, which is 200016 bytes.
    while (body.size() < 200000)
        body += "route 10.0.0.0/8 via game\r\n";
    server.SetReply({200, body});
    // None of the three folders exists yet, so the client has to create the chain before it can
    // write the file.
    const std::wstring path = ScratchPath(L"a\\b\\c\\routes.txt");
    HttpClient client;
    ASSERT_TRUE(client.Init());
    std::string text;
    EXPECT_EQ(client.Request(server.Url("/routes"), HttpClient::kGet, &text, nullptr, path), 200);
    EXPECT_EQ(ReadAll(path), body);
    EXPECT_EQ(text, "") << "a download's body goes to its file only";

    // The file is deleted first, also when the transfer then fails.
    EXPECT_EQ(client.Request("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/", HttpClient::kGet, &text, nullptr,
                             path),
              0);
    EXPECT_FALSE(FileExists(path.c_str()));

    // A body that cannot be written fails the transfer instead of leaving a short file.
    const std::wstring blocked = ScratchPath(L"blocker");
    // A plain file stands where a folder is needed, so no file can be created below it and writing
    // the body fails.
    HANDLE blocker = CreateFileW(blocked.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(blocker, INVALID_HANDLE_VALUE);
    CloseHandle(blocker);
    // The status is still 200: the server answered, and only storing the body failed.
    EXPECT_EQ(client.Request(server.Url("/routes"), HttpClient::kGet, &text, nullptr, blocked + L"\\routes.txt"), 200);
    EXPECT_FALSE(client.LastTransferCompleted());
    EXPECT_EQ(text, "Failed writing received data to disk/application");
    // Removes the per-process scratch folder with everything the test wrote.
    DeletePath(ScratchPath(L""));
}

TEST(HttpClient, a_body_past_its_limit_ends_the_transfer_as_too_large) {
    LocalHttpServer server;
    const std::wstring path = ScratchPath(L"big.bin");
    // Each limit is tried at exactly its size, which completes, and at one byte over, which ends
    // the transfer. The server sends status 200 in every case.
    const struct {
        size_t bytes;
        bool download;
        bool completed;
    } cases[] = {
        {HttpClient::kMaxReplyBytes, false, true},
        {HttpClient::kMaxReplyBytes + 1, false, false},
        {HttpClient::kMaxDownloadBytes, true, true},
        {HttpClient::kMaxDownloadBytes + 1, true, false},
    };
    for (const auto& c : cases) {
        // Labels every failure below with the size and the kind of the case.
        SCOPED_TRACE(testing::Message() << c.bytes << (c.download ? " download" : " reply"));
        server.SetReply({200, std::string(c.bytes, 'x')});
        HttpClient client;
        ASSERT_TRUE(client.Init());
        std::string text;
        // A non-empty path makes the case a download, bounded by kMaxDownloadBytes; otherwise the
        // reply goes to text, bounded by kMaxReplyBytes.
        EXPECT_EQ(client.Request(server.Url("/big"), HttpClient::kGet, &text, nullptr, c.download ? path : L""), 200);
        EXPECT_EQ(client.LastTransferCompleted(), c.completed);
        EXPECT_EQ(client.LastReplyTooLarge(), !c.completed);
        if (!c.completed) {
            const size_t limit = c.download ? HttpClient::kMaxDownloadBytes : HttpClient::kMaxReplyBytes;
            // The message names the limit of whichever kind of transfer overran.
            EXPECT_EQ(text, "Reply body larger than " + std::to_string(limit) + " bytes");
        } else if (!c.download) {
            EXPECT_EQ(text.size(), c.bytes);
        } else {
            EXPECT_EQ(ReadAll(path).size(), c.bytes);
        }
    }
    DeletePath(ScratchPath(L""));
}
