// Both HTTP clients against a scripted loopback server: splitting, header and body rules,
// progress blocks, and answers from broken, hostile, stalled or absent servers.
#include <gtest/gtest.h>

#include <Poco/Net/HTTPRequest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/net/http.h"
#include "core/net/http2.h"
#include "platform/plat.h"
#include "tests/core_http/loopback_server.h"
#include "tests/support/test_support.h"

namespace {

// Elapsed time is taken from the server's own clock, the same one the start stamp came from.
long long MillisSince(long long start) {
    return LoopbackServer::NowMs() - start;
}

// The exchange after the first `before` ones was closed by the client while the server still held
// or sent its answer: the client gave up on its own, however long the machine took.
void ExpectClientLeft(LoopbackServer& server, size_t before, const char* what) {
    // The size is asserted first so that indexing the exchange at position before stays in range.
    const auto exchanges = server.Exchanges(before + 1);
    ASSERT_EQ(exchanges.size(), before + 1) << what;
    EXPECT_TRUE(exchanges[before].clientLeft) << what;
}

// A port on which nothing listens: bound once, then closed.
int ClosedPort() {
    // Binding to port 0 lets the system pick a free port; once the socket is closed nothing
    // listens there, so connections to it are refused.
    Poco::Net::ServerSocket s(Poco::Net::SocketAddress("127.0.0.1", 0));
    const int port = s.address().port();
    s.close();
    return port;
}

TEST(HttpSplitUrl, HostPathAndFileName) {
    struct Case {
        const char* url;
        const char* host;
        const char* path;
        const char* fileName;
    } cases[] = {
        {"http://example.com/dir/sub/file.exe", "example.com", "/dir/sub/file.exe", "file.exe"},
        {"example.com", "example.com", "/", "prev.bin"},  // no '/': the file name stays
        {"http://example.com/ver.txt\r\n", "example.com", "/ver.txt", "ver.txt"},
        {"http://example.com/ver.txt\n", "example.com", "/ver.txt", "ver.txt"},
        {"http://example.com/a\n\r", "example.com", "/a\n", "a\n"},  // LF is only dropped when last
        {"http://example.com/", "example.com", "/", ""},
        {"host:8080/q?x=1/y", "host:8080", "/q?x=1/y", "y"},
    };
    for (const auto& c : cases) {
        CHTTP http;
        CHTTP2 http2;
        // Every object first splits a URL ending in prev.bin, so each case shows what a later
        // split keeps: a URL with no '/' leaves that earlier file name in place.
        http.SplitUrl("http://old/prev.bin");
        http2.SplitUrl("http://old/prev.bin");
        http.SplitUrl(c.url);
        http2.SplitUrl(c.url);
        EXPECT_EQ(http.Host(), c.host) << c.url;
        EXPECT_EQ(http.Path(), c.path) << c.url;
        EXPECT_EQ(http.FileName(), c.fileName) << c.url;
        // CHTTP2 must split every URL exactly as CHTTP does.
        EXPECT_EQ(http2.Host(), http.Host());
        EXPECT_EQ(http2.Path(), http.Path());
        EXPECT_EQ(http2.FileName(), http.FileName());
    }
}

// n header lines of the form "X-Filler: i\r\n"; 400 of them make a header that never reaches its
// blank line, and 40 of them pad the trickled header in the deadline test.
std::string Lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "X-Filler: " + std::to_string(i) + "\r\n";
    return s;
}

TEST(HttpGet, AnswersFromWellAndBadlyBehavedServers) {
    LoopbackServer server;
    struct Case {
        const char* what;
        std::string answer;
        std::string text;  // GetString's result
        size_t splitAt = 0;
    } cases[] = {
        {"mixed-case length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloXYZ", "hello"},
        {"upper-case, no blank", "HTTP/1.1 200 OK\r\nCONTENT-LENGTH:3\r\n\r\nabcdef", "abc"},
        {"first chunk only",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
         "hello"},
        {"chunk size in parts", "HTTP/1.1 200 OK\r\n\r\n1A;ext=1\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n",
         "abcdefghijklmnopqrstuvwxyz", 22},
        {"404 with a body", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", ""},
        {"status only from HTTP/1.1", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", ""},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", "ok"},
        {"closed before the announced length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten..",
         ""},
        {"closed inside the header", "HTTP/1.1 200 OK\r\nContent-Len", ""},
        {"closed at once", "", ""},
        {"garbage", std::string("\x00\xff\x13garbage\x80\x81", 12), ""},
        {"header without end", "HTTP/1.1 200 OK\r\n" + Lines(400), ""},
        {"endless line", "HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", ""},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello", ""},
        {"length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nhello", ""},
        {"chunk over the limit", "HTTP/1.1 200 OK\r\n\r\nffffffffffff\r\nhello", ""},
    };
    // The cases show the reading rules: header names match in any case, the body is cut to the
    // announced length, only the first chunk of a chunked body is returned, any status other than
    // an HTTP/1.1 200 gives an empty string, and bare line feeds are accepted.
    for (const auto& c : cases) {
        // The third field is where the server splits what it sends; the chunked case splits at
        // byte 22, inside the chunk-size line "1A;ext=1", whose hex 1A counts the 26 letters that
        // follow.
        server.Queue({c.answer, false, c.splitAt});
        CHTTP http;
        // The limit is 1 << 20, 1,048,576 bytes: the 20-digit length and the chunk of
        // 0xffffffffffff bytes both exceed it, so those answers give an empty string.
        http.SetMaxBodySize(1 << 20);
        http.SetTimeouts(LoopbackServer::kGenerousMs, LoopbackServer::kGenerousMs);
        EXPECT_EQ(http.GetString("http://127.0.0.1/dir/ver.txt", server.Port()), c.text) << c.what;
    }
    // One request per case; the first is checked byte for byte. This client's Host header carries
    // no port even though the loopback port is not 80, unlike the form client's in HttpFormPost.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    EXPECT_EQ(
        requests[0],
        "GET /dir/ver.txt HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1\r\nUser-Agent: Vestrigal 1.0\r\n\r\n");
}

std::vector<float> g_fractions;
bool g_closing = false;
// Progress hook for the update downloads: the label must be "update", every fraction is kept, and
// returning false, as when g_closing is set, asks the download to stop.
bool RecordProgress(const char* label, float fraction) {
    EXPECT_STREQ(label, "update");
    g_fractions.push_back(fraction);
    return !g_closing;
}

class HttpDownload : public ::testing::Test {
protected:
    void SetUp() override {
        g_fractions.clear();
        g_closing = false;
        SetHttpProgressHook(RecordProgress);
        body.resize(250000);
        // 250,000 deterministic bytes that vary along the body, so a block written out of order or
        // twice would not match the reference.
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 7919) >> 3);
    }
    // The hook is removed so later tests never call into RecordProgress.
    void TearDown() override { SetHttpProgressHook(nullptr); }
    std::string Answer(size_t sent) const {
        // The header always announces the whole body, but only its first sent bytes follow, so a
        // smaller sent makes the server close before the announced length.
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body.substr(0, sent);
    }
    LoopbackServer server;
    vgtest::TempDir dir;
    std::string body;
};

TEST_F(HttpDownload, LongBodyArrivesInBlocksWithOneProgressFrameEach) {
    server.Queue({Answer(body.size())});
    CHTTP http;
    const std::string file = dir / "vg_update.bin";
    ASSERT_TRUE(http.GetToFile("http://127.0.0.1/files/vg_update.bin", server.Port(), file));
    EXPECT_EQ(vgtest::ReadBytes(file), body);
    ASSERT_EQ(g_fractions.size(), 3u);
    std::vector<int> blocks;
    int before = 0;
    for (float f : g_fractions) {
        // Each fraction is turned back into a byte count, rounded, and the difference from the
        // previous count is that block's size: two blocks of 102,400 bytes and the remaining
        // 250,000 − 204,800 = 45,200.
        const int upTo = static_cast<int>(f * 250000.0f + 0.5f);
        blocks.push_back(upTo - before);
        before = upTo;
    }
    EXPECT_EQ(blocks, (std::vector<int>{102400, 102400, 45200}));
}

TEST_F(HttpDownload, TruncatedStoppedOrFailedDownloadsNeverCountAndKeepTheOldFile) {
    struct Case {
        const char* what;
        std::string answer;
        bool closing;
    } cases[] = {
        {"closed early", Answer(150000), false},
        {"window closing", Answer(body.size()), true},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", false},
    };
    const std::string file = dir / "vg_update.bin";
    // The file holds "previous" before all three cases; each failure, including a stop asked for
    // by the hook, must leave it unchanged.
    vgtest::WriteBytes(file, "previous");
    for (const auto& c : cases) {
        g_closing = c.closing;
        server.Queue({c.answer});
        CHTTP http;
        EXPECT_FALSE(http.GetToFile("http://127.0.0.1/files/vg_update.bin", server.Port(), file)) << c.what;
        EXPECT_EQ(vgtest::ReadBytes(file), "previous") << c.what;
    }
}

// The fixtures: a server that trickles the body a byte at a time and one that goes silent after
// the head. Neither holds the window: the progress hook keeps being called, and a closed window
// ends the download at once, while the server still sends or holds (it sees the client leave).
TEST_F(HttpDownload, TricklingOrSilentServerCannotHoldTheWindow) {
    // The head announces 250,000 bytes; the trickling case sends it and then one byte every 100
    // ms, the silent one a few body bytes and then nothing more.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 250000\r\n\r\n";
    struct Case {
        const char* what;
        LoopbackServer::Answer answer;
    } cases[] = {
        {"trickling", {head + std::string(60, 'x'), false, head.size(), 100}},
        {"silent", {head + "abc", true}},
    };
    for (const auto& c : cases) {
        g_fractions.clear();
        // With g_closing set, the first progress call returns false, so exactly one fraction is
        // recorded before the client leaves.
        g_closing = true;
        const size_t before = server.Exchanges().size();
        server.Queue(c.answer);
        CHTTP http;
        EXPECT_FALSE(http.Get("http://127.0.0.1/files/vg_update.bin", server.Port())) << c.what;
        EXPECT_EQ(g_fractions.size(), 1u) << c.what;
        ExpectClientLeft(server, before, c.what);
    }
}

// A server that sends its body, or its header after the status line, one byte every 100 ms never
// trips the receive time-out; the one deadline of the whole exchange ends it, for the update
// client and for both form-client calls: not before the deadline, and while the server still
// sends (the whole answer would take half a minute).
TEST(HttpDeadline, TricklingServerEndsAtTheDeadline) {
    LoopbackServer server;
    const std::string status = "HTTP/1.1 200 OK\r\n";
    const std::string head = status + "Content-Length: 60\r\n\r\n";
    struct Case {
        const char* what;
        LoopbackServer::Answer answer;
    } cases[] = {
        {"body", {head + std::string(300, '7'), false, head.size(), 100}},
        {"header", {status + Lines(40) + "Content-Length: 2\r\n\r\nok", false, status.size(), 100}},
    };
    for (const auto& c : cases) {
        for (int call = 0; call < 3; ++call) {  // update GET, form GET, form POST
            const size_t before = server.Exchanges().size();
            server.Queue(c.answer);
            const long long start = LoopbackServer::NowMs();
            CHTTP http;
            CHTTP2 http2;
            // The deadline of 800 ms is far below the 2,000 ms time-outs, and each byte comes 100
            // ms after the last, so only the deadline can end the exchange.
            http.SetTimeouts(2000, 2000);
            http.SetDeadline(800);
            http2.SetPort(server.Port());
            http2.SetTimeouts(2000, 2000);
            http2.SetDeadline(800);
            if (call == 0) {
                EXPECT_EQ(http.GetString("http://127.0.0.1/ver.txt", server.Port()), "") << c.what;
            } else if (call == 1) {
                EXPECT_EQ(http2.GetString("http://127.0.0.1/r.rep"), "") << c.what;
            } else {
                EXPECT_FALSE(http2.Post("http://127.0.0.1/p.cgi", "a=1")) << c.what;
            }
            // At least 700 ms must pass, so the call did not give up early.
            EXPECT_GE(MillisSince(start), 700) << c.what << call;
            ExpectClientLeft(server, before, c.what);
        }
    }
}

// Servers that never answer are left at the receive time-out (the server sees the client hang
// up); a refused connection fails.
TEST(HttpDeadServers, StalledAndRefusedConnectionsFail) {
    LoopbackServer server;
    const int refused = ClosedPort();
    struct Case {
        const char* what;
        LoopbackServer::Answer answer;
        bool useServer;
    } cases[] = {
        {"stalled before the header", {"", true}, true},
        {"stalled inside the body", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true}, true},
        {"refused", {}, false},
    };
    for (const auto& c : cases) {
        if (c.useServer) {
            server.Queue(c.answer);
            server.Queue(c.answer);
        }
        // The refused case connects to the closed port and queues nothing.
        const int port = c.useServer ? server.Port() : refused;
        const size_t before = server.Exchanges().size();
        CHTTP http;
        http.SetTimeouts(500, 200);
        EXPECT_EQ(http.GetString("http://127.0.0.1/x", port), "") << c.what;
        CHTTP2 http2;
        http2.SetPort(port);
        http2.SetTimeouts(500, 200);
        EXPECT_EQ(http2.GetString("http://127.0.0.1/x"), "") << c.what;
        EXPECT_FALSE(http2.Post("http://127.0.0.1/x", "a=1")) << c.what;
        if (c.useServer) {
            // Each of the two queued stalls is left; the POST after them finds no answer queued.
            const auto exchanges = server.Exchanges(before + 3);
            ASSERT_EQ(exchanges.size(), before + 3) << c.what;
            EXPECT_TRUE(exchanges[before].clientLeft) << c.what;
            EXPECT_TRUE(exchanges[before + 1].clientLeft) << c.what;
        }
    }
}

TEST(HttpFormPost, SendsTheFormBytesAndKeepsTheLastGoodResponse) {
    LoopbackServer server;
    CHTTP2 http;
    http.SetPort(server.Port());
    http.SetTimeouts(LoopbackServer::kGenerousMs, LoopbackServer::kGenerousMs);
    const std::string port = std::to_string(server.Port());

    server.Queue({"HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\n--data-- 1,2,3"});
    // The 10-character form goes out with a trailing line feed, which is why the request announces
    // Content-Length: 11; the Host header here names the port.
    ASSERT_TRUE(http.Post("http://127.0.0.1/rank/profile.cgi", "?mode=0123"));
    EXPECT_EQ(http.Response(), "--data-- 1,2,3");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0],
              "POST /rank/profile.cgi HTTP/1.1\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "Host: 127.0.0.1:" +
                  port +
                  "\r\n"
                  "Content-Length: 11\r\n"
                  "\r\n"
                  "?mode=0123\n");

    struct Case {
        const char* what;
        std::string answer;
        bool post;
        bool ok;
        std::string text;      // GetString's result
        std::string response;  // kept response afterwards
    } cases[] = {
        {"post 500", "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\nfail", true, false, "", "--data-- 1,2,3"},
        {"get 500", "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\nfail", false, false, "", "--data-- 1,2,3"},
        {"post garbage", "\x01\x02 nothing like HTTP\r\n\r\n", true, false, "", "--data-- 1,2,3"},
        {"get cut short", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort", false, false, "",
         "--data-- 1,2,3"},
        {"get 200", "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nREPLAY", false, true, "REPLAY", "REPLAY"},
        {"post 200 chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", true, true,
         "", "abcde"},
    };
    // The kept response changes only on success: failed POSTs and GETs leave "--data-- 1,2,3", a
    // good GET replaces it with "REPLAY", and a chunked POST keeps all its chunks joined as
    // "abcde".
    for (const auto& c : cases) {
        server.Queue({c.answer});
        if (c.post) {
            EXPECT_EQ(http.Post("http://127.0.0.1/rank/profile.cgi", "q=1"), c.ok) << c.what;
        } else {
            EXPECT_EQ(http.GetString("http://127.0.0.1/replay/01.replay"), c.text) << c.what;
        }
        EXPECT_EQ(http.Response(), c.response) << c.what;
    }
    // Request 2 is the "get 500" case, showing that this client's GET goes out as HTTP/1.0.
    EXPECT_EQ(server.Requests()[2].substr(0, 32), "GET /replay/01.replay HTTP/1.0\r\n");
}

TEST(HttpFormPost, HostHeaderNamesThePortOnlyWhenItIsNot80) {
    struct Case {
        int port;
        const char* host;
    } cases[] = {{80, "Host: example.com\r\n"},
                 {8080, "Host: example.com:8080\r\n"},
                 {443, "Host: example.com:443\r\n"}};
    for (const auto& c : cases) {
        Poco::Net::HTTPRequest request;
        // Port 80 is left out of the Host header; any other port, 443 included, is appended after
        // a colon.
        CHTTP2::BuildPostRequest(request, "example.com", c.port, "/p", 11);
        std::ostringstream out;
        request.write(out);
        EXPECT_NE(out.str().find(c.host), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("Content-Length: 11\r\n"), std::string::npos) << out.str();
    }
}

TEST(HttpResponse, LargeLimitsStayBounded) {
    // A parser run over an in-memory answer with an absurd announced length never allocates it.
    CHTTP http;
    // The limit includes its value: a body of 1,000 bytes is read, while one of 1,001 is refused
    // and leaves Body() empty. ReadResponse reads from any input stream.
    http.SetMaxBodySize(1000);
    std::istringstream in("HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n" + std::string(1001, 'x'));
    EXPECT_FALSE(http.ReadResponse(in));
    EXPECT_EQ(http.Body().size(), 0u);
    std::istringstream ok("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'x'));
    CHTTP http2;
    http2.SetMaxBodySize(1000);
    EXPECT_TRUE(http2.ReadResponse(ok));
    EXPECT_EQ(http2.Body().size(), 1000u);
}

}  // namespace
