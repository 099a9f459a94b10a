#include "netlib/vgnet.h"

#include <Poco/DigestEngine.h>
#include <Poco/Exception.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>
#include <Poco/SHA2Engine.h>
#include <Poco/Timespan.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <istream>
#include <ostream>

namespace {

constexpr size_t kCopyBlock = 8192;

// Milliseconds left before the deadline, capped at limitMs; throws a time-out once it has passed.
int RemainingMs(int64_t deadline, int64_t (*clock)(), int limitMs) {
    if (deadline == INT64_MAX || !clock) return limitMs;
    const int64_t left = deadline - clock();
    if (left <= 0) throw Poco::TimeoutException("deadline passed");
    return static_cast<int>(std::min<int64_t>(left, limitMs));
}

Poco::Timespan Millis(int ms) {
    return Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(ms) * 1000);
}

// A TCP socket whose every connect, send and receive waits no longer than its own time-out and
// never past the exchange's deadline, so neither a server that trickles its status line and
// headers nor one that trickles its body can hold the caller: each wait is cut to the time left,
// and a call made after the deadline throws a time-out.
class DeadlineSocketImpl final : public Poco::Net::StreamSocketImpl {
public:
    explicit DeadlineSocketImpl(const NetExchange& r)
        : deadline_(r.deadline), clock_(r.clock), connectMs_(r.connectMs), receiveMs_(r.receiveMs) {}

    using StreamSocketImpl::connect;
    using StreamSocketImpl::receiveBytes;
    using StreamSocketImpl::sendBytes;

    void connect(const Poco::Net::SocketAddress& address, const Poco::Timespan&) override {
        StreamSocketImpl::connect(address, Millis(RemainingMs(deadline_, clock_, connectMs_)));
    }
    int sendBytes(const void* buffer, int length, int flags) override {
        setSendTimeout(Millis(RemainingMs(deadline_, clock_, receiveMs_)));
        return StreamSocketImpl::sendBytes(buffer, length, flags);
    }
    int receiveBytes(void* buffer, int length, int flags) override {
        setReceiveTimeout(Millis(RemainingMs(deadline_, clock_, receiveMs_)));
        return StreamSocketImpl::receiveBytes(buffer, length, flags);
    }

private:
    ~DeadlineSocketImpl() override = default;

    int64_t deadline_;
    int64_t (*clock_)();
    int connectMs_, receiveMs_;
};

// Copies the response stream as it arrives; false when it is longer than the limit, breaks (a
// time-out of the socket included) or ends before the announced length.
bool CopyBounded(std::istream& in, const Poco::Net::HTTPResponse& response, std::string& out, size_t limit) {
    out.clear();
    char block[kCopyBlock];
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

}  // namespace

void BuildPostRequest(Poco::Net::HTTPRequest& request, const std::string& host, int port, const std::string& path,
                      size_t bodyLength) {
    request.setMethod(Poco::Net::HTTPRequest::HTTP_POST);
    request.setURI(path);
    request.setVersion(Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentType(Poco::Net::HTMLForm::ENCODING_URL);
    request.setHost(port == 80 ? host : host + ":" + std::to_string(port));
    request.setContentLength(static_cast<std::streamsize>(bodyLength));
}

// The connection, the request and an answer of 200 read whole into `text`; false on any failure,
// a thrown one included.
bool vg_net_exchange(const NetExchange& r, std::string& text) {
    try {
        Poco::Net::HTTPClientSession session(Poco::Net::StreamSocket(new DeadlineSocketImpl(r)));
        session.setHost(r.host);
        session.setPort(static_cast<Poco::UInt16>(r.port));
        session.setTimeout(Millis(r.connectMs), Millis(r.receiveMs), Millis(r.receiveMs));
        if (r.post) {
            session.setKeepAlive(true);
            Poco::Net::HTTPRequest request;
            BuildPostRequest(request, r.host, r.port, r.path, r.body.size());
            std::ostream& out = session.sendRequest(request);
            out.write(r.body.data(), static_cast<std::streamsize>(r.body.size()));
            if (!out) return false;
        } else {
            Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, r.path);
            session.sendRequest(request);
        }
        Poco::Net::HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) return false;
        return CopyBounded(in, response, text, r.limit);
    } catch (const Poco::Exception&) {
    } catch (const std::exception&) {
    } catch (...) {
    }
    return false;
}

void vg_net_sha256_hex(const void* bytes, size_t size, char* hex65) {
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    engine.update(bytes, static_cast<unsigned>(size));
    const std::string hex = Poco::DigestEngine::digestToHex(engine.digest());
    const size_t n = std::min<size_t>(hex.size(), 64);
    std::memcpy(hex65, hex.data(), n);
    hex65[n] = '\0';
}
