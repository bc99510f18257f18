#include "service/TransferShare.h"

#include "foundation/Log.h"
#include "foundation/MutexLock.h"

#include <windows.h>
#include <wincrypt.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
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

// The Windows trusted roots that may authenticate a server, kept in their encoded form and parsed only when a chain
// asks for its issuer by name: parsed, some 150 roots take several hundred KB of OpenSSL objects for life, while a
// connection needs one or two of them.
class RootIndex {
public:
    // Reads the current roots; false when the system store cannot be opened.
    bool Read() {
        const std::unique_ptr<void, StoreCloser> system(::CertOpenSystemStoreW(0, L"ROOT"));
        if (!system) {
            VLOG(L"The Windows root store cannot be opened (%lu)", ::GetLastError());
            return false;
        }
        const CERT_CONTEXT* certificate = nullptr;
        while ((certificate = ::CertEnumCertificatesInStore(system.get(), certificate)) != nullptr) {
            if (certificate->dwCertEncodingType != X509_ASN_ENCODING || certificate->pbCertEncoded == nullptr ||
                !IsCurrent(certificate) || !AllowsServerAuth(certificate))
                continue;
            // Only the subject is read now (the system has it apart already): parsing every whole root here took
            // some 30 ms on the way to the first request. A root OpenSSL cannot parse is passed over when asked for.
            const CERT_NAME_BLOB& subject = certificate->pCertInfo->Subject;
            const unsigned char* encodedName = subject.pbData;
            X509_NAME* name = subject.pbData != nullptr
                                  ? d2i_X509_NAME(nullptr, &encodedName, static_cast<long>(subject.cbData))
                                  : nullptr;
            if (name == nullptr)
                continue;
            int hashed = 0;
            const unsigned long hash = X509_NAME_hash_ex(name, nullptr, nullptr, &hashed);
            X509_NAME_free(name);
            if (!hashed)
                continue;
            entries_.push_back(Entry{hash, encoded_.size(), certificate->cbCertEncoded});
            encoded_.insert(encoded_.end(), certificate->pbCertEncoded,
                            certificate->pbCertEncoded + certificate->cbCertEncoded);
        }
        encoded_.shrink_to_fit();
        entries_.shrink_to_fit();
        return true;
    }

    // Adds every root named name to store; false when there is none.
    bool AddNamed(X509_STORE* store, const X509_NAME* name) const {
        int hashed = 0;
        const unsigned long hash = X509_NAME_hash_ex(name, nullptr, nullptr, &hashed);
        if (!hashed)
            return false;
        bool added = false;
        for (const Entry& entry : entries_) {
            if (entry.subjectHash != hash)
                continue;
            const unsigned char* encoded = encoded_.data() + entry.offset;
            X509* x509 = d2i_X509(nullptr, &encoded, static_cast<long>(entry.size));
            if (x509 == nullptr)
                continue;
            // The hash only narrows the search; the names decide. A root another thread added meanwhile counts.
            if (X509_NAME_cmp(X509_get_subject_name(x509), name) == 0 && X509_STORE_add_cert(store, x509) == 1)
                added = true;
            X509_free(x509);
        }
        return added;
    }

private:
    struct Entry {
        unsigned long subjectHash;
        size_t offset;
        size_t size;
    };
    std::vector<unsigned char> encoded_;
    std::vector<Entry> entries_;
};

// The lookup through which a store finds its roots in the index (what OpenSSL's directory lookup does with files):
// the roots named are parsed into the store, which keeps them, and result borrows the store's reference, as the
// store's caller expects of every lookup.
int FindRootsBySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
                       X509_OBJECT* result) noexcept {
    const auto* index = static_cast<const RootIndex*>(X509_LOOKUP_get_method_data(lookup));
    X509_STORE* const store = X509_LOOKUP_get_store(lookup);
    if (type != X509_LU_X509 || index == nullptr || store == nullptr || !index->AddNamed(store, name))
        return 0;
    if (!X509_STORE_lock(store))
        return 0;
    X509_OBJECT* const stored = X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), X509_LU_X509, name);
    X509* const root = stored != nullptr ? X509_OBJECT_get0_X509(stored) : nullptr;
    const bool found = root != nullptr && X509_OBJECT_set1_X509(result, root) == 1;
    X509_STORE_unlock(store);
    if (!found)
        return 0;
    X509_free(root);
    return 1;
}

// An OpenSSL store that finds the current Windows roots that may authenticate a server; NULL when the system store
// cannot be opened or OpenSSL fails. The store, its lookup method and the index live until the process ends.
X509_STORE* BuildTrustStore() {
    auto* index = new (std::nothrow) RootIndex;
    bool read = false;
    try {
        read = index != nullptr && index->Read();
    } catch (...) {
        VLOG(L"The Windows roots cannot be kept: out of memory");
    }
    if (!read) {
        delete index;
        return nullptr;
    }
    X509_LOOKUP_METHOD* const method = X509_LOOKUP_meth_new("Windows trusted roots");
    X509_STORE* const store = method != nullptr ? X509_STORE_new() : nullptr;
    X509_LOOKUP* const lookup =
        store != nullptr && X509_LOOKUP_meth_set_get_by_subject(method, &FindRootsBySubject) == 1
            ? X509_STORE_add_lookup(store, method)
            : nullptr;
    if (lookup == nullptr || X509_LOOKUP_set_method_data(lookup, index) != 1) {
        VLOG(L"OpenSSL cannot make the trust store");
        X509_STORE_free(store);
        X509_LOOKUP_meth_free(method);
        delete index;
        return nullptr;
    }
    return store;
}

// The share object and its locks. It lives until the process ends: transfer threads may still be running while
// static objects are destroyed. Connections are not shared: libcurl does not support one connection cache used by
// threads that transfer at the same time, so each handle keeps its own (TakeTransferHandle). The locks pass on when
// a worker is terminated while libcurl holds one for it; held by the dead worker, any later transfer would wait for
// ever to look up a host or a TLS session.
class TransferShare {
public:
    TransferShare() : share_(curl_share_init()) {
        if (share_ == nullptr)
            return;
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &TransferShare::Lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &TransferShare::Unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        for (const curl_lock_data data : {CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS}) {
            if (curl_share_setopt(share_, CURLSHOPT_SHARE, data) != CURLSHE_OK)
                VLOG(L"libcurl cannot share data kind %d", static_cast<int>(data));
        }
    }

    CURLSH* Get() const { return share_; }

private:
    static CMutexLock& LockFor(void* self, curl_lock_data data) {
        auto* share = static_cast<TransferShare*>(self);
        const size_t index = static_cast<size_t>(data) < kLocks ? static_cast<size_t>(data) : 0;
        return share->locks_[index];
    }
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) { LockFor(self, data).Lock(); }
    static void Unlock(CURL*, curl_lock_data data, void* self) { LockFor(self, data).Unlock(); }

    static constexpr size_t kLocks = CURL_LOCK_DATA_LAST;
    CURLSH* share_;
    CMutexLock locks_[kLocks];
};

} // namespace

CURLSH* SharedTransferState() {
    static TransferShare* const share = new TransferShare;
    return share->Get();
}

namespace {

// No more transfers than this run at once in the client: more kept handles would only hold memory.
constexpr size_t kKeptHandles = 4;

// The handles given back, each in a slot of its own that a thread empties or fills in one atomic step: there is no
// lock that a worker terminated while taking or giving back a handle could leave held (the handle in its hands is
// lost, nothing more). Kept like the share object until the process ends.
std::atomic<CURL*>* KeptHandles() {
    static auto* const kept = new std::atomic<CURL*>[kKeptHandles]();
    return kept;
}

} // namespace

CURL* TakeTransferHandle() {
    std::atomic<CURL*>* const kept = KeptHandles();
    for (size_t slot = 0; slot < kKeptHandles; ++slot) {
        if (CURL* const handle = kept[slot].exchange(nullptr)) {
            curl_easy_reset(handle); // keeps the share and the handle's own connections
            return handle;
        }
    }
    CURL* const handle = curl_easy_init();
    if (handle != nullptr)
        curl_easy_setopt(handle, CURLOPT_SHARE, SharedTransferState());
    return handle;
}

void GiveBackTransferHandle(CURL* handle) noexcept {
    if (handle == nullptr)
        return;
    // The first free slot: a thread that transfers again and again takes back the same handle, and its connection.
    std::atomic<CURL*>* const kept = KeptHandles();
    for (size_t slot = 0; slot < kKeptHandles; ++slot) {
        CURL* empty = nullptr;
        if (kept[slot].compare_exchange_strong(empty, handle))
            return;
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
