// CHTTP: the small HTTP/1.1 GET client of the update check. Blocking, with connect and
// receive time-outs and a bounded body; shows the progress screen while a long body arrives.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "core/net/socket_stream.h"

// One progress frame: label and fraction received (0-1). Returns false when the window is
// closing, which stops the transfer. It is called after each block of the body and, while the
// server sends nothing, about twice a second, so a slow server never holds the window.
using HttpProgressHook = bool (*)(const char* label, float fraction);
void SetHttpProgressHook(HttpProgressHook hook);  // nullptr: no progress frames

class CHTTP {
public:
    static constexpr size_t kBlockSize = 102400;
    static constexpr size_t kMaxLineLength = 8192;
    static constexpr int kMaxHeaderLines = 256;

    CHTTP() = default;
    virtual ~CHTTP() = default;

    // One GET request; true when the whole body arrived with status 200.
    bool Get(const std::string& url, int port);
    // The body of a successful GET as text, else empty.
    std::string GetString(const std::string& url, int port = 80);
    // A successful GET's body written to the file (replacing it whole); false otherwise.
    bool GetToFile(const std::string& url, int port, const std::string& path);
    // Sets host, path and file name from the URL.
    void SplitUrl(const std::string& url);

    // Reads the status and header lines and the body of one response.
    bool ReadResponse(std::istream& in);

    void SetTimeouts(int connectMs, int receiveMs) {
        connectTimeoutMs_ = connectMs;
        receiveTimeoutMs_ = receiveMs;
    }
    void SetMaxBodySize(size_t size) { maxBodySize_ = size; }
    // The whole request, from connecting to the last byte, ends after totalMs (0: no limit).
    void SetDeadline(int totalMs) { deadlineMs_ = totalMs; }

    int Status() const { return status_; }
    int Length() const { return length_; }
    int Received() const { return received_; }
    const std::string& Host() const { return host_; }
    const std::string& Path() const { return path_; }
    const std::string& FileName() const { return fileName_; }
    const ist::bbuffer& Body() const { return body_; }

private:
    int status_ = 0;
    int length_ = 0;
    int received_ = 0;
    std::string url_, host_, path_, fileName_;
    ist::bbuffer body_;
    brolle::socket_stream stream_;
    int connectTimeoutMs_ = 10000;
    int receiveTimeoutMs_ = 15000;
    size_t maxBodySize_ = size_t(256) << 20;
    int deadlineMs_ = 0;
    bool stopped_ = false;  // the progress hook said stop while the body was awaited
};

// URL splitting shared by both HTTP clients: drops a leading "http://", one trailing LF and
// then one trailing CR. Without a '/' the host is the whole text, the path "/" and the file
// name stays as it was.
void SplitHttpUrl(const std::string& url, std::string& host, std::string& path, std::string& fileName);
