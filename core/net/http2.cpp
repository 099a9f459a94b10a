#include "core/net/http2.h"

#include "core/net/http.h"
#include "core/net/net_library.h"
#include "platform/plat.h"

namespace {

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

// One exchange through the network library, from connecting to the last byte of the body, before
// the deadline; false on any failure, the library's absence included.
bool CHTTP2::Exchange(bool post, const std::string& body, std::string& text) const {
    const NetLibrary& net = Net();
    if (!net.exchange) return false;
    NetExchange r;
    r.host = host_;
    r.port = port_;
    r.path = path_;
    r.post = post;
    r.body = body;
    r.clock = &plat::RealMs;
    r.deadline = deadlineMs_ > 0 ? plat::RealMs() + deadlineMs_ : INT64_MAX;
    r.connectMs = connectTimeoutMs_;
    r.receiveMs = receiveTimeoutMs_;
    r.limit = maxResponseSize_;
    return net.exchange(r, text);
}

std::string CHTTP2::GetString(const std::string& url) {
    SplitUrl(url);
    if (!UsableTarget(host_, path_)) return std::string();
    std::string text;
    if (!Exchange(false, std::string(), text)) return std::string();
    response_ = text;
    return text;
}

bool CHTTP2::Post(const std::string& url, const std::string& body) {
    SplitUrl(url);
    if (!UsableTarget(host_, path_)) return false;
    std::string text;
    if (!Exchange(true, body + "\n", text)) return false;
    response_ = text;
    return true;
}
