// One API request after the first of the process, in turn: the client's whole request (NetManager's configuration
// request: signed form, header block, a transfer of its own over HTTPS with the server verified, decryption and
// parsing of the reply) against the floor, the same POST with the same header lines on one libcurl handle that
// keeps its verified connection. A second floor does the same work as the client's request: that POST, then as many
// RSA block decryptions as the reply carries, with the same OpenSSL and a CRT key through a context made once (the
// floor of bench/RsaBench.cpp: bench/FloorDecryption.h). Needs the local service (bench/run.sh starts it).
//   request_bench.exe [rounds]
#include "bench/BenchSamples.h"
#include "bench/FloorDecryption.h"
#include "service/DataManager.h"
#include "service/NetManager.h"
#include "service/ReplyDecoder.h"
#include "service/RequestFrame.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <string>

// The benchmark keeps no log.
void ProgramLog(const wchar_t*, int, const wchar_t*, ...) noexcept {}
void ProgramLogRaw(const wchar_t*, int, const wchar_t*) noexcept {}

namespace {

constexpr char kBaseUrl[] = "https://api1.velkaro.example";
constexpr char kPath[] = "/Speed/Config/getConfig";

size_t Collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The bare transfer: one handle, its connection kept from request to request.
class KeptConnection {
public:
    KeptConnection(const std::string& headerBlock) : handle_(curl_easy_init()) {
        for (const char* line : {"Accept: */*", "Accept-Language: zh-CN",
                                 "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
                                 "Accept-Encoding: gzip, deflate", "Host: api1.velkaro.example",
                                 "Connection: Keep-Alive"})
            headers_ = curl_slist_append(headers_, line);
        size_t start = 0;
        while (start < headerBlock.size()) {
            size_t end = headerBlock.find_first_of("\r\n", start);
            if (end == std::string::npos)
                end = headerBlock.size();
            if (end > start)
                headers_ = curl_slist_append(headers_, headerBlock.substr(start, end - start).c_str());
            start = end + 1;
        }
        curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(handle_, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
        curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(handle_, CURLOPT_ACCEPT_ENCODING, "gzip");
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &body_);
        curl_easy_setopt(handle_, CURLOPT_URL, (std::string(kBaseUrl) + kPath).c_str());
    }
    ~KeptConnection() {
        curl_easy_cleanup(handle_);
        curl_slist_free_all(headers_);
    }

    const std::string& Body() const { return body_; }

    bool Post(const std::string& form) {
        body_.clear();
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, form.c_str());
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
        long status = 0;
        return curl_easy_perform(handle_) == CURLE_OK &&
               curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200 &&
               !body_.empty();
    }

private:
    CURL* handle_;
    curl_slist* headers_ = nullptr;
    std::string body_;
};

// The RSA blocks in the "data" of a reply: 256 hexadecimal digits each.
size_t ReplyBlocks(const std::string& body) {
    const DecodedReply reply = DecodeReply(body);
    return reply.root.isObject() && reply.root["data"].isString() ? reply.root["data"].asString().size() / 256 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? (std::max)(1, std::atoi(argv[1])) : 20;
    CDataManager data;
    data.SetApiHosts(kBaseUrl, "https://192.0.2.10:8446/", 1);
    NetManager net(data);
    const std::string form = BuildSignedForm({{"ts", net.GetTimestamp(), true}}).body;
    KeptConnection kept(data.BuildRequestHeaders());
    // The first of each is not counted: it sets up what the process keeps (connection, session, trust store).
    if (!net.GetConfig() || !kept.Post(form)) {
        std::printf("the local service does not answer\n");
        return 1;
    }
    const size_t blocks = ReplyBlocks(kept.Body());
    bench::FloorDecryption decryption;
    if (blocks == 0 || !decryption.Ready()) {
        std::printf("the reply carries no data to decrypt, or the floor key could not be made\n");
        return 1;
    }
    for (int round = 0; round < rounds; ++round) {
        bench::Clock::time_point start = bench::Clock::now();
        const bool answered = net.GetConfig();
        const double requestMs = bench::MillisecondsSince(start);
        bench::PrintSample("api_request_after_first", "subject", requestMs, "ms");
        bench::PrintSample("api_request_same_work", "subject", requestMs, "ms");
        start = bench::Clock::now();
        const bool posted = kept.Post(form);
        bench::PrintSample("api_request_after_first", "floor", bench::MillisecondsSince(start), "ms");
        start = bench::Clock::now();
        bool sameWork = kept.Post(form);
        for (size_t block = 0; block < blocks && sameWork; ++block)
            sameWork = decryption.Block() > 0;
        bench::PrintSample("api_request_same_work", "floor", bench::MillisecondsSince(start), "ms");
        if (!answered || !posted || !sameWork) {
            std::printf("a request failed\n");
            return 1;
        }
    }
    return 0;
}
