// The ranking client against a loopback ranking server: board answers, failures of every kind,
// replay downloads checked whole, and the local records of the system save.
#include <gtest/gtest.h>

#include <Poco/Net/ServerSocket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/folders.h"
#include "core/net/net_threads.h"
#include "core/save/game_data.h"
#include "frontend/ranking/ranking_client.h"
#include "platform/files/files.h"
#include "platform/sys/sys.h"
#include "tests/frontend_ranking/ranking_fixture.h"
#include "tests/support/adv_harness.h"

namespace {

using namespace rankingtest;

int ClosedPort() {
    Poco::Net::ServerSocket s(Poco::Net::SocketAddress("127.0.0.1", 0));
    const int port = s.address().port();
    s.close();
    return port;
}

class RankingClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        client.SetServer("127.0.0.1", server.Port());
        client.SetTimeouts(kGenerousMs, kGenerousMs, kGenerousMs);
    }
    static constexpr int kGenerousMs = LoopbackServer::kGenerousMs;
    // Serves one answer to RequestAll (on the calling thread) and returns the count.
    int Board(const std::string& answer) {
        server.Queue({answer});
        client.SetBackground(false);
        client.RequestAll();
        return client.Count();
    }

    vgtest::AdvHarness h;
    LoopbackServer server;
    CRankingClient client;
};

TEST_F(RankingClientTest, BoardAnswersAreReadRecordByRecord) {
    std::string many;
    for (int i = 1; i <= 150; ++i)
        many += Record(std::to_string(i), "EASY", "QUESSRA-MAN", std::to_string(1000 - i), "n") + "<br>\n";
    const std::string lead = "--data-- 1,2,3,NORMAL,\x81,6,7,8,9,10,11,12,13,14,15,16,17,";
    struct Case {
        const char* what;
        std::string body;
        int count;
    } cases[] = {
        {"no marker", "<html>nothing here</html>", 0},
        {"150 records", many, 100},
        {"HTML around records",
         "<p>" + Record("1", "HARD", "PELZORIN-MAN", "123456789", "Taro", "EXMODE") + "</p>", 1},
        {"a lead byte swallows the comma", lead, 1},
        {"a short record", "--data-- 1,2,3", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Board(Ok(c.body)), c.count) << c.what;

    // The last answer was the short record: the missing fields are empty.
    EXPECT_EQ(client.Entry(0).Field(3), "3");
    EXPECT_EQ(client.Entry(0).Field(4), "");

    EXPECT_EQ(Board(Ok(many)), 100);
    EXPECT_EQ(client.Entry(0).Field(1), "1");
    EXPECT_EQ(client.Entry(99).Field(1), "100");
    EXPECT_EQ(client.Entry(99).score, 900u);

    ASSERT_EQ(Board(Ok(lead)), 1);
    EXPECT_EQ(client.Entry(0).Field(5), "\x81,6");  // the lead byte took the comma
    EXPECT_EQ(client.Entry(0).Field(6), "7");
    EXPECT_EQ(client.Entry(0).Field(16), "17");

    ASSERT_EQ(Board(Ok(Record("1", "HARD", "PELZORIN-MAN", "123456789", "Taro", "EXMODE"))), 1);
    const CRankingEntry& e = client.Entry(0);
    EXPECT_EQ(e.Field(4), "HARD");
    EXPECT_EQ(e.Field(5), "PELZORIN-MAN");
    EXPECT_EQ(e.Field(7), "Taro");
    EXPECT_EQ(e.Field(8), "CPU3GHz");
    EXPECT_EQ(e.Field(10), "EXMODE");
    EXPECT_EQ(e.Field(16), "r0001.rep");
    EXPECT_EQ(e.score, 123456789u);
}

// A sixteenth field without its comma runs on to the next comma, and the next marker is sought
// after it.
TEST(RankingBoardText, UnendedSixteenthFieldRunsToTheNextComma) {
    std::vector<CRankingEntry> entries(3);
    const std::string text = "--data-- 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16 --data-- x,y,--data-- 2,";
    ASSERT_EQ(ParseRankingBoard(text, entries.data(), 3), 2);
    EXPECT_EQ(entries[0].Field(16), "16 --data-- x");
    EXPECT_EQ(entries[1].Field(1), "2");
}

TEST(RankingBoardText, ScoreIsTheLeadingDigitsOfFieldSix) {
    struct Case {
        const char* text;
        uint64_t score;
    } cases[] = {
        {"123456789", 123456789u},
        {"18446744073709551615", 18446744073709551615u},
        // Past the largest the column holds: held there, never wrapped (this one wrapped to
        // 7766279631452241919).
        {"18446744073709551616", 18446744073709551615u},
        {"99999999999999999999", 18446744073709551615u},
        {"1000000000000000000000000000000", 18446744073709551615u},
        {"42points", 42u},
        {"", 0u},
        {"none", 0u},
    };
    std::vector<CRankingEntry> entries(1);
    for (const auto& c : cases) {
        entries[0].score = 77;
        ASSERT_EQ(ParseRankingBoard(std::string("--data-- 1,2,3,4,5,") + c.text + ",", entries.data(), 1), 1);
        EXPECT_EQ(entries[0].score, c.score) << c.text;
    }
}

// Every failure gives an empty board, with nothing thrown and no box shown. A server that never
// answers is left by the client at its receive time-out: the server sees it hang up.
TEST_F(RankingClientTest, FailuresGiveAnEmptyBoard) {
    const std::string good = Ok(Record("1", "HARD", "PELZORIN-MAN", "5", "Taro"));
    struct Case {
        const char* what;
        LoopbackServer::Answer answer;
    } cases[] = {
        {"404", {Status(404, Record("1", "HARD", "X", "5", "T"))}},
        {"500", {Status(500, Record("1", "HARD", "X", "5", "T"))}},
        {"garbage", {"\x01\x02garbage\r\n\r\n--data-- 1,"}},
        {"cut short", {"HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n--data-- 1,2,"}},
        {"oversized", {Ok(std::string(CRankingClient::kMaxBoardBytes + 1, 'x'))}},
        {"time-out", {"", true}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Board(good), 1) << c.what;
        const size_t before = server.Exchanges().size();
        server.Queue(c.answer);
        // The silent server is left at a short receive time-out: the board fails whatever the time.
        if (c.answer.stall) client.SetTimeouts(kGenerousMs, 400, kGenerousMs);
        client.RequestByKeyExact("HARD");
        client.SetTimeouts(kGenerousMs, kGenerousMs, kGenerousMs);
        EXPECT_EQ(client.Count(), 0) << c.what;
        EXPECT_TRUE(client.Failed()) << c.what;
        if (c.answer.stall) {
            const auto exchanges = server.Exchanges(before + 1);
            ASSERT_EQ(exchanges.size(), before + 1) << c.what;
            EXPECT_TRUE(exchanges.back().clientLeft) << "the client gave up on the silent server";
        }
    }
    client.SetServer("127.0.0.1", ClosedPort());
    client.RequestAll();
    EXPECT_EQ(client.Count(), 0) << "refused";
    EXPECT_TRUE(h.Boxes().empty());
}

TEST_F(RankingClientTest, ReplayDownloadRestoresTheStreamsWithTheirStartValues) {
    ASSERT_EQ(Board(Ok(Record("1", "HARD", "PELZORIN-MAN", "5", "Taro", "EXMODE", "runs/r0001.rep"))), 1);
    g_GameData->SetDifficulty(3);
    client.SetExMode();
    server.Queue({Ok(AsText(ReplayImage({1, 3, 8})))});
    CReplay streams[kReplayStreams];
    ASSERT_TRUE(client.PlayNetReplay(0, streams));
    EXPECT_EQ(RequestLine(server.Requests().back()), "GET /tolvimarex31/runs/r0001.rep HTTP/1.0");
    for (int i = 0; i < kReplayStreams; ++i) {
        const bool recorded = i == 1 || i == 3 || i == 8;
        EXPECT_EQ(streams[i].RunCount() > 0, recorded) << i;
        if (recorded) {
            EXPECT_EQ(streams[i].startLives, 10 + i);
            EXPECT_EQ(streams[i].startScore, 1000 * i);
            EXPECT_EQ(streams[i].startOptionLevel, 2);
        }
    }
    EXPECT_EQ(g_GameData->GetDifficulty(), 4);
    EXPECT_FLOAT_EQ(g_GameData->speedFactor, 1.1f);
}

// A server that sends its status line and then its header a byte every half second, each byte
// well inside the receive time-out, holds neither the board nor a replay download past the
// deadline of the whole exchange: the client leaves while the server still sends (the whole
// answer would take a minute or more), and not before the deadline.
TEST_F(RankingClientTest, SlowHeadersEndAtTheDeadline) {
    const std::string status = "HTTP/1.1 200 OK\r\n";
    ASSERT_EQ(Board(Ok(Record("1", "HARD", "PELZORIN-MAN", "5", "Taro", "", "r1.rep"))), 1);
    for (bool replay : {true, false}) {
        LoopbackServer slow;
        const std::string body = replay ? AsText(ReplayImage({0})) : Record("1", "HARD", "X", "5", "T");
        slow.Queue({status + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body, false,
                    status.size(), 500});
        client.SetServer("127.0.0.1", slow.Port());
        client.SetTimeouts(1000, 1500, 1200);
        const long long start = LoopbackServer::NowMs();
        if (replay) {
            CReplay streams[kReplayStreams];
            EXPECT_FALSE(client.PlayNetReplay(0, streams));
            EXPECT_EQ(streams[0].RunCount(), 0);
        } else {
            client.RequestAll();
            EXPECT_EQ(client.Count(), 0);
        }
        EXPECT_GE(LoopbackServer::NowMs() - start, 1100) << replay;
        const auto exchanges = slow.Exchanges(1);
        ASSERT_EQ(exchanges.size(), 1u) << replay;
        EXPECT_TRUE(exchanges[0].clientLeft) << replay << ": the server was still sending";
    }
}

// A body that is not a whole, sound replay changes no stream; the difficulty is set anyway.
TEST_F(RankingClientTest, TruncatedOrForeignReplaysAreRefusedWhole) {
    const std::vector<uint8_t> good = ReplayImage({0, 2});
    std::vector<uint8_t> foreign = good;
    foreign[0] = 'X';
    std::vector<uint8_t> outside = good;
    outside[72 + 32 * 2 + 4] = 0xFF;  // stream 2's block runs past the end
    std::vector<uint8_t> broken = good;
    broken[good.size() - 3] ^= 0xFF;
    broken[good.size() - 10] ^= 0xFF;
    const uint32_t offset0 = good[72] | good[73] << 8 | good[74] << 16;
    std::vector<uint8_t> badBlock = good;
    badBlock[offset0] = 'Q';  // the container magic of stream 0
    std::vector<uint8_t> bombs = good;
    for (int i = 0; i < 4; ++i) bombs[72 + 32 * 2 + 24 + size_t(i)] = i < 3 ? 0xFF : 0x7F;  // 2^31-1
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"empty", ""},
        {"shorter than the header", AsText(good).substr(0, 711)},
        {"cut inside a block", AsText(good).substr(0, good.size() - 5)},
        {"another magic", AsText(foreign)},
        {"a block outside the body", AsText(outside)},
        {"a block that does not unpack", AsText(badBlock)},
        {"bombs of 2^31-1 at a stage's start", AsText(bombs)},
        {"a 404 with a replay body", "404"},
    };
    ASSERT_EQ(Board(Ok(Record("1", "EASY", "QUESSRA-MAN", "5", "Hana"))), 1);
    for (const auto& c : cases) {
        CReplay streams[kReplayStreams];
        streams[5].startLives = 99;
        g_GameData->SetDifficulty(4);
        server.Queue({c.body == "404" ? Status(404, AsText(good)) : Ok(c.body)});
        EXPECT_FALSE(client.PlayNetReplay(0, streams)) << c.what;
        EXPECT_EQ(streams[5].startLives, 99) << c.what;
        EXPECT_EQ(streams[0].startLives, 0) << c.what;
        EXPECT_EQ(g_GameData->GetDifficulty(), 2) << c.what;
    }
    CReplay streams[kReplayStreams];
    server.Queue({Ok(AsText(good))});
    EXPECT_TRUE(client.PlayNetReplay(0, streams));
    EXPECT_FALSE(client.PlayNetReplay(1, streams)) << "no such entry";
}

// In the background a replay download runs on a thread of its own: the difficulty is set when it
// is asked for, the streams change only when a poll takes a sound replay in, and a foreign one is
// refused whole. Cancel, a new board or another replay drops the download under way, whose answer
// then never reaches the streams; a server that trickles its answer holds it no longer than the
// deadline of the exchange.
TEST_F(RankingClientTest, BackgroundReplayDownloadsAreTakenInByPolling) {
    ASSERT_EQ(Board(Ok(Record("1", "HARD", "PELZORIN-MAN", "5", "Taro", "", "r1.rep"))), 1);
    client.SetBackground(true);
    // Polls until the download is in (bounded); the result.
    auto poll = [this](CReplay(&streams)[kReplayStreams]) {
        CRankingClient::ReplayPoll result = client.PollReplay(streams);
        for (int i = 0; i < 3000 && result == CRankingClient::ReplayPoll::kLoading; ++i) {
            ::usleep(10000);  // real time: the download runs on its own thread (30 s: a hang guard)
            result = client.PollReplay(streams);
        }
        return result;
    };
    {
        CReplay streams[kReplayStreams];
        EXPECT_EQ(client.PollReplay(streams), CRankingClient::ReplayPoll::kNone) << "nothing asked for";
        g_GameData->SetDifficulty(2);
        LoopbackServer::Answer late{Ok(AsText(ReplayImage({2})))};
        late.delayMs = 200;
        server.Queue(late);
        ASSERT_TRUE(client.RequestNetReplay(0));
        EXPECT_TRUE(client.ReplayLoading());
        EXPECT_EQ(g_GameData->GetDifficulty(), 4) << "set when asked for";
        EXPECT_EQ(streams[2].RunCount(), 0) << "nothing before the poll takes it in";
        EXPECT_EQ(poll(streams), CRankingClient::ReplayPoll::kLoaded);
        EXPECT_FALSE(client.Loading());
        EXPECT_GT(streams[2].RunCount(), 0);
        EXPECT_EQ(streams[2].startLives, 12);
        EXPECT_EQ(RequestLine(server.Requests().back()), "GET /tolvimar31/r1.rep HTTP/1.0");
    }
    {
        CReplay streams[kReplayStreams];
        std::vector<uint8_t> foreign = ReplayImage({2});
        foreign[0] = 'X';
        server.Queue({Ok(AsText(foreign))});
        ASSERT_TRUE(client.RequestNetReplay(0));
        EXPECT_EQ(poll(streams), CRankingClient::ReplayPoll::kRefused);
        EXPECT_EQ(streams[2].RunCount(), 0) << "refused whole";
    }
    // Dropped downloads: their answers came, and are never taken in.
    const struct {
        const char* what;
        bool asksForABoard;
        std::function<void()> drop;
    } drops[] = {
        {"cancel", false, [this] { client.Cancel(); }},
        {"a board", true, [this] { client.RequestAll(); }},
        {"the local list", false, [this] { client.LoadLocal(); }},
    };
    for (const auto& d : drops) {
        ASSERT_EQ(Board(Ok(Record("1", "HARD", "PELZORIN-MAN", "5", "Taro", "", "r1.rep"))), 1);
        client.SetBackground(true);
        // Counted by requests, which the server records as it reads them: a connection is counted
        // among the exchanges only once closed, which may come after the client has its answer.
        const size_t before = server.Requests().size();
        server.Queue({Ok(AsText(ReplayImage({3})))});
        ASSERT_TRUE(client.RequestNetReplay(0));
        ASSERT_EQ(server.Exchanges(before + 1).size(), before + 1) << d.what << ": the download was answered";
        if (d.asksForABoard)
            server.Queue({Ok(Record("1", "HARD", "PELZORIN-MAN", "5", "Taro", "", "r1.rep"))});
        d.drop();
        EXPECT_FALSE(client.ReplayLoading()) << d.what;
        CReplay streams[kReplayStreams];
        EXPECT_EQ(client.PollReplay(streams), CRankingClient::ReplayPoll::kNone) << d.what;
        EXPECT_EQ(streams[3].RunCount(), 0) << d.what;
        for (int i = 0; i < 3000 && client.BoardLoading() && !client.Poll(); ++i) ::usleep(10000);
        EXPECT_FALSE(client.Loading()) << d.what;
    }
    // A name that is never asked for leaves nothing under way.
    ASSERT_EQ(Board(Ok(Record("1", "HARD", "PELZORIN-MAN", "5", "Taro", "", "../r1.rep"))), 1);
    client.SetBackground(true);
    const size_t asked = server.Requests().size();
    EXPECT_FALSE(client.RequestNetReplay(0));
    EXPECT_FALSE(client.RequestNetReplay(1)) << "no such entry";
    EXPECT_FALSE(client.Loading());
    EXPECT_EQ(server.Requests().size(), asked);

    // The trickling server: the download ends, refused, while the server still sends.
    ASSERT_EQ(Board(Ok(Record("1", "HARD", "PELZORIN-MAN", "5", "Taro", "", "r1.rep"))), 1);
    client.SetBackground(true);
    LoopbackServer slow;
    const std::string body = AsText(ReplayImage({0}));
    const std::string status = "HTTP/1.1 200 OK\r\n";
    slow.Queue({status + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body, false,
                status.size(), 300});
    client.SetServer("127.0.0.1", slow.Port());
    client.SetTimeouts(1000, 1500, 1200);
    CReplay streams[kReplayStreams];
    ASSERT_TRUE(client.RequestNetReplay(0));
    EXPECT_EQ(poll(streams), CRankingClient::ReplayPoll::kRefused);
    const auto exchanges = slow.Exchanges(1);
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_TRUE(exchanges[0].clientLeft) << "the server was still sending when the deadline ended it";
    EXPECT_EQ(streams[0].RunCount(), 0);
}

// Background requests run on threads that are kept, not detached: closing a screen (Cancel) stops
// its exchange, and StopNetThreads, called as the game ends, stops every exchange under way and
// joins its thread, so none is left inside the HTTP library when static objects are destroyed.
// The server holds its answers far longer than the test: only the stop can end the exchanges (their
// time-outs are longer than the hang guard).
TEST_F(RankingClientTest, RequestThreadsAreStoppedAndJoined) {
    StopNetThreads();  // none left from earlier tests
    ASSERT_EQ(Board(Ok(Record("1", "HARD", "PELZORIN-MAN", "5", "Taro", "", "r1.rep"))), 1);
    LoopbackServer holdsReplay, holdsBoard;  // each serves one connection at a time
    LoopbackServer::Answer held{Ok(Record("1", "HARD", "X", "5", "T"))};
    held.delayMs = LoopbackServer::kStallGuardMs;
    constexpr int kLongMs = 120000;
    CRankingClient board;
    for (auto [c, server] : {std::pair{&client, &holdsReplay}, std::pair{&board, &holdsBoard}}) {
        server->Queue(held);
        c->SetServer("127.0.0.1", server->Port());
        c->SetTimeouts(kLongMs, kLongMs, kLongMs);
        c->SetBackground(true);
    }
    ASSERT_TRUE(client.RequestNetReplay(0));
    board.RequestAll();
    for (int i = 0; i < 3000 && (holdsReplay.Requests().empty() || holdsBoard.Requests().empty()); ++i)
        ::usleep(10000);
    ASSERT_EQ(holdsReplay.Requests().size() + holdsBoard.Requests().size(), 2u)
        << "both exchanges wait for their answers";
    EXPECT_EQ(NetThreadCount(), 2u);

    // The download is cancelled: its exchange ends, and the server sees it leave.
    client.Cancel();
    const auto left = holdsReplay.Exchanges(1);
    ASSERT_EQ(left.size(), 1u) << "the cancelled download still waits";
    EXPECT_TRUE(left[0].clientLeft);
    EXPECT_TRUE(board.BoardLoading());
    EXPECT_TRUE(holdsBoard.Exchanges().empty());

    // The game ends: the board's exchange is stopped and both threads are joined.
    std::atomic<bool> joined{false};
    std::thread stopper([&joined] {
        StopNetThreads();
        joined = true;
    });
    for (int i = 0; i < 3000 && !joined; ++i) ::usleep(10000);  // a hang guard (30 s), not a time bound
    EXPECT_TRUE(joined) << "a request thread was not stopped";
    stopper.join();
    EXPECT_EQ(NetThreadCount(), 0u);
    const auto stoppedBoard = holdsBoard.Exchanges(1);
    ASSERT_EQ(stoppedBoard.size(), 1u);
    EXPECT_TRUE(stoppedBoard[0].clientLeft);
    EXPECT_TRUE(board.Poll()) << "the stopped request is over";
    EXPECT_TRUE(board.Failed());
    EXPECT_EQ(board.Count(), 0);
}

// A replay name that could change the request is never sent.
TEST_F(RankingClientTest, UnsafeReplayNamesAreNeverRequested) {
    const char* names[] = {
        "../etc/passwd",       "a/../../b", "/abs.rep", "r.rep?x=1",  "r.rep#top", "a b.rep",
        "r.rep\r\nHost: evil", "%2e%2e/x",  "a\\b.rep", "dir//r.rep", "",          "\x82\xa0.rep"};
    for (const char* name : names) {
        const size_t before = server.Requests().size();
        ASSERT_EQ(Board(Ok(Record("1", "NORMAL", "TOLVIMAR-MAN", "5", "T", "", name))), 1) << name;
        CReplay streams[kReplayStreams];
        EXPECT_FALSE(client.PlayNetReplay(0, streams)) << name;
        EXPECT_EQ(server.Requests().size(), before + 1) << name;  // only the board was asked for
    }
    for (const char* name : {"r0001.rep", "2024/r-01_x.rep", "a~b(1).rep"})
        EXPECT_TRUE(IsSafeReplayName(name)) << name;
}

TEST_F(RankingClientTest, QueriesAndPathsOfBothModes) {
    struct Case {
        bool ex;
        int kind;  // 0 all, 1 by key, 2 exact
        const char* key;
        const char* line;
        const char* body;
    } cases[] = {
        {false, 0, "", "POST /tolvimar31/profile.cgi HTTP/1.1",
         "?page=1&key=&type=or&label=&key3=&type3=or&label3=&label2=&many2=&type2=1&key4=&sort_mode=4&sort_"
         "item=4&hor=1&max=100&tpl=view&view=dammy\n"},
        {true, 1, "DARKTOLVIMAR", "POST /tolvimarex31/profile.cgi HTTP/1.1",
         "?page=1&key=DARKTOLVIMAR&type=or&label=3&key3=&type3=or&label3=&label2=&many2=&type2=1&key4=&sort_"
         "mode=4&sort_item=4&hor=1&max=100&tpl=view&view=dammy\n"},
        {false, 2, "EASY", "POST /tolvimar31/profile.cgi HTTP/1.1",
         "?page=1&key=EASY&type=eq&label=2&key3=&type3=or&label3=&label2=&many2=&type2=1&key4=&sort_mode=4&"
         "sort_item=4&hor=1&max=100&tpl=view&view=dammy\n"},
        {false, 1, "a&b=c", "POST /tolvimar31/profile.cgi HTTP/1.1",
         "?page=1&key=a%26b%3Dc&type=or&label=3&key3=&type3=or&label3=&label2=&many2=&type2=1&key4=&sort_"
         "mode=4&sort_item=4&hor=1&max=100&tpl=view&view=dammy\n"},
    };
    for (const auto& c : cases) {
        c.ex ? client.SetExMode() : client.SetNormalMode();
        server.Queue({Ok("")});
        if (c.kind == 0) client.RequestAll();
        if (c.kind == 1) client.RequestByKey(c.key);
        if (c.kind == 2) client.RequestByKeyExact(c.key);
        const std::string request = server.Requests().back();
        EXPECT_EQ(RequestLine(request), c.line);
        EXPECT_EQ(BodyOf(request), c.body);
        EXPECT_NE(request.find("Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"),
                  std::string::npos);
        EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
        EXPECT_NE(request.find("Content-Length: " + std::to_string(std::string(c.body).size()) + "\r\n"),
                  std::string::npos);
    }
}

// The fixture block: records in both modes, then an empty field 3, then more records that are
// never listed.
TEST_F(RankingClientTest, LocalListsStopAtTheFirstEmptyRecord) {
    CGlobalFlag& flag = *g_GlobalFlag;
    WriteLocalRecord(flag, 0, {500, 1, "x", "HARD", "PELZORIN-MAN", "Taro", "NORMALMODE"});
    WriteLocalRecord(flag, 1, {400, 2, "x", "EASY", "QUESSRA-MAN", "Hana", "EXMODE"});
    WriteLocalRecord(flag, 2, {300, 3, "x", "NORMAL", "TOLVIMAR-MAN", "Jiro", "NORMALMODE"});
    WriteLocalRecord(flag, 3, {200, 4, "x", "NORMAL", "TOLVIMAR-MAN", "Saki", "EXMODEX"});
    WriteLocalRecord(flag, 4, {100, 5, "", "NORMAL", "TOLVIMAR-MAN", "Gone", "NORMALMODE"});
    WriteLocalRecord(flag, 5, {50, 6, "x", "NORMAL", "TOLVIMAR-MAN", "Late", "EXMODE"});

    client.Entry(0).Field(1) = "kept";
    client.SetNormalMode();
    client.LoadLocal();
    ASSERT_EQ(client.Count(), 2);
    EXPECT_EQ(client.Entry(0).Field(7), "Taro");
    EXPECT_EQ(client.Entry(0).score, 500u);
    EXPECT_EQ(client.Entry(0).localReplay, 1);
    EXPECT_EQ(client.Entry(0).Field(1), "kept");
    EXPECT_EQ(client.Entry(0).Field(8), "Intel(R) Core(TM) i7");
    EXPECT_EQ(client.Entry(0).Field(16), "local.rep");
    EXPECT_EQ(client.Entry(0).Field(14), "f14");
    EXPECT_EQ(client.Entry(1).Field(7), "Jiro");

    client.SetExMode();
    client.LoadLocal();
    ASSERT_EQ(client.Count(), 1);  // "EXMODEX" is not "EXMODE"; "Late" lies after the end
    EXPECT_EQ(client.Entry(0).Field(7), "Hana");

    WriteLocalRecord(flag, 0, {1, 1, "", "HARD", "PELZORIN-MAN", "Taro", "NORMALMODE"});
    client.SetNormalMode();
    client.LoadLocal();
    EXPECT_EQ(client.Count(), 0);
}

TEST_F(RankingClientTest, LocalReplaysComeFromTheUserFolder) {
    WriteLocalRecord(*g_GlobalFlag, 0, {500, 7, "x", "EASY", "PELZORIN-MAN", "Taro", "NORMALMODE"});
    WriteLocalRecord(*g_GlobalFlag, 1, {400, 8, "x", "HARD", "PELZORIN-MAN", "Hana", "NORMALMODE"});
    client.LoadLocal();
    ASSERT_EQ(client.Count(), 2);
    EXPECT_EQ(CRankingClient::LocalReplayPath(7), g_UserFolder + "savedata\\replay07.replay");
    const std::vector<uint8_t> image = ReplayImage({4});
    CreateDirectoryPath(g_UserFolder + "savedata\\");
    ASSERT_EQ(plat::WriteWholeFile(CRankingClient::LocalReplayPath(7), image.data(), image.size()), 0);
    CReplay streams[kReplayStreams];
    ASSERT_TRUE(client.PlayLocalReplay(0, streams));
    EXPECT_GT(streams[4].RunCount(), 0);
    EXPECT_EQ(streams[4].startLives, 14);
    EXPECT_EQ(g_GameData->GetDifficulty(), 2);
    EXPECT_FALSE(client.PlayLocalReplay(1, streams)) << "replay08 is missing";
    EXPECT_EQ(g_GameData->GetDifficulty(), 4);
    EXPECT_GT(streams[4].RunCount(), 0);
}

}  // namespace
