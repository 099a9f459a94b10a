// The network exchanges that need Poco (the ranking board's GET and form POST, and the updater's
// SHA-256 digest) live in a shared library of their own, libvgnet.so beside the game, opened the
// first time one of them is used: Poco and the libraries it pulls in then cost no start and no
// exit of a game that never goes to the ranking board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One HTTP exchange with host:port: a GET of path, or a POST of body as a form (Content-Length
// set, the connection kept alive). An answer of 200 is read whole into the text, at most `limit`
// bytes. Every connect, send and receive waits at most its own time-out and never past the
// deadline (a time on `clock`, in milliseconds; INT64_MAX: none).
struct NetExchange {
    std::string host;
    int port = 80;
    std::string path;
    bool post = false;
    std::string body;
    int64_t deadline = INT64_MAX;
    int64_t (*clock)() = nullptr;
    int connectMs = 10000;
    int receiveMs = 15000;
    size_t limit = 0;
};

// The library's entries. Its exchange is false on any failure (nothing is thrown out of it);
// sha256Hex writes 64 lower-case hex digits and a terminating zero.
using NetExchangeFn = bool (*)(const NetExchange& request, std::string& text);
using NetSha256HexFn = void (*)(const void* bytes, size_t size, char* hex65);

struct NetLibrary {
    std::string error;  // why it did not load; empty when it did
    NetExchangeFn exchange = nullptr;
    NetSha256HexFn sha256Hex = nullptr;
};

// Opened on first call (beside the program, else by its name, which finds it when the program
// links it): the same answer from then on. A library that does not load is told once in the log.
const NetLibrary& Net();

namespace detail {
// The library in `folder` (a disk path ending in '/'), else the one its name finds.
NetLibrary OpenNetLibrary(const std::string& folder);
}  // namespace detail
