/*
 * Implements the growable byte buffer and the TCP stream buffer the HTTP client reads and writes
 * through. Writes have no put area: overflow and xsputn go straight to SendAll, which loops until
 * every byte is sent. Reads fill a 1024-byte get area in underflow through Receive, which splits
 * its wait into short slices so the idle hook and the deadline are checked while it waits. open
 * and close reset the socket, the deadline and the get area.
 */
#include "core/net/socket_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/plat.h"
#include "platform/sys/tcp.h"

namespace ist {

size_t bbuffer::write(const void* data, size_t size) {
    if (size == 0) return 0;
    const size_t end = wpos_ + size;
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + wpos_, data, size);
    wpos_ = end;
    return size;
}

size_t bbuffer::read(void* data, size_t size) {
    // The bytes left are size minus rpos; a read asking for more consumes everything and returns
    // 0, so each read is all or nothing.
    if (size > data_.size() - rpos_) {
        rpos_ = data_.size();
        return 0;
    }
    if (size) std::memcpy(data, data_.data() + rpos_, size);
    rpos_ += size;
    return size;
}

void bbuffer::clear() {
    data_.clear();
    rpos_ = wpos_ = 0;
}

}  // namespace ist

namespace brolle {

bool socket_streambuf::open(const std::string& host, int port, int connectTimeoutMs, int receiveTimeoutMs) {
    close();
    // A port outside 1..65535 would not fit the uint16_t that TcpConnect is given.
    if (port <= 0 || port > 65535) return false;
    plat::TcpTimeouts timeouts;
    timeouts.connectMs = connectTimeoutMs;
    timeouts.ioMs = receiveTimeoutMs;
    socket_ = plat::TcpConnect(host, static_cast<uint16_t>(port), timeouts);
    if (socket_ < 0) {
        socket_ = -1;
        return false;
    }
    receiveTimeoutMs_ = receiveTimeoutMs;
    return true;
}

void socket_streambuf::set_deadline(int totalMs) {
    // Stored as an absolute plat::RealMs time; a totalMs of 0 or less stores 0, which means no
    // deadline.
    deadline_ = totalMs > 0 ? plat::RealMs() + totalMs : 0;
}

void socket_streambuf::set_idle_hook(bool (*hook)(void* context), void* context) {
    idle_ = hook;
    idleContext_ = context;
    lastIdle_ = plat::RealMs();
}

// One receive: waits for at most the receive time-out and never past the deadline, calling the
// hook every kIdleSliceMs meanwhile. 0 or less ends the stream.
long socket_streambuf::Receive(char* to, size_t size) {
    const int64_t start = plat::RealMs();
    for (;;) {
        const int64_t now = plat::RealMs();
        if (idle_ && now - lastIdle_ >= kIdleSliceMs) {
            lastIdle_ = now;
            if (!idle_(idleContext_)) return -1;
        }
        // Example: with a 15000 ms time-out, start at 1000 and now at 1200, wait is 14800; a
        // deadline at 2000 cuts it to 800; with a hook last called at 1000, it is cut again to
        // 300. Without a receive time-out, each pass waits one slice.
        int64_t wait = receiveTimeoutMs_ > 0 ? start + receiveTimeoutMs_ - now : kIdleSliceMs;
        if (deadline_) wait = std::min(wait, deadline_ - now);
        if (wait <= 0) return -1;
        if (idle_) wait = std::min<int64_t>(wait, std::max<int64_t>(1, lastIdle_ + kIdleSliceMs - now));
        const long got = plat::TcpRecvWithin(socket_, to, size, static_cast<int>(wait));
        // kTcpWaitOver means the slice passed with nothing received, so the loop checks the hook
        // and the limits again. Any other value (bytes, 0 or an error) is returned as it is.
        if (got != plat::kTcpWaitOver) return got;
    }
}

void socket_streambuf::close() {
    if (socket_ >= 0) plat::TcpClose(socket_);
    socket_ = -1;
    deadline_ = 0;
    setg(nullptr, nullptr, nullptr);
}

bool socket_streambuf::SendAll(const char* data, size_t size) {
    while (size > 0) {
        if (socket_ < 0) return false;
        const long sent = plat::TcpSend(socket_, data, size);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

socket_streambuf::int_type socket_streambuf::overflow(int_type c) {
    // An eof argument only asks for a flush; nothing is buffered, so it reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return SendAll(&ch, 1) ? c : traits_type::eof();
}

std::streamsize socket_streambuf::xsputn(const char* s, std::streamsize n) {
    if (n <= 0) return 0;
    return SendAll(s, static_cast<size_t>(n)) ? n : 0;
}

socket_streambuf::int_type socket_streambuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (socket_ < 0) return traits_type::eof();
    // Keep the last byte read for put-back.
    size_t keep = 0;
    // Copying the previous fill's last byte to buffer_[0] lets putback or unget step back over it
    // after the refill.
    if (gptr() && gptr() > eback()) {
        buffer_[0] = gptr()[-1];
        keep = 1;
    }
    // At most kBufferSize - 2 bytes are read after the kept byte, so the fill stays inside
    // buffer_.
    const long got = Receive(buffer_ + keep, kBufferSize - 2);
    if (got <= 0) return traits_type::eof();
    setg(buffer_, buffer_ + keep, buffer_ + keep + got);
    return traits_type::to_int_type(*gptr());
}

socket_stream::socket_stream(const std::string& host, int port, int connectTimeoutMs, int receiveTimeoutMs)
    : std::iostream(&buf_) {
    open(host, port, connectTimeoutMs, receiveTimeoutMs);
}

bool socket_stream::open(const std::string& host, int port, int connectTimeoutMs, int receiveTimeoutMs) {
    // Resets the stream state so a stream that failed before can be opened again.
    clear();
    if (!buf_.open(host, port, connectTimeoutMs, receiveTimeoutMs)) {
        setstate(std::ios::failbit);
        return false;
    }
    return true;
}

}  // namespace brolle
