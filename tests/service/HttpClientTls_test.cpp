// The transport verifies the service's certificate and host name against the Windows trusted roots: the
// requests carry passwords and tokens.
#include "service/HttpClient.h"
#include "service/TransferShare.h"
#include "service/OpensslHandles.h"
#include "tests/service/DevService.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using UniqueX509 = UniqueHandle<OpensslTraits<X509, X509_free>>;
using UniqueSslCtx = UniqueHandle<OpensslTraits<SSL_CTX, SSL_CTX_free>>;
using UniqueSsl = UniqueHandle<OpensslTraits<SSL, SSL_free>>;

// libcurl's error text for a failed peer check, which Request leaves in its text output when it
// returns 0.
constexpr char kVerificationFailed[] = "SSL peer certificate or SSH remote key was not OK";

// A TLS server on 127.0.0.1 with a certificate for that address that it signed itself: a stranger on the path.
class SelfSignedTlsServer {
public:
    SelfSignedTlsServer() {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        key_.reset(EVP_EC_gen("P-256"));
        certificate_.reset(X509_new());
        X509* cert = certificate_.get();
        // Version field 2 stands for X.509 v3, which the subjectAltName extension needs.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago to an hour ahead, so expiry cannot be the reason for a refusal.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key_.get());
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX extensionContext;
        X509V3_set_ctx_nodb(&extensionContext);
        X509V3_set_ctx(&extensionContext, cert, cert, nullptr, nullptr, 0);
        // The IP entry in subjectAltName is what a client compares with the address it dialed.
        X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, &extensionContext, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(cert, altName, -1);
        X509_EXTENSION_free(altName);
        X509_sign(cert, key_.get(), EVP_sha256());
        context_.reset(SSL_CTX_new(TLS_server_method()));
        SSL_CTX_use_certificate(context_.get(), cert);
        SSL_CTX_use_PrivateKey(context_.get(), key_.get());

        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the zeroed address is 0, so the system picks a free one, and getsockname
        // reads it back.
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        int length = sizeof(address);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        listen(listener_, 1);
        // The thread starts last, once the context and listener are ready.
        thread_ = std::thread([this] { Serve(); });
    }

    ~SelfSignedTlsServer() {
        // Serve returns after its one connection, or after 10 seconds with none, so the join ends
        // once that is done.
        thread_.join();
        closesocket(listener_);
        WSACleanup();
    }

    int Port() const { return port_; }
    bool HandshakeStarted() const { return handshakeStarted_; }

private:
    // Serves one connection only, and runs the handshake just to show the client the certificate.
    void Serve() noexcept {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener_, &readable);
        timeval wait = {10, 0};
        if (select(0, &readable, nullptr, nullptr, &wait) != 1)
            return;
        const SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return;
        UniqueSsl ssl(SSL_new(context_.get()));
        SSL_set_fd(ssl.get(), static_cast<int>(client));
        // Set before the handshake, so the test can tell that the client reached this server and
        // failed on the certificate rather than on connecting.
        handshakeStarted_ = true;
        SSL_accept(ssl.get()); // the client breaks off when it finds no trusted root
        ssl.reset();
        closesocket(client);
    }

    UniqueEvpPkey key_;
    UniqueX509 certificate_;
    UniqueSslCtx context_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    // Atomic because the serving thread writes it while the test thread reads it.
    std::atomic<bool> handshakeStarted_{false};
    std::thread thread_;
};

} // namespace

TEST(HttpClientTls, certificate_and_host_name_are_verified_against_the_windows_roots) {
    HttpClient client;
    ASSERT_TRUE(client.Init());
    std::string text;
    // The real host is reachable and trusted, which shows the failures below come from the checks.
    EXPECT_EQ(client.Request("https://api1.velkaro.example/files/acl.txt", HttpClient::kGet, &text, nullptr, L""), 200);

    // The service's own certificate, reached under a name it does not carry.
    EXPECT_EQ(client.Request("https://localhost/files/acl.txt", HttpClient::kGet, &text, nullptr, L""), 0);
    EXPECT_EQ(text, kVerificationFailed);

    // A certificate for the right address that no trusted root vouches for.
    SelfSignedTlsServer stranger;
    EXPECT_EQ(client.Request("https://127.0.0.1:" + std::to_string(stranger.Port()) + "/", HttpClient::kGet, &text,
                             nullptr, L""),
              0);
    EXPECT_EQ(text, kVerificationFailed);
    EXPECT_TRUE(stranger.HandshakeStarted());
}

TEST(HttpClientTls, the_trust_store_parses_only_the_roots_that_verified_chains_needed) {
    HttpClient client;
    ASSERT_TRUE(client.Init());
    std::string text;
    ASSERT_EQ(client.Request("https://api1.velkaro.example/files/acl.txt", HttpClient::kGet, &text, nullptr, L""), 200);

    UniqueSslCtx context(SSL_CTX_new(TLS_client_method()));
    // Attaches the shared store to a fresh context, so its contents can be listed.
    ASSERT_EQ(UseSharedTrustStore(nullptr, context.get(), nullptr), CURLE_OK);
    X509_STORE* store = SSL_CTX_get_cert_store(context.get());
    std::vector<std::string> held;
    // The store is locked while its object list is read, as another transfer may change it.
    ASSERT_TRUE(X509_STORE_lock(store));
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        X509* root = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
        char name[256] = {};
        // Entries that are not certificates give a null root and are listed with an empty name.
        if (root != nullptr)
            X509_NAME_oneline(X509_get_subject_name(root), name, sizeof(name));
        held.push_back(name);
    }
    X509_STORE_unlock(store);

    // The service's root is there; the system's other roots (well over a hundred here) were never parsed.
    EXPECT_NE(std::find(held.begin(), held.end(), "/O=Velkaro Test/CN=Velkaro Test CA"), held.end());
    // At most three entries: only roots a verified chain used were loaded.
    EXPECT_LE(held.size(), 3u);
}

TEST(HttpClientTls, a_later_transfer_goes_out_on_the_kept_connection_and_still_checks_the_name) {
    devservice::Reset();
    // One client per transfer, as the requests make them: the connection outlives each of them.
    for (int i = 0; i < 3; ++i) {
        HttpClient client;
        ASSERT_TRUE(client.Init());
        std::string text;
        EXPECT_EQ(client.Request("https://api1.velkaro.example/files/acl.txt", HttpClient::kGet, &text, nullptr, L""),
                  200);
    }
    const Json::Value log = devservice::Log("/files/acl.txt");
    ASSERT_EQ(3u, log.size());
    // The same peer port on all three requests means one TCP connection carried them, though each
    // used its own HttpClient.
    EXPECT_EQ(log[0]["peer_port"], log[1]["peer_port"]);
    EXPECT_EQ(log[0]["peer_port"], log[2]["peer_port"]);

    // A connection kept to the service is no way round the host name check.
    HttpClient other;
    ASSERT_TRUE(other.Init());
    std::string text;
    // A different host name on a kept connection is still checked and refused.
    EXPECT_EQ(other.Request("https://localhost/files/acl.txt", HttpClient::kGet, &text, nullptr, L""), 0);
    EXPECT_EQ(text, kVerificationFailed);
}

TEST(HttpClientTls, a_kept_connection_closed_without_a_reply_fails_once_as_a_new_one_would) {
    devservice::Reset();
    const std::string url = "https://api1.velkaro.example/Speed/Config/getConfig";
    std::string text;
    {
        HttpClient first;
        ASSERT_TRUE(first.Init());
        ASSERT_EQ(first.Request("https://api1.velkaro.example/files/acl.txt", HttpClient::kGet, &text, nullptr, L""),
                  200);
    }
    // The scripted reply makes the service close the connection without answering.
    devservice::Script("/Speed/Config/getConfig", devservice::Reply(R"({"close": true})"));
    HttpClient client;
    ASSERT_TRUE(client.Init());
    client.SetPostData("ts=1");
    // The request fails once with libcurl's empty-reply text instead of being sent again on a new
    // connection.
    EXPECT_EQ(client.Request(url, HttpClient::kPost, &text, nullptr, L""), 0);
    EXPECT_EQ(text, "Server returned nothing (no headers, no data)");
    EXPECT_EQ(1u, devservice::Log("/Speed/Config/getConfig").size()) << "the request reached the service once";

    // The next transfer goes out on a new connection.
    HttpClient next;
    ASSERT_TRUE(next.Init());
    next.SetPostData("ts=1");
    // The closed connection is not reused; a new one carries this request.
    EXPECT_EQ(next.Request(url, HttpClient::kPost, &text, nullptr, L""), 200);
}
