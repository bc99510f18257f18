// Proves that the test world is closed: outside addresses are unreachable, the API names resolve to loopback.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

namespace {

// Starts Winsock 2.2 for the test's scope and calls WSACleanup only if startup succeeded, so the
// two calls stay balanced; ok() lets a test stop early on failure.
class WinsockScope {
public:
    WinsockScope() { ok_ = WSAStartup(MAKEWORD(2, 2), &data_) == 0; }
    ~WinsockScope() {
        if (ok_)
            WSACleanup();
    }
    bool ok() const { return ok_; }

private:
    WSADATA data_{};
    bool ok_ = false;
};

// Makes a blocking TCP connect and closes the socket either way; true only when the connection
// completes.
bool ConnectTo(const char* address, unsigned short port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, address, &to.sin_addr);
    const bool connected = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
    closesocket(s);
    return connected;
}

} // namespace

TEST(isolation, outside_address_is_unreachable) {
    WinsockScope winsock;
    ASSERT_TRUE(winsock.ok());
    // A documentation address: with only loopback inside the namespace there is no route to it.
    EXPECT_FALSE(ConnectTo("198.51.100.7", 80));
}

TEST(isolation, api_host_names_resolve_to_loopback) {
    WinsockScope winsock;
    ASSERT_TRUE(winsock.ok());
    // Each name must resolve, and its first IPv4 result must read as loopback; later results are
    // not checked.
    for (const char* name : {"api1.velkaro.example", "api2.velkaro.example"}) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        ASSERT_EQ(getaddrinfo(name, "443", &hints, &found), 0) << name;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof(text));
        EXPECT_STREQ(text, "127.0.0.1") << name;
        freeaddrinfo(found);
    }
}

// bind succeeds only for an address held by a local interface, so success shows this machine
// carries that address. Port 0 lets the system choose a free port.
TEST(isolation, backup_host_address_is_local) {
    WinsockScope winsock;
    ASSERT_TRUE(winsock.ok());
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener, INVALID_SOCKET);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    inet_pton(AF_INET, "192.0.2.10", &at.sin_addr);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof(at)), 0);
    closesocket(listener);
}
