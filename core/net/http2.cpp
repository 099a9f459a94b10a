#include "core/net/http2.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Timespan.h>

#include <exception>
#include <istream>
#include <ostream>

#include "core/net/http.h"

namespace {

// Copies the response stream in blocks; false when it is longer than the limit, breaks, or
// ends before the announced length.
bool CopyBounded(std::istream& in, const Poco::Net::HTTPResponse& response, std::string& out, size_t limit) {
    out.clear();
    char block[CHTTP2::kCopyBlock];
    while (in) {
        in.read(block, sizeof block);
        const auto got = static_cast<size_t>(in.gcount());
        if (out.size() + got > limit) return false;
        out.append(block, got);
    }
    if (!in.eof() || in.bad()) return false;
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
        Poco::Net::HTTPClientSession session(host_, static_cast<Poco::UInt16>(port_));
        session.setTimeout(Poco::Timespan(0, connectTimeoutMs_ * 1000),
                           Poco::Timespan(0, receiveTimeoutMs_ * 1000),
                           Poco::Timespan(0, receiveTimeoutMs_ * 1000));
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, path_);
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) return std::string();
        std::string text;
        if (!CopyBounded(in, response, text, maxResponseSize_)) return std::string();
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
        Poco::Net::HTTPClientSession session(host_, static_cast<Poco::UInt16>(port_));
        session.setTimeout(Poco::Timespan(0, connectTimeoutMs_ * 1000),
                           Poco::Timespan(0, receiveTimeoutMs_ * 1000),
                           Poco::Timespan(0, receiveTimeoutMs_ * 1000));
        session.setKeepAlive(true);
        const std::string sent = body + "\n";
        Poco::Net::HTTPRequest request;
        BuildPostRequest(request, host_, port_, path_, sent.size());
        std::ostream& out = session.sendRequest(request);
        out.write(sent.data(), static_cast<std::streamsize>(sent.size()));
        if (!out) return false;
        Poco::Net::HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) return false;
        std::string text;
        if (!CopyBounded(in, response, text, maxResponseSize_)) return false;
        response_ = text;
        return true;
    } catch (const Poco::Exception&) {
    } catch (const std::exception&) {
    } catch (...) {
    }
    return false;
}
