/*
 * Runs a blocking HTTP GET and parses its answer. Get resets the per-request state, splits the URL
 * with SplitHttpUrl and rejects targets holding control bytes. It then opens the socket stream
 * with the connect and receive time-outs and hands the buffer whatever is left of the total
 * deadline. It installs an idle hook, sends the request and calls ReadResponse, which reads header
 * lines byte by byte and then the body in blocks into body_. The global progress hook is shared by
 * the body loop and the idle hook. GetString and GetToFile only wrap a successful Get.
 */
#include "core/net/http.h"

#include <vector>

#include "platform/plat.h"

namespace {

// Null means no progress frames. Either caller may stop the transfer when this returns false.
HttpProgressHook g_progress = nullptr;

// Reads one line up to '\n' (kept out), at most maxLength bytes. False at the end of the
// stream before any byte, or for a longer line.
bool ReadLine(std::istream& in, std::string& line, size_t maxLength) {
    line.clear();
    std::streambuf* sb = in.rdbuf();
    if (!in.good() || !sb) return false;
    for (;;) {
        // The line is taken byte by byte from the stream buffer, so nothing after the '\n' is
        // consumed and the body stays in the stream for in.read.
        const auto c = sb->sbumpc();
        if (std::char_traits<char>::eq_int_type(c, std::char_traits<char>::eof())) {
            in.setstate(std::ios::eofbit);
            // A last line without '\n' still counts as read; only an end of stream with nothing
            // read fails.
            if (line.empty()) in.setstate(std::ios::failbit);
            return !line.empty();
        }
        const char ch = std::char_traits<char>::to_char_type(c);
        if (ch == '\n') return true;
        if (line.size() >= maxLength) {
            in.setstate(std::ios::failbit);
            return false;
        }
        line.push_back(ch);
    }
}

// ASCII letters only: header text may hold Shift-JIS bytes.
std::string LowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// "<prefix> %d": the prefix, optional blanks, an optional sign and decimal digits.
bool ParseIntAfter(const std::string& line, const char* prefix, long long limit, long long& value) {
    const std::string p(prefix);
    if (line.compare(0, p.size(), p) != 0) return false;
    size_t i = p.size();
    while (i < line.size() && IsSpace(line[i])) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    const size_t start = i;
    long long v = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        // Digits past the limit stop growing v, so it cannot overflow, and the caller still sees a
        // value above the limit. With limit 999, "2000000" stops at 2000.
        if (v <= limit) v = v * 10 + (line[i] - '0');
    }
    if (i == start) return false;
    value = negative ? -v : v;
    return true;
}

// A chunk-size line ("%x"): optional blanks, an optional "0x", hexadecimal digits.
bool ParseHex(const std::string& line, long long limit, long long& value) {
    size_t i = 0;
    while (i < line.size() && IsSpace(line[i])) ++i;
    // A lone "0" is not taken as a prefix, so the chunk-size line "0" parses to 0.
    if (i + 1 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X')) i += 2;
    const size_t start = i;
    long long v = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        if (v <= limit) v = v * 16 + d;
    }
    if (i == start) return false;
    value = v;
    return true;
}

bool HasControlBytes(const std::string& s) {
    for (unsigned char c : s) {
        // CR, LF and other bytes below 0x20, or DEL, would land inside the request lines, so Get
        // refuses such a host or path before connecting.
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

}  // namespace

void SetHttpProgressHook(HttpProgressHook hook) {
    g_progress = hook;
}

void SplitHttpUrl(const std::string& url, std::string& host, std::string& path, std::string& fileName) {
    std::string u = url;
    if (u.compare(0, 7, "http://") == 0) u.erase(0, 7);
    if (!u.empty() && u.back() == '\n') u.pop_back();
    if (!u.empty() && u.back() == '\r') u.pop_back();
    const size_t slash = u.find('/');
    if (slash == std::string::npos) {
        host = u;
        path.assign(1, '/');
        return;
    }
    host = u.substr(0, slash);
    path = u.substr(slash);
    fileName = u.substr(u.rfind('/') + 1);
}

void CHTTP::SplitUrl(const std::string& url) {
    SplitHttpUrl(url, host_, path_, fileName_);
}

bool CHTTP::ReadResponse(std::istream& in) {
    const long long limit = static_cast<long long>(maxBodySize_);
    bool haveLength = false;
    bool headerEnded = false;
    long long length = 0;
    std::string line;
    // The header ends only at a blank line. Running past 256 lines, hitting an overlong line or
    // reaching the end of the stream leaves headerEnded false, and the response fails.
    for (int n = 0; n < kMaxHeaderLines && ReadLine(in, line, kMaxLineLength); ++n) {
        // A line holding only "\r" is the blank line of a CRLF header.
        if (line.empty() || line[0] == '\r') {
            headerEnded = true;
            break;
        }
        const std::string lower = LowerAscii(line);
        long long v = 0;
        // Matching is done on the lowered line, so any letter case works. "HTTP/1.1 200 OK" gives
        // status 200.
        if (ParseIntAfter(lower, "content-length:", limit, v)) {
            length = v;
            haveLength = true;
        } else if (ParseIntAfter(lower, "http/1.1", 999, v)) {
            status_ = static_cast<int>(v);
        }
    }
    if (!headerEnded) return false;
    if (!haveLength) {
        // Chunked answer: only the first chunk is read.
        if (!ReadLine(in, line, kMaxLineLength)) return false;
        // The chunk size becomes the body length: "1a3\r" stops at the '\r' and gives 419. An
        // unreadable size leaves length at 0.
        ParseHex(line, limit, length);
    }
    if (length < 0 || length > limit) return false;
    length_ = static_cast<int>(length);

    std::vector<char> block;
    while (in.good() && received_ < length_) {
        // With length 250000 and 204800 bytes received, want is min(45200, 102400) = 45200.
        const size_t want = std::min(static_cast<size_t>(length_ - received_), kBlockSize);
        block.resize(want);
        in.read(block.data(), static_cast<std::streamsize>(want));
        const size_t got = static_cast<size_t>(in.gcount());
        // stopped_ is set by the idle hook while in.read waits.
        if (got == 0 || stopped_) break;  // ended or stopped: no progress frame for nothing
        body_.write(block.data(), got);
        received_ += static_cast<int>(got);
        // A zero length would divide by zero, so it gets no frame.
        if (length_ != 0 && g_progress &&
            !g_progress("update", static_cast<float>(received_) / static_cast<float>(length_))) {
            return false;
        }
    }
    // A body shorter than announced is a failure: a truncated download never counts.
    return received_ == length_ && status_ == 200;
}

bool CHTTP::Get(const std::string& url, int port) {
    body_.clear();
    // The counters are reset so that Status, Length and Received describe only this request.
    status_ = length_ = received_ = 0;
    stopped_ = false;
    url_ = url;
    SplitUrl(url);
    if (host_.empty() || HasControlBytes(host_) || HasControlBytes(path_)) return false;

    const int64_t start = plat::RealMs();
    if (!stream_.open(host_, port, connectTimeoutMs_, receiveTimeoutMs_)) return false;
    if (deadlineMs_ > 0) {
        // Connecting uses up part of the total: with a deadline of 5000 ms and a 1200 ms connect,
        // 3800 ms remain for the rest.
        const int64_t left = deadlineMs_ - (plat::RealMs() - start);
        if (left <= 0) {
            stream_.close();
            return false;
        }
        stream_.buffer().set_deadline(static_cast<int>(left));
    }
    stream_.buffer().set_idle_hook(
        [](void* self) {
            CHTTP* http = static_cast<CHTTP*>(self);
            // Until a length is known, the frame shows 0.
            const float fraction =
                http->length_ > 0 ? static_cast<float>(http->received_) / static_cast<float>(http->length_)
                                  : 0.0f;
            if (!g_progress || g_progress("update", fraction)) return true;
            http->stopped_ = true;
            return false;
        },
        this);
    const std::string request = "GET " + path_ + " HTTP/1.1\r\n" + "Accept: */*\r\n" + "Host: " + host_ +
                                "\r\n" + "User-Agent: Vestrigal 1.0\r\n" + "\r\n";
    bool ok = false;
    stream_.write(request.data(), static_cast<std::streamsize>(request.size()));
    // The response is read only after a good write; the stream is closed on every path.
    if (stream_.good()) ok = ReadResponse(stream_);
    stream_.close();
    return ok;
}

std::string CHTTP::GetString(const std::string& url, int port) {
    if (!Get(url, port)) return std::string();
    return body_.str();
}

bool CHTTP::GetToFile(const std::string& url, int port, const std::string& path) {
    if (!Get(url, port)) return false;
    // Only a return of 0 from WriteWholeFile counts as success.
    return plat::WriteWholeFile(path, body_.data(), body_.size()) == 0;
}
