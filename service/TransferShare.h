#pragma once
// What every transfer of the process shares, although each HttpClient lives for one transfer only: the open
// connections (a later request to a host goes out on the connection the last one verified), the TLS sessions, the
// DNS answers and the trust store, the Windows trusted roots that may authenticate a server, read once. Every new
// connection verifies the server against it as before. HttpClient keeps libcurl from sending a request a second
// time when a kept connection turns out closed.

#include <curl/curl.h>

// The process-wide share object for CURLOPT_SHARE; NULL when libcurl cannot make one (transfers then share
// nothing and still work).
CURLSH* SharedTransferState();

// Starts reading the trust store on a thread of its own, so that the first HTTPS request of the process finds it
// ready or partly done: under Wine, opening the Windows root store alone takes some 200 ms. Nothing happens when a
// thread cannot be started; the first connection then reads the store itself.
void PrepareTrustStoreInBackground();

// CURLOPT_SSL_CTX_FUNCTION: hands the process-wide trust store to a new TLS context. Fails the connection when
// the store could not be built, as verification against no roots would.
CURLcode UseSharedTrustStore(CURL* handle, void* sslContext, void* unused) noexcept;
