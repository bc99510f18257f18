#pragma once
// What every transfer of the process shares, although each HttpClient lives for one transfer only: the TLS sessions,
// the DNS answers and the trust store, the Windows trusted roots that may authenticate a server, read once. Every new
// connection verifies the server against it as before. Connections are kept by the libcurl handle that opened them,
// and a handle serves one transfer at a time, handed from an ended transfer to the next: a later request to a host
// goes out on the connection an earlier one verified, and never on one that another thread is using. HttpClient
// keeps libcurl from sending a request a second time when a kept connection turns out closed.

#include <curl/curl.h>

#include <thread>

// The process-wide share object for CURLOPT_SHARE; NULL when libcurl cannot make one (transfers then share
// nothing and still work).
CURLSH* SharedTransferState();

// A libcurl handle for one transfer, set to use the process's share: one that an ended transfer gave back, reset to
// libcurl's defaults (it keeps only the share and its own connections), else a new one; NULL when libcurl cannot
// make one. A new handle makes libcurl's own multi handle (which holds the handle's connections) and its Windows
// event on its first transfer and frees them with it: under Wine two wineserver round trips per request.
CURL* TakeTransferHandle();
// Gives back the handle of an ended transfer for a later one; beyond a few kept handles it is freed.
void GiveBackTransferHandle(CURL* handle) noexcept;

// Reads the trust store on a thread of its own from construction, so that the first HTTPS request of the process
// finds it ready or partly done: under Wine, opening the Windows root store alone takes some 200 ms. Nothing happens
// when a thread cannot be started; the first connection then reads the store itself. Destruction waits for the
// read: a program that ends at once (a start-up failure) must not exit while the reader is inside the system's
// certificate code, which process exit would tear down under it.
class TrustStoreReadAhead {
public:
    TrustStoreReadAhead() noexcept;
    ~TrustStoreReadAhead();
    TrustStoreReadAhead(const TrustStoreReadAhead&) = delete;
    TrustStoreReadAhead& operator=(const TrustStoreReadAhead&) = delete;

private:
    std::thread reader_;
};

// CURLOPT_SSL_CTX_FUNCTION: hands the process-wide trust store to a new TLS context. Fails the connection when
// the store could not be built, as verification against no roots would.
CURLcode UseSharedTrustStore(CURL* handle, void* sslContext, void* unused) noexcept;
