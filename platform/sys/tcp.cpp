/*
 * Opens IPv4 TCP connections and moves bytes over them, with every call limited in time.
 * ConnectOne does a non-blocking connect bounded by the connect time-out, then returns the socket
 * to blocking mode with kernel send and receive time-outs. TcpConnect feeds it a dotted address
 * directly, or each IPv4 address a name lookup returns until one connects. The send and receive
 * calls rely on those kernel time-outs, and RealMs gives callers a monotonic clock for deadlines
 * spanning several calls.
 */
#include "platform/sys/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace plat {

namespace {

TcpSocket ConnectOne(const sockaddr_in& addr, const TcpTimeouts& t) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) {
        close(s);
        return -1;
    }
    int rc = connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    // Non-blocking connect normally returns EINPROGRESS; any other failure leaves rc nonzero and
    // the socket is closed below.
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{s, POLLOUT, 0};
        int r;
        do {
            // An interrupted poll restarts with the full connect time-out; r == 0 (timed out)
            // keeps rc nonzero.
            r = poll(&p, 1, t.connectMs);
        } while (r < 0 && errno == EINTR);
        int err = 0;
        socklen_t len = sizeof err;
        if (r == 1 && getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) rc = 0;
    }
    // Restores the original blocking flags so later sends and receives block, bounded only by the
    // time-outs set next.
    if (rc != 0 || fcntl(s, F_SETFL, flags) != 0) {
        close(s);
        return -1;
    }
    // Splits milliseconds into seconds and microseconds, e.g. ioMs 1500 gives {1, 500000}.
    timeval tv{t.ioMs / 1000, (t.ioMs % 1000) * 1000};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return s;
}

}  // namespace

TcpSocket TcpConnect(const SjisString& host, uint16_t port, const TcpTimeouts& timeouts) {
    // c_str() would cut a host at an embedded NUL, so such a host is refused.
    if (host.empty() || host.find('\0') != std::string::npos) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) == 1) return ConnectOne(addr, timeouts);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // No service is given, so each returned address carries port 0 and gets the port set below.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) return -1;
    TcpSocket s = -1;
    for (addrinfo* a = list; a && s < 0; a = a->ai_next) {
        // The length check guarantees the memcpy reads a whole sockaddr_in.
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
        sockaddr_in one;
        std::memcpy(&one, a->ai_addr, sizeof one);
        one.sin_port = htons(port);
        s = ConnectOne(one, timeouts);
    }
    freeaddrinfo(list);
    return s;
}

long TcpSend(TcpSocket s, const void* data, size_t n) {
    // With n == 0 nothing is sent and 0 is returned.
    if (s < 0 || (n > 0 && !data)) return -1;
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
        ssize_t w = send(s, p + done, n - done, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        // A kernel send time-out arrives here as w < 0, and a zero-byte write is also treated as
        // failure.
        if (w <= 0) return -1;
        done += static_cast<size_t>(w);
    }
    return static_cast<long>(done);
}

long TcpRecv(TcpSocket s, void* buf, size_t n) {
    if (s < 0 || !buf || n == 0) return -1;
    for (;;) {
        // A single recv: the count may be less than n.
        ssize_t r = recv(s, buf, n, 0);
        if (r < 0 && errno == EINTR) continue;
        return r < 0 ? -1 : static_cast<long>(r);
    }
}

long TcpRecvWithin(TcpSocket s, void* buf, size_t n, int waitMs) {
    if (s < 0 || !buf || n == 0) return -1;
    pollfd p{s, POLLIN, 0};
    int r;
    do {
        // A negative wait becomes 0, which only checks for data already waiting.
        r = poll(&p, 1, waitMs < 0 ? 0 : waitMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    if (r == 0) return kTcpWaitOver;
    // The recv that follows is still bounded by the socket's receive time-out.
    return TcpRecv(s, buf, n);
}

int64_t RealMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 s and 345678901 ns give 2345.
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void TcpClose(TcpSocket s) {
    if (s >= 0) close(s);
}

}  // namespace plat
