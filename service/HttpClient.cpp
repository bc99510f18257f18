/*
 * A transfer runs Init, optionally SetTimeouts and SetPostData, then Request, which reaches
 * Perform to reset the per-transfer state, build the header list and hand control to libcurl.
 * During curl_easy_perform, BeforeSending refuses a second sending at the same redirect count,
 * WriteCallback counts bytes against BodyLimit and keeps them in memory or the download file, and
 * HeaderCallback collects header lines. Perform then records success or the failure reason, and
 * Cleanup gives the handle back through GiveBackTransferHandle.
 */
#include "service/HttpClient.h"

#include "foundation/FileUtil.h"
#include "service/TransferShare.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using UniqueCurlList = UniqueNullHandle<curl_slist*, &curl_slist_free_all>;

// strnlen stops at 1023 characters, so text past that is dropped and the block need not end within
// it.
constexpr size_t kExtraHeaderBytes = 1024;

const char* const kFixedHeaders[] = {
    "Accept: */*",
    "Accept-Language: zh-CN",
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
    "Accept-Encoding: gzip, deflate",
};

std::string HostOf(const std::string& url) {
    const size_t first = url.find_first_not_of(' ');
    const size_t last = url.find_last_not_of(' ');
    // An empty or all-space url has no non-space character, so first is npos and the text becomes
    // empty.
    const std::string trimmed = first == std::string::npos ? std::string() : url.substr(first, last - first + 1);
    const size_t scheme = trimmed.find("://");
    if (scheme == std::string::npos)
        return std::string();
    const size_t start = scheme + 3;
    const size_t end = trimmed.find('/', start);
    return trimmed.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The extra block split at every CR, LF and ";"; one-character pieces are dropped.
void AppendExtraHeaders(const char* extraHeaders, UniqueCurlList* list) {
    if (extraHeaders == nullptr)
        return;
    const std::string block(extraHeaders, ::strnlen(extraHeaders, kExtraHeaderBytes - 1));
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find_first_of("\r\n;", start);
        if (end == std::string::npos)
            end = block.size();
        // A CR LF pair leaves an empty piece between them, which is dropped here; "A: 1\r\nB: 2"
        // gives two lines.
        if (end - start >= 2)
            list->reset(curl_slist_append(list->release(), block.substr(start, end - start).c_str()));
        // This skips the separator; once end is block.size(), the loop ends.
        start = end + 1;
    }
}

} // namespace

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() {
    Cleanup();
}

// If TakeTransferHandle gives null, every later call returns early on the empty handle_.
bool HttpClient::Init() {
    lastError_.clear();
    handle_.reset(TakeTransferHandle());
    if (!handle_)
        return false;
    CURL* curl = handle_.get();
    // The service's replies carry passwords and tokens: the peer is always verified, against the Windows roots
    // (read once for the process). TLS sessions and DNS answers are the process's; the handle came set to use them.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &UseSharedTrustStore);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpClient::WriteCallback);
    // libcurl holds this pointer for the whole transfer, which is one reason copying is deleted.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HttpClient::HeaderCallback);
    // CURLOPT_HEADER is 0, so header lines reach only HeaderCallback and never the body.
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &responseHeaders_);
    curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &HttpClient::BeforeSending);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
    SetTimeouts(30, 30);
    return true;
}

bool HttpClient::SetTimeouts(int totalSeconds, int connectSeconds) {
    if (handle_) {
        // NOSIGNAL stops libcurl from raising signals for its time-outs.
        curl_easy_setopt(handle_.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle_.get(), CURLOPT_TIMEOUT, static_cast<long>(totalSeconds));
        curl_easy_setopt(handle_.get(), CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectSeconds));
    }
    return true;
}

void HttpClient::SetPostData(const char* body) {
    if (!handle_ || body == nullptr || *body == '\0')
        return;
    curl_easy_setopt(handle_.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(handle_.get(), CURLOPT_POSTFIELDS, body);
    curl_easy_setopt(handle_.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(std::strlen(body)));
}

int HttpClient::Request(const std::string& url, int method, std::string* text, const char* extraHeaders,
                        const std::wstring& downloadPath) {
    // BodyLimit and WriteCallback read the path during the transfer. The old file is deleted
    // because chunks are appended to whatever the file holds.
    downloadPath_ = downloadPath;
    lastTransferCompleted_ = false;
    if (!downloadPath_.empty())
        ::DeleteFileW(downloadPath_.c_str());
    // An empty url returns 0 and leaves *text untouched.
    if (url.empty())
        return 0;
    // The folder part, up to the last backslash or slash, is created so CreateFileW can open the
    // file there; a bare file name creates nothing.
    const size_t cut = downloadPath_.find_last_of(L"\\/");
    if (cut != std::wstring::npos)
        MakeDirs(downloadPath_.substr(0, cut));
    const bool hasScheme = url.find("http://") != std::string::npos || url.find("https://") != std::string::npos;
    const std::string fullUrl = hasScheme ? url : "http://" + url;

    const bool completed = Perform(fullUrl.c_str(), method, extraHeaders);
    const int status = GetResponseCode();
    if (text != nullptr) {
        if (completed)
            *text = responseBody_;
        else
            *text = handle_ ? lastError_ : std::string("InitLibCurl is not invoked");
    }
    return status;
}

bool HttpClient::Perform(const char* url, int method, const char* extraHeaders) {
    // Every per-transfer flag is reset here, so the Last... accessors describe this transfer only.
    responseHeaders_.clear();
    responseBody_.clear();
    lastTransferCompleted_ = false;
    bodyBytes_ = 0;
    replyTooLarge_ = false;
    certificateRejected_ = false;
    if (!handle_ || url == nullptr)
        return false;
    CURL* curl = handle_.get();

    UniqueCurlList headers;
    for (const char* line : kFixedHeaders)
        headers.reset(curl_slist_append(headers.release(), line));
    const std::string host = HostOf(url);
    if (!host.empty())
        headers.reset(curl_slist_append(headers.release(), ("Host: " + host).c_str()));
    headers.reset(curl_slist_append(headers.release(), "Connection: Keep-Alive"));
    if (method == kPatch)
        headers.reset(curl_slist_append(headers.release(), "X-HTTP-Method-Override: PATCH"));
    AppendExtraHeaders(extraHeaders, &headers);

    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
    if (method == kGet) {
        // The custom method is cleared first, so a PATCH left on the handle does not turn this GET
        // into a PATCH.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        // For kPost the custom method is cleared, so the POST set by SetPostData applies.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method == kPatch ? "PATCH" : nullptr);
    }
    curl_easy_setopt(curl, CURLOPT_URL, url);
    // This is reset before each perform, so the first sending never matches and always goes out.
    sentAtRedirect_ = -1;
    resendRefused_ = false;
    const CURLcode result = curl_easy_perform(curl);
    // Closing the file here ends its writes; the next download opens it again on its first chunk.
    downloadFile_.reset();
    // The list must outlive the transfer only; the handle forgets it before it is freed.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    if (result != CURLE_OK) {
        certificateRejected_ = result == CURLE_PEER_FAILED_VERIFICATION;
        // A kept connection that the server closed without a reply fails as a new connection would have.
        lastError_ = curl_easy_strerror(resendRefused_ ? CURLE_GOT_NOTHING : result);
        // A 0 from WriteCallback makes libcurl fail with a write error. That message is replaced
        // by the limit, for example "Reply body larger than 4194304 bytes".
        if (replyTooLarge_)
            lastError_ = "Reply body larger than " + std::to_string(BodyLimit()) + " bytes";
        return false;
    }
    lastTransferCompleted_ = true;
    return true;
}

int HttpClient::GetResponseCode() {
    long code = 0;
    // This gives 0 both without a handle and when libcurl cannot report a code.
    if (!handle_ || curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return 0;
    return static_cast<int>(code);
}

void HttpClient::Cleanup() {
    // The file is closed before the handle goes back through GiveBackTransferHandle's deleter.
    downloadFile_.reset();
    handle_.reset();
}

bool HttpClient::MakeDirs(const std::wstring& dir) {
    return CreateDirectoryTree(dir);
}

size_t HttpClient::BodyLimit() const {
    // The limit is 4 MiB for a body kept in memory and 32 MiB for one written to a file.
    return downloadPath_.empty() ? kMaxReplyBytes : kMaxDownloadBytes;
}

bool HttpClient::AppendToDownload(const char* data, size_t size) {
    if (!downloadFile_) {
        // The file is opened on the first chunk only, so a reply without a body creates no file.
        // FILE_APPEND_DATA puts every chunk at the end.
        downloadFile_.reset(::CreateFileW(downloadPath_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!downloadFile_)
            return false;
    }
    DWORD written = 0;
    // A short write also counts as a failure.
    return ::WriteFile(downloadFile_.get(), data, static_cast<DWORD>(size), &written, nullptr) &&
           written == static_cast<DWORD>(size);
}

size_t HttpClient::WriteCallback(char* data, size_t size, size_t count, void* client) noexcept {
    const size_t bytes = size * count;
    auto* self = static_cast<HttpClient*>(client);
    if (self == nullptr)
        return bytes;
    try {
        // bodyBytes_ never passes BodyLimit(), so the subtraction cannot wrap. For example, with
        // 4194000 bytes kept, a 400-byte chunk exceeds the 304 left and ends the transfer.
        if (bytes > self->BodyLimit() - self->bodyBytes_) {
            self->replyTooLarge_ = true;
            return 0;
        }
        self->bodyBytes_ += bytes;
        // A download that cannot be written ends the transfer as a failure instead of leaving a cut-off file.
        if (!self->downloadPath_.empty())
            return self->AppendToDownload(data, bytes) ? bytes : 0;
        self->responseBody_.append(data, bytes);
        return bytes;
    } catch (...) {
        // No exception may cross into libcurl's C code; returning 0 ends the transfer as a
        // failure.
        return 0;
    }
}

int HttpClient::BeforeSending(void* client, char*, char*, int, int) noexcept {
    auto* self = static_cast<HttpClient*>(client);
    long redirects = 0;
    // Without a redirect count there is nothing to compare, so the request goes out.
    if (self == nullptr || curl_easy_getinfo(self->handle_.get(), CURLINFO_REDIRECT_COUNT, &redirects) != CURLE_OK)
        return CURL_PREREQFUNC_OK;
    // libcurl sends a request a second time, on a new connection, when the kept one it went out on closed before any
    // reply; the service may have acted on it all the same (a recharge card, a password), so it goes out once.
    if (redirects == self->sentAtRedirect_) {
        self->resendRefused_ = true;
        return CURL_PREREQFUNC_ABORT;
    }
    // For example, the first sending stores 0 and a resend at 0 is aborted, while a redirect
    // raises the count to 1 and passes.
    self->sentAtRedirect_ = redirects;
    return CURL_PREREQFUNC_OK;
}

size_t HttpClient::HeaderCallback(char* data, size_t size, size_t count, void* headers) noexcept {
    const size_t bytes = size * count;
    try {
        // The target is responseHeaders_ from Init; the header lines of every response, redirects
        // included, pile up there.
        if (headers != nullptr && data != nullptr)
            static_cast<std::string*>(headers)->append(data, bytes);
    } catch (...) {
        return 0;
    }
    return bytes;
}
