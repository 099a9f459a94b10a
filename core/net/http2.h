// CHTTP2: GET and form POST for the ranking board, over Poco's HTTP client. Every network or
// library failure becomes the call's failure result; nothing is thrown out of it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "core/net/net_threads.h"

namespace Poco::Net {
class HTTPRequest;
}

class CHTTP2 {
public:
    static constexpr size_t kCopyBlock = 8192;

    CHTTP2() = default;
    virtual ~CHTTP2() = default;

    // The body of a GET answered with 200 (kept as the response), else empty text.
    std::string GetString(const std::string& url);
    // POST of the body followed by "\n" as a form; true when answered with 200, whose body is
    // then kept. A failed POST keeps the previous response.
    bool Post(const std::string& url, const std::string& body);
    const std::string& Response() const { return response_; }
    void SplitUrl(const std::string& url);

    // The POST request's head as sent for host, port, path and body.
    static void BuildPostRequest(Poco::Net::HTTPRequest& request, const std::string& host, int port,
                                 const std::string& path, size_t bodyLength);

    // The server port (80 unless set) and the time-outs.
    void SetPort(int port) { port_ = port; }
    void SetTimeouts(int connectMs, int receiveMs) {
        connectTimeoutMs_ = connectMs;
        receiveTimeoutMs_ = receiveMs;
    }
    void SetMaxResponseSize(size_t size) { maxResponseSize_ = size; }
    // The whole exchange, from connecting to the last byte, ends after totalMs (0: no limit).
    void SetDeadline(int totalMs) { deadlineMs_ = totalMs; }
    // Once the flag is set the exchange under way ends, failed, within kNetStopSliceMs (its
    // socket waits in slices of that length); nullptr: only the time-outs and deadline end it.
    void SetStopFlag(NetStopFlag stop) { stop_ = std::move(stop); }

    const std::string& Host() const { return host_; }
    const std::string& Path() const { return path_; }
    const std::string& FileName() const { return fileName_; }

private:
    std::string host_, path_, fileName_;
    std::string response_;
    int port_ = 80;
    int connectTimeoutMs_ = 10000;
    int receiveTimeoutMs_ = 15000;
    size_t maxResponseSize_ = size_t(32) << 20;
    int deadlineMs_ = 0;
    NetStopFlag stop_;
};
