#include "core/net/http2.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Timespan.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <istream>
#include <ostream>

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

// Copies the response stream as it arrives; false when it is longer than the limit, breaks, ends
// before the announced length or outlasts the deadline. Each wait for data is bounded by the
// receive time-out and by the time left, so a server sending one byte at a time cannot hold it.
bool CopyBounded(std::istream& in, Poco::Net::HTTPClientSession& session, const Poco::Net::HTTPResponse& response,
                 std::string& out, size_t limit, int64_t deadline, int receiveMs) {
    out.clear();
    char block[CHTTP2::kCopyBlock];
    for (;;) {
        session.socket().setReceiveTimeout(Millis(RemainingMs(deadline, receiveMs)));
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

// One exchange with host:port before the deadline: send(session) sends the request (false when it
// could not), then an answer of 200 is read whole into `text`, at most `limit` bytes. False on any
// failure, a thrown one included.
template <typename Send>
bool Exchange(const std::string& host, int port, int64_t deadline, int connectMs, int receiveMs, size_t limit,
              Send&& send, std::string& text) {
    try {
        Poco::Net::HTTPClientSession session(host, static_cast<Poco::UInt16>(port));
        session.setTimeout(Millis(RemainingMs(deadline, connectMs)), Millis(RemainingMs(deadline, receiveMs)),
                           Millis(RemainingMs(deadline, receiveMs)));
        if (!send(session)) return false;
        Poco::Net::HTTPResponse response;
        session.socket().setReceiveTimeout(Millis(RemainingMs(deadline, receiveMs)));
        std::istream& in = session.receiveResponse(response);
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) return false;
        return CopyBounded(in, session, response, text, limit, deadline, receiveMs);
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
                  maxResponseSize_, send, text))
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
                  maxResponseSize_, send, text))
        return false;
    response_ = text;
    return true;
}
