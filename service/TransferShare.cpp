#include "service/TransferShare.h"

#include "foundation/Log.h"

#include <windows.h>
#include <wincrypt.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr char kServerAuthUsage[] = "1.3.6.1.5.5.7.3.1";

struct StoreCloser {
    void operator()(HCERTSTORE store) const { ::CertCloseStore(store, 0); }
};

// True when the certificate is inside its validity period now.
bool IsCurrent(const CERT_CONTEXT* certificate) {
    SYSTEMTIME now = {};
    FILETIME nowTime = {};
    ::GetSystemTime(&now);
    if (!::SystemTimeToFileTime(&now, &nowTime))
        return false;
    return ::CompareFileTime(&certificate->pCertInfo->NotBefore, &nowTime) <= 0 &&
           ::CompareFileTime(&nowTime, &certificate->pCertInfo->NotAfter) <= 0;
}

// True when the certificate may authenticate a TLS server: no usage list at all means every use.
bool AllowsServerAuth(const CERT_CONTEXT* certificate) {
    DWORD size = 0;
    if (!::CertGetEnhancedKeyUsage(certificate, 0, nullptr, &size) || size == 0)
        return false;
    std::vector<BYTE> buffer(size);
    auto* usage = reinterpret_cast<CERT_ENHKEY_USAGE*>(buffer.data());
    if (!::CertGetEnhancedKeyUsage(certificate, 0, usage, &size))
        return false;
    if (usage->cUsageIdentifier == 0)
        return static_cast<HRESULT>(::GetLastError()) == CRYPT_E_NOT_FOUND;
    for (DWORD i = 0; i < usage->cUsageIdentifier; ++i) {
        if (std::strcmp(usage->rgpszUsageIdentifier[i], kServerAuthUsage) == 0)
            return true;
    }
    return false;
}

// The current Windows trusted roots that may authenticate a server, as an OpenSSL store; NULL when the system
// store cannot be opened or OpenSSL fails.
X509_STORE* BuildTrustStore() {
    const std::unique_ptr<void, StoreCloser> system(::CertOpenSystemStoreW(0, L"ROOT"));
    if (!system) {
        VLOG(L"The Windows root store cannot be opened (%lu)", ::GetLastError());
        return nullptr;
    }
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr)
        return nullptr;
    const CERT_CONTEXT* certificate = nullptr;
    while ((certificate = ::CertEnumCertificatesInStore(system.get(), certificate)) != nullptr) {
        if (certificate->dwCertEncodingType != X509_ASN_ENCODING || certificate->pbCertEncoded == nullptr ||
            !IsCurrent(certificate) || !AllowsServerAuth(certificate))
            continue;
        const unsigned char* encoded = certificate->pbCertEncoded;
        X509* x509 = d2i_X509(nullptr, &encoded, static_cast<long>(certificate->cbCertEncoded));
        if (x509 == nullptr)
            continue;
        // A root listed twice is refused the second time; that changes nothing.
        (void)X509_STORE_add_cert(store, x509);
        X509_free(x509);
    }
    return store;
}

// The share object and its locks. It lives until the process ends: transfer threads may still be running while
// static objects are destroyed.
class TransferShare {
public:
    TransferShare() : share_(curl_share_init()) {
        if (share_ == nullptr)
            return;
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &TransferShare::Lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &TransferShare::Unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        for (const curl_lock_data data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS}) {
            if (curl_share_setopt(share_, CURLSHOPT_SHARE, data) != CURLSHE_OK)
                VLOG(L"libcurl cannot share data kind %d", static_cast<int>(data));
        }
    }

    CURLSH* Get() const { return share_; }

private:
    static std::mutex& MutexFor(void* self, curl_lock_data data) {
        auto* share = static_cast<TransferShare*>(self);
        const size_t index = static_cast<size_t>(data) < kLocks ? static_cast<size_t>(data) : 0;
        return share->locks_[index];
    }
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) { MutexFor(self, data).lock(); }
    static void Unlock(CURL*, curl_lock_data data, void* self) { MutexFor(self, data).unlock(); }

    static constexpr size_t kLocks = CURL_LOCK_DATA_LAST;
    CURLSH* share_;
    std::mutex locks_[kLocks];
};

} // namespace

CURLSH* SharedTransferState() {
    static TransferShare* const share = new TransferShare;
    return share->Get();
}

namespace {

// No more transfers than this run at once in the client: more kept handles would only hold memory.
constexpr size_t kKeptHandles = 4;

// The handles given back, kept like the share object until the process ends.
struct KeptHandles {
    std::mutex lock;
    std::vector<CURL*> handles;
};

KeptHandles& Kept() {
    static KeptHandles* const kept = new KeptHandles;
    return *kept;
}

} // namespace

CURL* TakeTransferHandle() {
    KeptHandles& kept = Kept();
    CURL* handle = nullptr;
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        if (!kept.handles.empty()) {
            handle = kept.handles.back();
            kept.handles.pop_back();
        }
    }
    if (handle == nullptr)
        return curl_easy_init();
    curl_easy_reset(handle);
    return handle;
}

void GiveBackTransferHandle(CURL* handle) noexcept {
    if (handle == nullptr)
        return;
    KeptHandles& kept = Kept();
    try {
        std::lock_guard<std::mutex> guard(kept.lock);
        if (kept.handles.size() < kKeptHandles) {
            kept.handles.push_back(handle);
            return;
        }
    } catch (...) {
        // No memory to keep it: it is freed.
    }
    curl_easy_cleanup(handle);
}

namespace {

// Built once, by whichever thread asks first (another one waits for it), and kept until the process ends, like the
// share object.
X509_STORE* SharedTrustStore() {
    static X509_STORE* const store = BuildTrustStore();
    return store;
}

} // namespace

TrustStoreReadAhead::TrustStoreReadAhead() noexcept {
    try {
        reader_ = std::thread([] { (void)SharedTrustStore(); });
    } catch (...) {
        VLOG(L"The trust store cannot be read ahead: no thread");
    }
}

TrustStoreReadAhead::~TrustStoreReadAhead() {
    if (reader_.joinable())
        reader_.join();
}

CURLcode UseSharedTrustStore(CURL*, void* sslContext, void*) noexcept {
    X509_STORE* const store = SharedTrustStore();
    if (store == nullptr || sslContext == nullptr)
        return CURLE_SSL_CACERT_BADFILE;
    // The context takes its own reference, so the store outlives every connection.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    return CURLE_OK;
}
