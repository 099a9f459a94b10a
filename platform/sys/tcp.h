// A small blocking IPv4 TCP client for the engine's HTTP code. Every call is bounded by a
// timeout, so a server that stops answering cannot freeze the program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace plat {

using TcpSocket = int;  // -1: none

struct TcpTimeouts {
    int connectMs = 10000;  // connecting to one address
    int ioMs = 30000;       // each send or receive
};

// Connects to host (a dotted IPv4 address, else a name looked up for IPv4) and port.
// Returns the socket, or -1.
TcpSocket TcpConnect(const SjisString& host, uint16_t port, const TcpTimeouts& timeouts = {});
// Sends all n bytes (never raises SIGPIPE). Returns n, or -1 on an error or time-out.
long TcpSend(TcpSocket s, const void* data, size_t n);
// Receives at most n bytes. Returns the count, 0 when the peer closed, -1 on an error or time-out.
long TcpRecv(TcpSocket s, void* buf, size_t n);
// The same, waiting at most waitMs for the first byte: kTcpWaitOver when none came in that time.
constexpr long kTcpWaitOver = -2;
long TcpRecvWithin(TcpSocket s, void* buf, size_t n, int waitMs);
// Milliseconds of a monotonic real clock (never the virtual headless clock): for network
// deadlines.
int64_t RealMs();
void TcpClose(TcpSocket s);

}  // namespace plat
