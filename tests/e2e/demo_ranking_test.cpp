// The demo's ranking screen against a loopback ranking server that holds its answer until the game
// leaves, for a board and for a replay download: the game goes on presenting frames while the server
// holds the answer, the loading mark stands over the board, and cancel brings the title back
// within a second of frames, all before the server has answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/ranking_demo.h"

namespace {

using namespace rankingdemo;

// Left from the first board (the local records) to the last (an online one), whose answer the
// server holds; cancel thirty frames later.
TEST(DemoRankingScreen, ASlowBoardKeepsTheGameDrawingAndCancelReturnsToTheTitle) {
    RankingDemo demo;
    LoopbackServer::Answer held{rankingtest::Ok(DemoBoard())};
    held.delayMs = kHoldMs;
    demo.server.Queue(held);
    const int leftPump = kRankingReadyPump + 10, cancelPump = leftPump + 30;
    const int press = RankingDemo::Present(leftPump), cancel = RankingDemo::Present(cancelPump);
    const int before = press - 5, loading = press + 10, title = cancel + 60;
    const e2e::RunResult r =
        demo.Run({{"LEFT", leftPump}, {"X", cancelPump}}, title + 10, {before, loading, title});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;

    const std::vector<std::string> requests = demo.server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(rankingtest::RequestLine(requests[0]), "POST /tolvimar31/profile.cgi HTTP/1.1");
    const std::vector<LoopbackServer::Times> exchanges = demo.server.Exchanges(1);
    ASSERT_EQ(exchanges.size(), 1u);
    demo.ExpectFramesPresentedWhileHeld(exchanges[0], press, cancel, title);

    const RankingDemoFrame board = demo.Dump(before), waiting = demo.Dump(loading), back = demo.Dump(title);
    ASSERT_FALSE(board.pixels.empty() || waiting.pixels.empty() || back.pixels.empty());
    EXPECT_GT(waiting.MarkPixelsOver(board), 100) << "the loading mark";
    EXPECT_LT(board.LogoPixels(), 100) << "the ranking screen";
    EXPECT_GT(back.LogoPixels(), 500) << "the title within 60 frames of the cancel";
}

// A row of an online board chosen: its replay download is held; the game goes on with the loading
// mark, and cancel leaves for the title without waiting for it.
TEST(DemoRankingScreen, ASlowReplayKeepsTheGameDrawingAndCancelReturnsToTheTitle) {
    RankingDemo demo;
    demo.server.Queue({rankingtest::Ok(DemoBoard())});
    LoopbackServer::Answer held{rankingtest::Ok(rankingtest::AsText(rankingtest::ReplayImage({1})))};
    held.delayMs = kHoldMs;
    demo.server.Queue(held);
    const int leftPump = kRankingReadyPump + 10, downPump = leftPump + 20, choosePump = leftPump + 30,
              cancelPump = choosePump + 30;
    const int press = RankingDemo::Present(choosePump), cancel = RankingDemo::Present(cancelPump);
    const int before = press - 5, loading = press + 10, title = cancel + 60;
    const e2e::RunResult r =
        demo.Run({{"LEFT", leftPump}, {"DOWN", downPump}, {"Z", choosePump}, {"X", cancelPump}}, title + 10,
                 {before, loading, title});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;

    const std::vector<std::string> requests = demo.server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(rankingtest::RequestLine(requests[1]), "GET /tolvimar31/r1.rep HTTP/1.0");
    const std::vector<LoopbackServer::Times> exchanges = demo.server.Exchanges(2);
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_FALSE(exchanges[0].clientLeft) << "the board was answered at once";
    demo.ExpectFramesPresentedWhileHeld(exchanges[1], press, cancel, title);

    const RankingDemoFrame rows = demo.Dump(before), waiting = demo.Dump(loading), back = demo.Dump(title);
    ASSERT_FALSE(rows.pixels.empty() || waiting.pixels.empty() || back.pixels.empty());
    EXPECT_GT(waiting.MarkPixelsOver(rows), 100) << "the loading mark";
    EXPECT_LT(rows.LogoPixels(), 100) << "the ranking screen";
    EXPECT_GT(back.LogoPixels(), 500) << "the title within 60 frames of the cancel";
}

}  // namespace
