#include "core/net/http2.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>
#include <Poco/Timespan.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <istream>
#include <ostream>
#include <utility>

#include "core/net/http.h"
#include "platform/plat.h"

namespace {

constexpr int64_t kNoDeadline = INT64_MAX;

// The real-time millisecond at which an exchange that may last totalMs ends (0: never).
int64_t DeadlineAfter(int totalMs) {
    return totalMs > 0 ? plat::RealMs() + totalMs : kNoDeadline;
}

// Milliseconds left before the deadline, capped at limitMs; throws a time-out once it has passed.
int RemainingMs(int64_t deadline, int limitMs) {
    if (deadline == kNoDeadline) return limitMs;
    const int64_t left = deadline - plat::RealMs();
    if (left <= 0) throw Poco::TimeoutException("deadline passed");
    return static_cast<int>(std::min<int64_t>(left, limitMs));
}

Poco::Timespan Millis(int ms) {
    return Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(ms) * 1000);
}

// A TCP socket whose every connect, send and receive waits no longer than its own time-out and
// never past the exchange's deadline, so neither a server that trickles its status line and
// headers nor one that trickles its body can hold the caller: each wait is cut to the time left,
// and a call made after the deadline throws a time-out. Each wait is also made in slices of
// kNetStopSliceMs, between which the stop flag is read: a stopped exchange throws at once.
class DeadlineSocketImpl final : public Poco::Net::StreamSocketImpl {
public:
    DeadlineSocketImpl(int64_t deadline, int connectMs, int receiveMs, NetStopFlag stop)
        : deadline_(deadline), connectMs_(connectMs), receiveMs_(receiveMs), stop_(std::move(stop)) {}

    using StreamSocketImpl::connect;
    using StreamSocketImpl::receiveBytes;
    using StreamSocketImpl::sendBytes;

    void connect(const Poco::Net::SocketAddress& address, const Poco::Timespan&) override {
        const int64_t until = WaitEnd(connectMs_);
        connectNB(address);
        WaitFor(Poco::Net::Socket::SELECT_WRITE | Poco::Net::Socket::SELECT_ERROR, until);
        if (const int error = socketError()) Poco::Net::SocketImpl::error(error, address.toString());
        setBlocking(true);
    }
    int sendBytes(const void* buffer, int length, int flags) override {
        const int64_t until = WaitEnd(receiveMs_);
        WaitFor(Poco::Net::Socket::SELECT_WRITE | Poco::Net::Socket::SELECT_ERROR, until);
        setSendTimeout(Millis(LeftMs(until)));
        return StreamSocketImpl::sendBytes(buffer, length, flags);
    }
    int receiveBytes(void* buffer, int length, int flags) override {
        const int64_t until = WaitEnd(receiveMs_);
        WaitFor(Poco::Net::Socket::SELECT_READ | Poco::Net::Socket::SELECT_ERROR, until);
        setReceiveTimeout(Millis(LeftMs(until)));
        return StreamSocketImpl::receiveBytes(buffer, length, flags);
    }

private:
    ~DeadlineSocketImpl() override = default;

    // The real-time millisecond at which a wait of at most limitMs ends, cut to the deadline.
    int64_t WaitEnd(int limitMs) const { return plat::RealMs() + RemainingMs(deadline_, limitMs); }
    // Milliseconds left until `until` (at least 1); throws a time-out once it has passed.
    static int LeftMs(int64_t until) {
        const int64_t left = until - plat::RealMs();
        if (left <= 0) throw Poco::TimeoutException("time-out");
        return static_cast<int>(left);
    }
    // Waits until the socket is ready for `mode`, a slice at a time, reading the stop flag
    // between slices; throws a time-out at `until` or when stopped.
    void WaitFor(int mode, int64_t until) {
        for (;;) {
            if (stop_ && *stop_) throw Poco::TimeoutException("stopped");
            const int slice = std::min(LeftMs(until), kNetStopSliceMs);
            if (poll(Millis(slice), mode)) return;
        }
    }

    int64_t deadline_;
    int connectMs_, receiveMs_;
    NetStopFlag stop_;
};

// Copies the response stream as it arrives; false when it is longer than the limit, breaks (a
// time-out of the socket included) or ends before the announced length.
bool CopyBounded(std::istream& in, const Poco::Net::HTTPResponse& response, std::string& out, size_t limit) {
    out.clear();
    char block[CHTTP2::kCopyBlock];
    for (;;) {
        if (in.peek() == std::char_traits<char>::eof()) break;
        const std::streamsize got = in.readsome(block, sizeof block);
        if (got <= 0) return false;
        if (out.size() + static_cast<size_t>(got) > limit) return false;
        out.append(block, static_cast<size_t>(got));
    }
    if (in.bad()) return false;
    return !response.hasContentLength() ||
           static_cast<Poco::Int64>(out.size()) == response.getContentLength64();
}

bool UsableTarget(const std::string& host, const std::string& path) {
    if (host.empty()) return false;
    for (unsigned char c : host + path) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// One exchange with host:port before the deadline, from connecting to the last byte of the body:
// send(session) sends the request (false when it could not), then an answer of 200 is read whole
// into `text`, at most `limit` bytes. False on any failure, a thrown one included.
template <typename Send>
bool Exchange(const std::string& host, int port, int64_t deadline, int connectMs, int receiveMs, size_t limit,
              const NetStopFlag& stop, Send&& send, std::string& text) {
    try {
        Poco::Net::HTTPClientSession session(
            Poco::Net::StreamSocket(new DeadlineSocketImpl(deadline, connectMs, receiveMs, stop)));
        session.setHost(host);
        session.setPort(static_cast<Poco::UInt16>(port));
        session.setTimeout(Millis(connectMs), Millis(receiveMs), Millis(receiveMs));
        if (!send(session)) return false;
        Poco::Net::HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) return false;
        return CopyBounded(in, response, text, limit);
    } catch (const Poco::Exception&) {
    } catch (const std::exception&) {
    } catch (...) {
    }
    return false;
}

}  // namespace

void CHTTP2::SplitUrl(const std::string& url) {
    SplitHttpUrl(url, host_, path_, fileName_);
}

void CHTTP2::BuildPostRequest(Poco::Net::HTTPRequest& request, const std::string& host, int port,
                              const std::string& path, size_t bodyLength) {
    request.setMethod(Poco::Net::HTTPRequest::HTTP_POST);
    request.setURI(path);
    request.setVersion(Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentType(Poco::Net::HTMLForm::ENCODING_URL);
    request.setHost(port == 80 ? host : host + ":" + std::to_string(port));
    request.setContentLength(static_cast<std::streamsize>(bodyLength));
}

std::string CHTTP2::GetString(const std::string& url) {
    SplitUrl(url);
    if (!UsableTarget(host_, path_)) return std::string();
    const auto send = [this](Poco::Net::HTTPClientSession& session) {
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, path_);
        session.sendRequest(request);
        return true;
    };
    std::string text;
    if (!Exchange(host_, port_, DeadlineAfter(deadlineMs_), connectTimeoutMs_, receiveTimeoutMs_,
                  maxResponseSize_, stop_, send, text))
        return std::string();
    response_ = text;
    return text;
}

bool CHTTP2::Post(const std::string& url, const std::string& body) {
    SplitUrl(url);
    if (!UsableTarget(host_, path_)) return false;
    const auto send = [&](Poco::Net::HTTPClientSession& session) {
        session.setKeepAlive(true);
        const std::string sent = body + "\n";
        Poco::Net::HTTPRequest request;
        BuildPostRequest(request, host_, port_, path_, sent.size());
        std::ostream& out = session.sendRequest(request);
        out.write(sent.data(), static_cast<std::streamsize>(sent.size()));
        return static_cast<bool>(out);
    };
    std::string text;
    if (!Exchange(host_, port_, DeadlineAfter(deadlineMs_), connectTimeoutMs_, receiveTimeoutMs_,
                  maxResponseSize_, stop_, send, text))
        return false;
    response_ = text;
    return true;
}
