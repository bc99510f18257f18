// Times the work the client does for one API request apart from the transfer: the signed form body, the header
// block, and the reply's decoding (outer JSON, RSA decryption of "data", payload JSON and its fields). Prints
// nanoseconds per operation; run it under the test harness like the other Windows programs.

#include "service/AccountCipher.h"
#include "service/DataManager.h"
#include "service/ReplyDecoder.h"
#include "service/RequestFrame.h"

#include "foundation/Log.h"

#include <chrono>
#include <cstdio>
#include <string>

// The benchmark keeps no log.
void ProgramLog(const wchar_t*, int, const wchar_t*, ...) noexcept {}
void ProgramLogRaw(const wchar_t*, int, const wchar_t*) noexcept {}

namespace {

volatile size_t sink; // keeps the timed work from being optimised away

template <typename Work> void Measure(const char* name, Work work) {
    using Clock = std::chrono::steady_clock;
    work(); // warm-up: first-use set-up (keys, device fingerprint) is not part of a request
    long long iterations = 0;
    const Clock::time_point start = Clock::now();
    Clock::duration elapsed{};
    do {
        for (int i = 0; i < 16; ++i)
            sink = sink + work();
        iterations += 16;
        elapsed = Clock::now() - start;
    } while (elapsed < std::chrono::milliseconds(700));
    const double ns = std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(iterations);
    std::printf("%-44s %12.0f ns/op  (%lld runs)\n", name, ns, iterations);
}

std::string ReplyWith(const std::string& payload) {
    return R"({"code":10001,"message":"成功","data":")" + RsaEncryptHex(payload) + "\"}";
}

} // namespace

int main() {
    CDataManager data;
    data.SetApiHosts("https://api1.velkaro.example", "https://192.0.2.10:8446/", 1);
    data.SetUserInfo(1001, L"demo", L"demo");

    const std::string loginReply = ReplyWith(R"({"token":"3f6c1e0b9d2a47f8a1c5e7b2d4f60918"})");
    std::string lines = R"({"line_list":[)";
    for (int i = 0; i < 8; ++i)
        lines += std::string(i ? "," : "") + R"({"line_id":")" + std::to_string(101 + i) +
                 R"(","ping":"35","name":"华东电信一区","en_name":"East China Telecom 1","modes":"1,2"})";
    lines += "]}";
    const std::string linesReply = ReplyWith(lines);

    Measure("sign login form (3 fields)", [] {
        return BuildSignedForm({{"password", "demo123"}, {"ts", "1700000000", true}, {"username", "Li Lei 中文"}})
            .body.size();
    });
    Measure("request header block", [&] { return data.BuildRequestHeaders().size(); });
    Measure("decode outer reply (login)", [&] { return static_cast<size_t>(DecodeReply(loginReply).code); });
    Measure("decrypt + parse payload (login, 1 block)", [&] {
        Json::Value payload;
        std::string token;
        const DecodedReply reply = DecodeReply(loginReply);
        return static_cast<size_t>(DecryptPayload(reply.root, &payload) && ReadText(payload, "token", &token));
    });
    const std::string linesName =
        "decrypt + parse payload (8 lines, " + std::to_string(RsaEncryptHex(lines).size() / 256) + " blocks)";
    Measure(linesName.c_str(), [&] {
        Json::Value payload;
        const DecodedReply reply = DecodeReply(linesReply);
        return static_cast<size_t>(DecryptPayload(reply.root, &payload)) + payload["line_list"].size();
    });
    Measure("whole login request without the network", [&] {
        const SignedForm form =
            BuildSignedForm({{"password", "demo123"}, {"ts", "1700000000", true}, {"username", "demo"}});
        const std::string headers = data.BuildRequestHeaders();
        Json::Value payload;
        std::string token;
        const DecodedReply reply = DecodeReply(loginReply);
        return form.body.size() + headers.size() +
               static_cast<size_t>(DecryptPayload(reply.root, &payload) && ReadText(payload, "token", &token));
    });
    return 0;
}
