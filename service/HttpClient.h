#pragma once
// One HTTP or HTTPS transfer over libcurl: the API requests (form POSTs with the request header block) and the
// downloads (GETs streamed into a file). Built on the stack for each transfer and used by one thread; the TLS
// sessions and DNS answers it uses are the process's, and its libcurl handle, reset, serves later transfers with the
// connections it keeps (TransferShare.h).

#include "foundation/UniqueHandle.h"
#include "service/TransferShare.h"

#include <curl/curl.h>

#include <string>

class HttpClient {
public:
    // Method numbers of Request and Perform; any other number behaves as kPost.
    static constexpr int kPost = 0;
    static constexpr int kGet = 1;
    static constexpr int kPatch = 3;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Creates the handle with the fixed options: the server's certificate and host name are verified against
    // the Windows trusted roots, redirects are followed, 30 s to connect and 30 s in all. False when libcurl
    // cannot make a handle.
    bool Init();
    // Total and connect time-outs in seconds (signals are never used); always true.
    bool SetTimeouts(int totalSeconds, int connectSeconds);
    // The body of the next POST; libcurl keeps the pointer, so the caller keeps the text alive and unchanged until
    // the transfer has ended. An empty body sets nothing.
    void SetPostData(const char* body);

    // The most a reply kept in memory may carry: the API's replies are a few kilobytes, a long line list some
    // hundred; a runaway body would otherwise take all the memory a 32-bit process can address.
    static constexpr size_t kMaxReplyBytes = 4 * 1024 * 1024;
    // The most a download may write: the ACL and route files are some hundred kilobytes.
    static constexpr size_t kMaxDownloadBytes = 32 * 1024 * 1024;

    // The transfer as a whole: url ("http://" is put in front when it names no scheme), a method number, the
    // response body (or libcurl's description of the failure) into *text, extra header lines separated by CR,
    // LF or ";", and a file that receives the body as it arrives instead of *text (empty: none; deleted first).
    // A body past its limit ends the transfer as a failure. Returns the HTTP status, 0 when none arrived.
    int Request(const std::string& url, int method, std::string* text, const char* extraHeaders,
                const std::wstring& downloadPath);
    // One transfer with the fixed and extra header lines; true when libcurl reports success.
    bool Perform(const char* url, int method, const char* extraHeaders);
    // The HTTP status of the last transfer; 0 when there is none.
    int GetResponseCode();
    // Gives the handle back for a later transfer; harmless when there is none.
    void Cleanup();
    // True when the last transfer ran to its end (the status alone cannot tell a cut-off download).
    bool LastTransferCompleted() const { return lastTransferCompleted_; }
    // True when the last transfer was ended because its body passed kMaxReplyBytes or kMaxDownloadBytes.
    bool LastReplyTooLarge() const { return replyTooLarge_; }
    // True when the last transfer failed because the server's certificate or host name did not verify.
    bool LastCertificateRejected() const { return certificateRejected_; }

    // Creates a folder and its missing parents.
    static bool MakeDirs(const std::wstring& dir);

    // libcurl's callbacks; every chunk is accepted unless the download file cannot take it or the body passes
    // its limit.
    static size_t WriteCallback(char* data, size_t size, size_t count, void* client) noexcept;
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* headers) noexcept;
    // libcurl's call before each request goes out: a request goes out once for each redirect, never again.
    static int BeforeSending(void* client, char* primaryIp, char* localIp, int primaryPort, int localPort) noexcept;

private:
    // The limit of the current transfer's body.
    size_t BodyLimit() const;
    bool AppendToDownload(const char* data, size_t size);

    std::string responseHeaders_;
    std::string responseBody_;
    UniqueNullHandle<CURL*, &GiveBackTransferHandle> handle_;
    std::string lastError_;
    std::wstring downloadPath_;
    UniqueKernelHandle downloadFile_;
    bool lastTransferCompleted_ = false;
    size_t bodyBytes_ = 0; // of the current transfer, in memory or in the download file
    bool replyTooLarge_ = false;
    bool certificateRejected_ = false;
    // The redirect count when the current transfer's request last went out (-1: not yet), and whether a second
    // sending was refused.
    long sentAtRedirect_ = -1;
    bool resendRefused_ = false;
};
