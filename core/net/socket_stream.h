// Byte streams under the HTTP client: a growable byte buffer, and a standard stream over one
// TCP connection of the platform with connect and receive time-outs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

namespace ist {

class bstream {
public:
    virtual ~bstream() = default;
    virtual size_t write(const void* data, size_t size) = 0;
    virtual size_t read(void* data, size_t size) = 0;
    virtual size_t get_wpos() const = 0;
    virtual void set_wpos(size_t pos) = 0;
    virtual void advance_wpos(size_t n) = 0;
    virtual size_t get_rpos() const = 0;
    virtual void set_rpos(size_t pos) = 0;
    virtual void advance_rpos(size_t n) = 0;
    virtual size_t size() const = 0;
    virtual bool eof() const = 0;
    virtual bool is_end() const = 0;
};

// A byte vector with a read and a write position. Writes append at the write position;
// a read of more bytes than remain fails and moves the read position to the end.
class bbuffer : public bstream {
public:
    bbuffer() { data_.reserve(128); }
    size_t write(const void* data, size_t size) override;
    size_t read(void* data, size_t size) override;
    size_t get_wpos() const override { return wpos_; }
    void set_wpos(size_t pos) override { wpos_ = pos < data_.size() ? pos : data_.size(); }
    void advance_wpos(size_t n) override { set_wpos(wpos_ + n); }
    size_t get_rpos() const override { return rpos_; }
    void set_rpos(size_t pos) override { rpos_ = pos < data_.size() ? pos : data_.size(); }
    void advance_rpos(size_t n) override { set_rpos(rpos_ + n); }
    size_t size() const override { return data_.size(); }
    bool eof() const override { return rpos_ >= data_.size(); }
    bool is_end() const override { return eof(); }

    void clear();
    const char* data() const { return data_.data(); }
    std::string str() const { return std::string(data_.begin(), data_.end()); }

private:
    std::vector<char> data_;
    size_t rpos_ = 0;
    size_t wpos_ = 0;
};

}  // namespace ist

namespace brolle {

// A stream buffer over one TCP connection. A receive that times out, fails or returns 0 bytes
// is the end of the stream; writes are retried until every byte is taken or the send fails.
// An overall deadline ends the stream however slowly bytes keep coming, and a hook is called
// about twice a second while receives go on, whether bytes come or not (returning false ends the
// stream).
class socket_streambuf : public std::streambuf {
public:
    static constexpr size_t kBufferSize = 1024;

    socket_streambuf() = default;
    ~socket_streambuf() override { close(); }
    socket_streambuf(const socket_streambuf&) = delete;
    socket_streambuf& operator=(const socket_streambuf&) = delete;

    bool open(const std::string& host, int port, int connectTimeoutMs, int receiveTimeoutMs);
    void close();
    bool is_open() const { return socket_ >= 0; }
    // From now, for totalMs at most (0: no deadline).
    void set_deadline(int totalMs);
    void set_idle_hook(bool (*hook)(void* context), void* context);
    static constexpr int kIdleSliceMs = 500;

protected:
    int_type overflow(int_type c) override;
    int_type underflow() override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    bool SendAll(const char* data, size_t size);
    long Receive(char* to, size_t size);

    int socket_ = -1;
    int receiveTimeoutMs_ = 0;
    int64_t deadline_ = 0;  // plat::RealMs value; 0: none
    bool (*idle_)(void*) = nullptr;
    void* idleContext_ = nullptr;
    int64_t lastIdle_ = 0;  // when the hook was last called
    char buffer_[kBufferSize];
};

class socket_stream : public std::iostream {
public:
    socket_stream() : std::iostream(&buf_) {}
    // Connects at once; the failure state is set when the connection fails.
    socket_stream(const std::string& host, int port, int connectTimeoutMs, int receiveTimeoutMs);
    bool open(const std::string& host, int port, int connectTimeoutMs, int receiveTimeoutMs);
    void close() { buf_.close(); }
    socket_streambuf& buffer() { return buf_; }

private:
    socket_streambuf buf_;
};

}  // namespace brolle
