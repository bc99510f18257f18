#include "foundation/Smtp.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <type_traits>

// The client builds its one instance before its entry point, where an exception would end the program.
static_assert(std::is_nothrow_default_constructible<CSmtp>::value, "CSmtp reports a failed start, never throws");

TEST(Smtp, construction_starts_winsock_and_reads_the_host_name) {
    {
        CSmtp smtp;
        ASSERT_EQ(smtp.InitError(), 0);
        EXPECT_EQ(smtp.GetCharSet(), "US-ASCII");
        char expected[256] = {};
        ASSERT_EQ(gethostname(expected, sizeof(expected)), 0) << "Winsock runs while the object lives";
        EXPECT_EQ(smtp.GetLocalHostName(), expected);
        SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        EXPECT_NE(probe, INVALID_SOCKET);
        closesocket(probe);
    }
    // Its start and its cleanup pair up: with no other user left, Winsock is stopped again.
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}
