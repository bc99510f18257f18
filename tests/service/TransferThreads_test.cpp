// Transfers run on several threads at once (a heartbeat beside a line request, the end report beside the next
// start's request), and windows end their workers with TerminateThread, in the middle of a transfer too.
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"
#include "service/HttpClient.h"
#include "service/TransferShare.h"
#include "tests/service/DevService.h"
#include "tests/service/TestDoubles.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <process.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

unsigned __stdcall RunWork(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return 0;
}

// Runs every piece of work on a thread of its own, all at once; false when they have not all ended within the time
// (the ones left are then ended, so that a lock nobody hands on fails the test instead of hanging it).
bool RunAllWithin(std::vector<std::function<void()>>& works, DWORD milliseconds) {
    std::vector<UniqueKernelHandle> threads;
    std::vector<HANDLE> waited;
    for (std::function<void()>& work : works) {
        threads.emplace_back(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunWork, &work, 0, nullptr)));
        if (!threads.back())
            return false;
        waited.push_back(threads.back().get());
    }
    const bool ended =
        WaitForMultipleObjects(static_cast<DWORD>(waited.size()), waited.data(), TRUE, milliseconds) == WAIT_OBJECT_0;
    if (!ended) {
        for (HANDLE thread : waited)
            TerminateThread(thread, 0);
    }
    return ended;
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// A transfer on a libcurl handle of its own (no connection of its own: it resolves the host and shakes hands anew)
// that uses the process's share, and stops for good once libcurl logs lineUnderLock, a line it logs while it holds
// one of the share's locks.
struct HeldTransfer {
    std::string url;
    const char* lineUnderLock;
    HANDLE holding;
};

int HoldOnLine(CURL*, curl_infotype type, char* text, size_t size, void* held) {
    const auto* transfer = static_cast<const HeldTransfer*>(held);
    if (type == CURLINFO_TEXT && transfer->lineUnderLock != nullptr &&
        std::string(text, size).find(transfer->lineUnderLock) != std::string::npos) {
        SetEvent(transfer->holding);
        Sleep(INFINITE);
    }
    return 0;
}

unsigned __stdcall TransferUntilHeld(void* held) {
    CURL* const curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, static_cast<HeldTransfer*>(held)->url.c_str());
    curl_easy_setopt(curl, CURLOPT_SHARE, SharedTransferState());
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &UseSharedTrustStore);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &HoldOnLine);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, held);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return 0;
}

constexpr char kVerificationFailed[] = "SSL peer certificate or SSH remote key was not OK";

} // namespace

TEST(TransferThreads, several_threads_requesting_at_once_each_get_their_own_whole_reply) {
    devservice::Reset();
    const char* const files[] = {"/files/acl.txt", "/files/route.txt"};
    const char* const hosts[] = {"https://api1.velkaro.example", "https://api2.velkaro.example"};
    std::string expected[2];
    for (int file = 0; file < 2; ++file) {
        HttpClient client;
        ASSERT_TRUE(client.Init());
        ASSERT_EQ(client.Request(std::string(hosts[0]) + files[file], HttpClient::kGet, &expected[file], nullptr, L""),
                  200);
    }
    ASSERT_NE(expected[0], expected[1]);

    // More threads than a connection cache keeps connections for one host, each switching hosts and files.
    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    std::vector<std::string> failures(kThreads);
    std::vector<std::function<void()>> works;
    for (int thread = 0; thread < kThreads; ++thread) {
        works.emplace_back([&, thread] {
            for (int round = 0; round < kRounds && failures[thread].empty(); ++round) {
                const int file = (thread + round) % 2;
                const int host = (round / 3 + thread) % 2;
                HttpClient client; // one per transfer, as the requests make them
                std::string text;
                const int status = client.Init() ? client.Request(std::string(hosts[host]) + files[file],
                                                                  HttpClient::kGet, &text, nullptr, L"")
                                                 : -1;
                if (status != 200 || text != expected[file])
                    failures[thread] = "round " + std::to_string(round) + ": status " + std::to_string(status) + ", " +
                                       std::to_string(text.size()) + " bytes: " + text.substr(0, 80);
            }
        });
    }
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunAllWithin(works, 180000)) << "the transfers did not all end";
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("%d threads x %d rounds of transfers at once: %lld ms\n", kThreads, kRounds,
                static_cast<long long>(elapsed.count()));
    for (int thread = 0; thread < kThreads; ++thread)
        EXPECT_EQ(failures[thread], "") << "thread " << thread;
    // Each request reached the service once.
    EXPECT_EQ(devservice::Log("/files/acl.txt").size() + devservice::Log("/files/route.txt").size(),
              2u + kThreads * kRounds);
}

// libcurl does not support one connection cache used by threads that transfer at the same time: a connection stays
// with the handle that opened it, and that handle goes on using it.
TEST(TransferThreads, a_connection_kept_by_one_transfer_goes_out_for_no_other_thread) {
    devservice::Reset();
    const std::string url = "https://api1.velkaro.example/files/acl.txt";
    std::string text;
    HttpClient first; // its handle, and so its connection, stays with it until it is destroyed
    ASSERT_TRUE(first.Init());
    ASSERT_EQ(first.Request(url, HttpClient::kGet, &text, nullptr, L""), 200);

    int otherStatus = -1;
    std::vector<std::function<void()>> other;
    other.emplace_back([&] {
        HttpClient client;
        std::string otherText;
        if (client.Init())
            otherStatus = client.Request(url, HttpClient::kGet, &otherText, nullptr, L"");
    });
    ASSERT_TRUE(RunAllWithin(other, 60000));
    EXPECT_EQ(otherStatus, 200);
    ASSERT_EQ(first.Request(url, HttpClient::kGet, &text, nullptr, L""), 200);

    const Json::Value log = devservice::Log("/files/acl.txt");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[1]["peer_port"], log[0]["peer_port"]) << "the other thread went out on the first one's connection";
    EXPECT_EQ(log[2]["peer_port"], log[0]["peer_port"]) << "the first one's connection was not kept";
}

// A worker killed while libcurl holds one of the process's share locks for it: later requests, which need that lock
// to open a connection, and heartbeats go on.
TEST(TransferThreads, a_worker_killed_inside_a_transfer_leaves_later_requests_and_heartbeats_working) {
    devservice::Reset();
    const std::string url = "https://api1.velkaro.example/files/acl.txt";
    struct Row {
        const char* lock;
        const char* lineUnderLock;
    };
    const Row rows[] = {
        {"DNS answers", "was found in DNS cache"},
        {"TLS sessions", "SSL re-using session ID"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lock);
        // A whole transfer anew first, so that the next one finds the host's address and a TLS session kept.
        HeldTransfer warmUp{url, nullptr, nullptr};
        TransferUntilHeld(&warmUp);

        UniqueKernelHandle holding(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        HeldTransfer held{url, row.lineUnderLock, holding.get()};
        UniqueKernelHandle worker(
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TransferUntilHeld, &held, 0, nullptr)));
        ASSERT_EQ(WaitForSingleObject(holding.get(), 30000), WAIT_OBJECT_0)
            << "libcurl did not log \"" << row.lineUnderLock << "\" under the lock";
        TerminateThread(worker.get(), 0); // as CWindowMultiThreadManager::TerminateAll does
        ASSERT_EQ(WaitForSingleObject(worker.get(), 10000), WAIT_OBJECT_0);

        int otherHostStatus = -1;
        std::string otherHostText;
        int serviceStatus = -1;
        bool heartbeat = false;
        int heartbeatCode = 0;
        std::vector<std::function<void()>> later;
        later.emplace_back([&] {
            // A host with no kept connection: it is resolved and a TLS session is looked for, under the locks.
            HttpClient other;
            if (other.Init())
                otherHostStatus =
                    other.Request("https://localhost/files/acl.txt", HttpClient::kGet, &otherHostText, nullptr, L"");
            HttpClient service;
            std::string text;
            if (service.Init())
                serviceStatus = service.Request(url, HttpClient::kGet, &text, nullptr, L"");
            ServiceClient client;
            std::wstring error;
            LineInfo line;
            if (!client.net.Login(&heartbeatCode, &error, "demo", "demo123") ||
                !client.net.GetLineInfo(&heartbeatCode, &error, 101, 1, &line))
                return;
            client.data->SetAccelState(1, true, 101);
            if (!client.net.SuccessUp(101))
                return;
            heartbeat = client.net.PingLink(&heartbeatCode, &error);
        });
        ASSERT_TRUE(RunAllWithin(later, 60000)) << "later requests wait for the killed worker's lock";
        EXPECT_EQ(otherHostStatus, 0);
        EXPECT_EQ(otherHostText, kVerificationFailed);
        EXPECT_EQ(serviceStatus, 200);
        EXPECT_TRUE(heartbeat);
        EXPECT_EQ(heartbeatCode, 10001);
    }
}
