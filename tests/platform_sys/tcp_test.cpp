// The TCP client against a local listener: round trip, refused connection, silent server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/plat.h"

namespace {

// A listening socket on 127.0.0.1 with a free port.
class LocalListener : public ::testing::Test {
protected:
    // The zeroed address has port 0, so bind lets the kernel pick a free loopback port.
    // getsockname reads that port back.
    void SetUp() override {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(listen(listener, 4), 0);
        socklen_t len = sizeof a;
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
        port = ntohs(a.sin_port);
    }
    void TearDown() override {
        // The value is -1 when a test has already closed the listener itself.
        if (listener >= 0) close(listener);
    }
    int listener = -1;
    uint16_t port = 0;
};

TEST_F(LocalListener, DottedAddressAndNameBothConnectAndCarryBytes) {
    for (const char* host : {"127.0.0.1", "localhost"}) {
        plat::TcpSocket s = plat::TcpConnect(host, port);
        ASSERT_GE(s, 0) << host;
        int peer = accept(listener, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        EXPECT_EQ(plat::TcpSend(s, "GET / HTTP/1.1\r\n", 16), 16);
        char buf[64] = {};
        // MSG_WAITALL blocks until all 16 bytes of the request line have arrived.
        EXPECT_EQ(recv(peer, buf, 16, MSG_WAITALL), 16);
        EXPECT_EQ(std::string(buf, 16), "GET / HTTP/1.1\r\n");
        ASSERT_EQ(send(peer, "HTTP/1.1 200", 12, 0), 12);
        // Closing the peer after its reply makes TcpRecv return the buffered bytes and then 0.
        close(peer);
        std::string got;
        long n;
        while ((n = plat::TcpRecv(s, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
        EXPECT_EQ(n, 0) << host;  // the peer closed
        EXPECT_EQ(got, "HTTP/1.1 200");
        // Sending to a closed peer fails instead of raising SIGPIPE.
        long sent = 0;
        // The first sends after the peer closes may still be accepted into the kernel buffer. Up
        // to 50 tries are made, and the loop stops at the first -1.
        for (int i = 0; i < 50 && sent >= 0; ++i) sent = plat::TcpSend(s, buf, sizeof buf);
        EXPECT_EQ(sent, -1);
        plat::TcpClose(s);
    }
}

TEST_F(LocalListener, SilentServerTimesOutAndClosedPortIsRefused) {
    plat::TcpTimeouts quick;
    quick.ioMs = 200;
    // The listener never accepts or sends, but the connection still completes through the backlog
    // of 4.
    plat::TcpSocket s = plat::TcpConnect("127.0.0.1", port, quick);
    ASSERT_GE(s, 0);
    char buf[16];
    // No data comes within the 200 ms I/O timeout, so the read fails instead of blocking.
    EXPECT_EQ(plat::TcpRecv(s, buf, sizeof buf), -1);
    plat::TcpClose(s);
    close(listener);
    listener = -1;
    // With the listener closed, nothing is listening on the port, so the connection is refused at
    // once.
    EXPECT_EQ(plat::TcpConnect("127.0.0.1", port, quick), -1);
    EXPECT_EQ(plat::TcpConnect("", port, quick), -1);
    EXPECT_EQ(plat::TcpRecv(-1, buf, sizeof buf), -1);
    EXPECT_EQ(plat::TcpSend(-1, buf, sizeof buf), -1);
}

}  // namespace
