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
    try {
        const int64_t deadline = DeadlineAfter(deadlineMs_);
        Poco::Net::HTTPClientSession session(host_, static_cast<Poco::UInt16>(port_));
        session.setTimeout(Millis(RemainingMs(deadline, connectTimeoutMs_)),
                           Millis(RemainingMs(deadline, receiveTimeoutMs_)),
                           Millis(RemainingMs(deadline, receiveTimeoutMs_)));
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, path_);
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        session.socket().setReceiveTimeout(Millis(RemainingMs(deadline, receiveTimeoutMs_)));
        std::istream& in = session.receiveResponse(response);
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) return std::string();
        std::string text;
        if (!CopyBounded(in, session, response, text, maxResponseSize_, deadline, receiveTimeoutMs_))
            return std::string();
        response_ = text;
        return text;
    } catch (const Poco::Exception&) {
    } catch (const std::exception&) {
    } catch (...) {
    }
    return std::string();
}

bool CHTTP2::Post(const std::string& url, const std::string& body) {
    SplitUrl(url);
    if (!UsableTarget(host_, path_)) return false;
    try {
        const int64_t deadline = DeadlineAfter(deadlineMs_);
        Poco::Net::HTTPClientSession session(host_, static_cast<Poco::UInt16>(port_));
        session.setTimeout(Millis(RemainingMs(deadline, connectTimeoutMs_)),
                           Millis(RemainingMs(deadline, receiveTimeoutMs_)),
                           Millis(RemainingMs(deadline, receiveTimeoutMs_)));
        session.setKeepAlive(true);
        const std::string sent = body + "\n";
        Poco::Net::HTTPRequest request;
        BuildPostRequest(request, host_, port_, path_, sent.size());
        std::ostream& out = session.sendRequest(request);
        out.write(sent.data(), static_cast<std::streamsize>(sent.size()));
        if (!out) return false;
        Poco::Net::HTTPResponse response;
        session.socket().setReceiveTimeout(Millis(RemainingMs(deadline, receiveTimeoutMs_)));
        std::istream& in = session.receiveResponse(response);
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) return false;
        std::string text;
        if (!CopyBounded(in, session, response, text, maxResponseSize_, deadline, receiveTimeoutMs_))
            return false;
        response_ = text;
        return true;
    } catch (const Poco::Exception&) {
    } catch (const std::exception&) {
    } catch (...) {
    }
    return false;
}
