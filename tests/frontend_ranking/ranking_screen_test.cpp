// The ranking screen against a loopback ranking server: the boards' queries, rows and ranks,
// keyboard scrolling, choosing a row, the stage dialog and the start of the playback, cancel,
// and what a frame shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/lua/lua_host.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "frontend/ranking/ranking_screen.h"
#include "media/button/button.h"
#include "media/button/button_ctrl.h"
#include "platform/display/display.h"
#include "platform/gfx/image.h"
#include "platform/input/input.h"
#include "platform/plat_test.h"
#include "platform/plat_test_display.h"
#include "shooting/graphic_dialog.h"
#include "shooting/hud/banners.h"
#include "shooting/scenery/backgrounds.h"
#include "shooting/stage.h"
#include "shooting/stage_seams.h"
#include "tests/frontend_ranking/ranking_fixture.h"
#include "tests/script_api/script_world.h"

namespace {

using namespace rankingtest;
using tolvimar::CGraphicDialog;
using tolvimar::CRanking;
using tolvimar::CRankingSub;
using tolvimar::CRankingSub2;

constexpr uint32_t kBarColour = 0xFF2040C0u;
constexpr int kBarWidth = 760, kBarHeight = 30;

int g_titles = 0;
bool g_keepMusic = false;

// n board records, rank i + 1 named "P<i+1>" with score 10000 - i, replay "r<i+1>.rep".
std::string Records(int n) {
    std::string body;
    for (int i = 1; i <= n; ++i)
        body += Record(std::to_string(i), i % 2 ? "HARD" : "EASY", "PELZORIN-MAN", std::to_string(10000 - i),
                       "P" + std::to_string(i), "EXMODE", "r" + std::to_string(i) + ".rep") +
                "\n";
    return body;
}

class RankingScreen : public scriptworld::ScriptWorld {
protected:
    RankingScreen() {
        saved_ = g_StageSeams;
        g_titles = 0;
        g_StageSeams.createTitle = [](bool keep) {
            ++g_titles;
            g_keepMusic = keep;
        };
        const std::vector<uint32_t> bar(kBarWidth * kBarHeight, kBarColour);
        CreateDirectoryPath(g_DataFolder + "System\\Ranking\\");
        for (const char* type : {"tolv", "pelz", "qsra", "dark"})
            for (const char* variant : {"", "_easy", "_hard", "_no1", "_no1_easy", "_no1_hard"})
                vgtest::WritePngFile(h.DataDisk() + "System/ranking/bar_" + type + variant + ".png", bar,
                                     kBarWidth, kBarHeight);
        g_GlobalFlag->SetFurthestStage(4);
        plat::InvalidatePathCache();
        plat::test::ClearMessageBoxes();
    }
    ~RankingScreen() override {
        for (int k :
             {plat::key::Up, plat::key::Down, plat::key::Left, plat::key::Right, plat::key::Z, plat::key::X})
            plat::test::SetKey(k, false);
        g_StageSeams = saved_;
    }

    // The screen, pointed at the loopback server, after its fade-in.
    CRanking* Open() {
        auto* screen = new CRanking();
        screen->client.SetServer("127.0.0.1", server.Port());
        constexpr int kGenerous = LoopbackServer::kGenerousMs;
        screen->client.SetTimeouts(kGenerous, kGenerous, kGenerous);
        h.RunFrames(51);
        return screen;
    }
    static CRanking* Screen() { return First<CRanking>(); }
    // Switches to a board by setting the index the arrows change; the next frame asks for it and
    // the frames after it run until its answer (fetched off the game thread) is in.
    void ShowBoard(CRanking* screen, int board, const std::string& answer) {
        if (!answer.empty()) server.Queue({Ok(answer)});
        screen->board = board;
        h.RunFrames(1);
        ASSERT_EQ(screen->shownBoard, board);
        WaitForServer(screen);
    }
    // Runs frames until the board or replay under way (fetched off the game thread, in real
    // time) is in. The headless clock is virtual, so a count of frames says nothing of the real
    // time the exchange had: each round waits 10 ms of real time, a minute at most (a hang guard).
    void WaitForServer(CRanking* screen) {
        for (int i = 0; i < 6000 && screen->client.Loading(); ++i) {
            ::usleep(10000);
            h.RunFrames(1);
        }
        ASSERT_FALSE(screen->client.Loading());
    }
    static std::vector<int> ShownRows(CRanking* screen) {
        std::vector<int> shown;
        for (int i = 0; i < CRanking::kMaxRows; ++i)
            if (CRankingSub* row = screen->Row(i); row && row->visible) shown.push_back(i);
        return shown;
    }

    LoopbackServer server;
    StageSeams saved_;
};

// Right through all 18 boards and left back across the wrap: each online board posts its query
// to its mode's profile script, and the rows carry the ranks of the answer.
TEST_F(RankingScreen, BoardsPostTheirQueriesAndListTheAnswer) {
    CRanking* screen = Open();
    for (const auto& box : plat::test::MessageBoxes())
        EXPECT_EQ(box.text.find("anking"), std::string::npos)
            << "every file of the screen exists: " << box.text;
    EXPECT_EQ(screen->board, 0);
    EXPECT_EQ(screen->client.Mode(), 1) << "board 0 lists the EX-mode local records";
    const char* tail =
        "&type3=or&label3=&label2=&many2=&type2=1&key4=&sort_mode=4&sort_item=4&hor=1&max=100&tpl=view&view="
        "dammy\n";
    auto all = [&] { return std::string("?page=1&key=&type=or&label=&key3=") + tail; };
    auto byKey = [&](const char* k) {
        return std::string("?page=1&key=") + k + "&type=or&label=3&key3=" + tail;
    };
    auto exact = [&](const char* k) {
        return std::string("?page=1&key=") + k + "&type=eq&label=2&key3=" + tail;
    };
    const struct {
        int board;
        const char* path;
        std::string body;
    } expected[] = {
        {2, "/tolvimarex31/profile.cgi", all()},
        {3, "/tolvimarex31/profile.cgi", exact("EASY")},
        {4, "/tolvimarex31/profile.cgi", exact("NORMAL")},
        {5, "/tolvimarex31/profile.cgi", exact("HARD")},
        {6, "/tolvimarex31/profile.cgi", byKey("TOLVIMAR")},
        {7, "/tolvimarex31/profile.cgi", byKey("PELZORIN")},
        {8, "/tolvimarex31/profile.cgi", byKey("QUESSRA")},
        {9, "/tolvimarex31/profile.cgi", byKey("DARKTOLVIMAR")},
        {10, "/tolvimar31/profile.cgi", all()},
        {11, "/tolvimar31/profile.cgi", exact("EASY")},
        {12, "/tolvimar31/profile.cgi", exact("NORMAL")},
        {13, "/tolvimar31/profile.cgi", exact("HARD")},
        {14, "/tolvimar31/profile.cgi", byKey("TOLVIMAR")},
        {15, "/tolvimar31/profile.cgi", byKey("PELZORIN")},
        {16, "/tolvimar31/profile.cgi", byKey("QUESSRA")},
        {17, "/tolvimar31/profile.cgi", byKey("DARKTOLVIMAR")},
    };
    for (int b = 1; b < 18; ++b) {
        if (b >= 2) server.Queue({Ok(Records(b % 4))});
        Tap(plat::key::Right);
        ASSERT_EQ(screen->shownBoard, b);
        WaitForServer(screen);
        const int rows = b >= 2 ? b % 4 : 0;
        EXPECT_EQ(screen->rowCount, rows) << b;
        for (int i = 0; i < rows; ++i) {
            ASSERT_NE(screen->Row(i), nullptr) << b;
            EXPECT_EQ(screen->Row(i)->rankFigure.text, std::to_string(i + 1));
            EXPECT_EQ(screen->Row(i)->scoreFigure.text, std::to_string(10000 - (i + 1)));
        }
        EXPECT_EQ(screen->Row(rows), nullptr) << b;
    }
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(RequestLine(requests[i]), std::string("POST ") + expected[i].path + " HTTP/1.1")
            << expected[i].board;
        EXPECT_EQ(BodyOf(requests[i]), expected[i].body) << expected[i].board;
    }
    Tap(plat::key::Right);
    EXPECT_EQ(screen->shownBoard, 0) << "right on 17 wraps to 0";
    Tap(plat::key::Left);
    EXPECT_EQ(screen->shownBoard, 17) << "left on 0 wraps to 17";
}

TEST_F(RankingScreen, KeyboardScrollsAWindowOfTenRows) {
    CRanking* screen = Open();
    ShowBoard(screen, 10, Records(100));
    ASSERT_EQ(screen->rowCount, 100);
    struct Step {
        const char* what;
        int key, times;
        int cursor, first;
    } steps[] = {
        {"down to the tenth shown row", plat::key::Down, 10, 10, 0},
        {"down on the tenth scrolls, the cursor stays", plat::key::Down, 1, 10, 1},
        {"the next down moves the cursor", plat::key::Down, 1, 11, 1},
        {"up to the first shown row", plat::key::Up, 9, 2, 1},
        {"up on the first shown row scrolls with it", plat::key::Up, 1, 1, 0},
        {"up at the top does nothing", plat::key::Up, 1, 1, 0},
        // From the first row: nine downs reach the tenth shown, then each row past the window
        // takes two (one scrolls, one moves the cursor).
        {"down to the last row", plat::key::Down, 9 + 2 * 90, 100, 90},
        {"down at the end does nothing", plat::key::Down, 1, 100, 90},
    };
    for (const Step& s : steps) {
        for (int i = 0; i < s.times; ++i) Tap(s.key);
        EXPECT_EQ(screen->cursor, s.cursor) << s.what;
        EXPECT_EQ(screen->firstRow, s.first) << s.what;
        std::vector<int> window;
        for (int i = s.first; i < s.first + 10; ++i) window.push_back(i);
        EXPECT_EQ(ShownRows(screen), window) << s.what;
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(screen->Row(i)->selected, i == s.cursor - 1 ? 1 : 0) << s.what;
    }
    // The shown rows stand 35 pixels apart once the scroll has settled.
    h.RunFrames(60);
    EXPECT_NEAR(screen->Row(90)->y, 113.0f + 43.0f, 0.01f);
    EXPECT_NEAR(screen->Row(99)->y, 113.0f + 43.0f + 9 * 35.0f, 0.01f);

    // Moving the mouse along both axes drops the cursor.
    plat::test::SetMouse(300, 300, 0);
    h.RunFrames(1);
    plat::test::SetMouse(310, 305, 0);
    h.RunFrames(1);
    EXPECT_EQ(screen->cursor, 0);
}

TEST_F(RankingScreen, AnEmptyOrUnreachableBoardShowsNoRows) {
    CRanking* screen = Open();
    server.Queue({Status(500, Records(3))});
    ShowBoard(screen, 2, "");
    EXPECT_EQ(screen->rowCount, 0);
    EXPECT_TRUE(screen->client.Failed()) << "the refusal is said on the screen";
    ShowBoard(screen, 4, " ");
    EXPECT_EQ(screen->rowCount, 0);
    EXPECT_FALSE(screen->client.Failed()) << "an empty board is no refusal";
    screen->client.SetServer("127.0.0.1", 1);  // nothing listens on port 1
    ShowBoard(screen, 3, "");
    EXPECT_EQ(screen->rowCount, 0);
    EXPECT_TRUE(screen->client.Failed());
    Tap(plat::key::Down);
    Tap(plat::key::Z);
    EXPECT_EQ(screen->cursor, 0);
    EXPECT_EQ(First<CGraphicDialog>(), nullptr);
}

// A row chosen on an online board downloads its replay; the dialog offers the stages reached
// (furthest stage 4), enabled where the replay recorded input; ST03 starts stage 3 in playback
// under a header row.
TEST_F(RankingScreen, ChoosingARowWatchesTheChosenStage) {
    CRanking* screen = Open();
    ShowBoard(screen, 12, Records(5));
    Tap(plat::key::Down);
    Tap(plat::key::Down);
    ASSERT_EQ(screen->cursor, 2);
    server.Queue({Ok(AsText(ReplayImage({1, 3, 6})))});
    Tap(plat::key::Z);
    WaitForServer(screen);
    EXPECT_EQ(RequestLine(server.Requests().back()), "GET /tolvimar31/r2.rep HTTP/1.0");
    CGraphicDialog* dialog = First<CGraphicDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->Group(), nullptr);
    const bool enabled[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(dialog->Group()->Button(i), nullptr) << i;
        EXPECT_EQ(dialog->Group()->Button(i)->enabled, enabled[i] ? 1 : 0) << i;
    }
    EXPECT_EQ(dialog->Group()->Button(4), nullptr) << "stage 5 lies beyond the furthest stage";
    EXPECT_EQ(screen->replayRequested, 1);
    EXPECT_EQ(g_GameData->GetDifficulty(), 2) << "entry 2 is an EASY run";

    h.RunFrames(CGraphicDialog::kPhaseFrames);
    ASSERT_NE(g_ShootingWorld, nullptr);
    const std::string stage3 = "function Stage3Ex() while true do coroutine.yield() end end";
    ASSERT_TRUE(g_ShootingWorld->Lua()->DoBuffer(stage3.data(), stage3.size(), "stage3"));
    dialog->Group()->decided = 2;  // ST03
    h.RunFrames(1);
    ASSERT_EQ(M().dialogResult, 2);
    g_GameData->SetExMode(0);
    g_GameData->SetText(gameblock::kPlayerTypeName, 128, "TOLVIMAR-MAN");
    bool started = false;
    for (int i = 0; i < 120 && !started; ++i) {
        h.RunFrames(1);
        started = Screen() == nullptr;
    }
    ASSERT_TRUE(started) << "the screen hands over once black";
    CRankingSub2* header = First<CRankingSub2>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->rankFigure.text, "2");
    EXPECT_EQ(header->scoreFigure.text, "9998");
    EXPECT_EQ(First<CRankingSub>(), nullptr);
    EXPECT_EQ(CountKind(tolvimar::CMenuBack::kTaskKind), 0);
    // The stage took stream 3 in playback with its start values.
    EXPECT_EQ(M().input.currentStream, 3);
    EXPECT_TRUE(M().input.replays[3].playback || M().input.replays[3].GetMode() == CReplay::kPlay);
    EXPECT_EQ(g_GameData->GetLives(), 13);
    EXPECT_EQ(g_GameData->GetText(gameblock::kPlayerTypeName, 128), "PELZORIN-MAN");
    ASSERT_NE(g_ShootingWorld, nullptr);
    EXPECT_EQ(g_ShootingWorld->playerType, 1) << "the replay flies the recorded ship";
    EXPECT_EQ(g_GameData->GetDifficulty(), 2);
    EXPECT_EQ(g_GameData->GetExMode(), 1);
}

TEST_F(RankingScreen, CancelClosesTheDialogAndThenLeavesForTheTitle) {
    CRanking* screen = Open();
    EXPECT_EQ(CountKind(tolvimar::CMenuBack::kTaskKind), 1);
    EXPECT_EQ(CountKind(tolvimar::CInformation::kTaskKind), 1);
    ShowBoard(screen, 10, Records(3));
    server.Queue({Ok(AsText(ReplayImage({1})))});
    Tap(plat::key::Down);
    Tap(plat::key::Z);
    WaitForServer(screen);
    ASSERT_NE(First<CGraphicDialog>(), nullptr);
    h.RunFrames(CGraphicDialog::kPhaseFrames);
    Tap(plat::key::X);
    EXPECT_EQ(M().dialogOpen, 0);
    EXPECT_EQ(screen->replayRequested, 0);
    h.RunFrames(60);
    EXPECT_EQ(Screen(), screen) << "the screen stays";
    EXPECT_EQ(M().fadeValue, 0.0f);
    EXPECT_GT(M().input.replays[1].RunCount(), 0) << "the streams stay loaded";

    // A replay that cannot be fetched opens no dialog.
    server.Queue({Status(404, "")});
    Tap(plat::key::Z);
    WaitForServer(screen);
    EXPECT_EQ(First<CGraphicDialog>(), nullptr);
    EXPECT_EQ(screen->replayRefused, 1);

    Tap(plat::key::X);
    EXPECT_EQ(screen->leaving, 1);
    for (int i = 0; i < 120 && Screen(); ++i) h.RunFrames(1);
    EXPECT_EQ(Screen(), nullptr);
    EXPECT_EQ(First<CRankingSub>(), nullptr);
    EXPECT_EQ(g_titles, 1);
    EXPECT_TRUE(g_keepMusic);
    EXPECT_EQ(CountKind(tolvimar::CMenuBack::kTaskKind), 0);
    EXPECT_EQ(CountKind(tolvimar::CInformation::kTaskKind), 0);
}

// The mouse chooses a shown row by its bar; below the tenth shown row nothing is chosen.
TEST_F(RankingScreen, TheMouseChoosesShownRowsOnly) {
    CRanking* screen = Open();
    ShowBoard(screen, 10, Records(12));
    plat::test::SetMouse(200, 113 + 43 + 10 * 35 + 10, 0);  // where an eleventh row would be
    h.RunFrames(2);
    const size_t before = server.Requests().size();
    Tap(plat::key::Z);
    EXPECT_EQ(server.Requests().size(), before);
    plat::test::SetMouse(200, 113 + 43 + 4 * 35 + 10, 0);  // inside the fifth shown row
    h.RunFrames(2);
    ASSERT_NE(screen->Row(4), nullptr);
    EXPECT_EQ(screen->Row(4)->hovered, 1);
    server.Queue({Status(404, "")});
    Tap(plat::key::Z);
    WaitForServer(screen);
    ASSERT_EQ(server.Requests().size(), before + 1);
    EXPECT_EQ(RequestLine(server.Requests().back()), "GET /tolvimar31/r5.rep HTTP/1.0");
    EXPECT_EQ(screen->selectedEntry, 4);
    EXPECT_EQ(screen->replayRefused, 1) << "the refused replay is said on the screen";
}

// A board or a replay the server is slow to answer: the frames go on while it is awaited, with
// the loading mark drawn over the board, and cancel leaves for the title at once, dropping the
// request; a refused board or replay then says so in one line where the mark stood.
TEST_F(RankingScreen, ASlowBoardOrReplayKeepsTheScreenDrawingAndCancelLeavesAtOnce) {
    const plat::gfx::Surface* s = nullptr;
    auto litPixels = [&s] {
        plat::FinishPresent();  // the drawing threads are done with the last frame
        int lit = 0;
        for (int y = int(CRanking::kNoticeY); y < int(CRanking::kNoticeY) + 24; ++y)
            for (int x = int(CRanking::kNoticeX); x < int(CRanking::kNoticeX) + 200; ++x)
                lit += (s->pixels[y * s->stride + x] & 0xFFu) > 0xC0u;
        return lit;
    };
    for (const bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "a replay" : "a board");
        CRanking* screen = Open();
        s = plat::gfx::LookupSurface(M().mainSurface);
        if (replay) {
            ShowBoard(screen, 10, Records(3));
            Tap(plat::key::Down);
        }
        h.RunFrames(2);
        const int before = litPixels();
        LoopbackServer holding;  // holds its answer until it closes
        LoopbackServer::Answer held{replay ? Ok(AsText(ReplayImage({1}))) : Ok(Records(3))};
        held.delayMs = 60000;
        holding.Queue(held);
        screen->client.SetServer("127.0.0.1", holding.Port());
        const int titles = g_titles;
        if (replay) {
            Tap(plat::key::Z);
        } else {
            screen->board = 10;
        }
        h.RunFrames(30);
        EXPECT_TRUE(screen->client.Loading()) << "thirty frames ran while the answer was awaited";
        EXPECT_EQ(screen->rowCount, replay ? 3 : 0);
        EXPECT_EQ(First<CGraphicDialog>(), nullptr);
        // The mark blinks (ten frames of forty dimmed): of two frames twenty apart one shows it
        // whole.
        int mark = litPixels();
        h.RunFrames(20);
        mark = std::max(mark, litPixels());
        EXPECT_GT(mark, before + 20) << "the loading mark";
        // The server's thread records the request as it reads it, which on a loaded machine may
        // come after the frames above: wait for it (30 s at most: a hang guard).
        for (int i = 0; i < 3000 && holding.Requests().empty(); ++i) ::usleep(10000);
        EXPECT_EQ(holding.Requests().size(), 1u) << "the server holds the request";
        Tap(plat::key::X);
        int frames = 0;
        for (; frames < 120 && Screen(); ++frames) h.RunFrames(1);
        EXPECT_EQ(Screen(), nullptr);
        EXPECT_LE(frames, 60) << "within a second of frames";
        EXPECT_EQ(g_titles, titles + 1);
        // The closed screen's request is stopped: the server sees it leave before any answer.
        const auto exchanges = holding.Exchanges(1);
        ASSERT_EQ(exchanges.size(), 1u) << "the closed screen's request still waits";
        EXPECT_TRUE(exchanges[0].clientLeft);
    }

    // A refusal in place of the mark: a board from a server nothing listens to, a replay the
    // server does not have.
    for (const bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "a replay" : "a board");
        CRanking* again = Open();
        h.RunFrames(2);
        const int before = litPixels();
        if (replay) {
            ShowBoard(again, 10, Records(3));
            Tap(plat::key::Down);
            server.Queue({Status(404, "")});
            Tap(plat::key::Z);
            WaitForServer(again);
            EXPECT_EQ(again->replayRefused, 1);
        } else {
            again->client.SetServer("127.0.0.1", 1);  // nothing listens on port 1
            ShowBoard(again, 10, "");
            EXPECT_TRUE(again->client.Failed());
        }
        h.RunFrames(10);  // a late frame may go undrawn: several frames, the last ones drawn
        EXPECT_GT(litPixels(), before + 20) << "the refusal's line";
        delete again;
    }
}

// A full board (ten rows shown, the fifth over the line's place): the refused replay's line and
// the loading mark stand above the rows, none of which covers them (they were drawn under row 5).
TEST_F(RankingScreen, TheBoardsLineStandsOverAFullBoard) {
    CRanking* screen = Open();
    ShowBoard(screen, 10, Records(12));
    ASSERT_EQ(ShownRows(screen).size(), 10u);
    const CRankingSub* fifth = screen->Row(4);
    ASSERT_LE(fifth->y, CRanking::kNoticeY);
    ASSERT_GT(fifth->y + kBarHeight, CRanking::kNoticeY) << "the fifth row stands over the line's place";
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(M().mainSurface);
    // Pixels of the line's text (white, edged in black) in its place: the rows' bars are blue.
    auto lit = [s] {
        plat::FinishPresent();
        int n = 0;
        for (int y = int(CRanking::kNoticeY); y < int(CRanking::kNoticeY) + 24; ++y)
            for (int x = int(CRanking::kNoticeX); x < int(CRanking::kNoticeX) + 200; ++x)
                n += (s->pixels[y * s->stride + x] & 0xFFFFFFu) == 0xFFFFFFu;
        return n;
    };
    h.RunFrames(10);
    const int before = lit();

    LoopbackServer holding;  // holds the replay until it closes: the loading mark shows
    LoopbackServer::Answer held{Ok(AsText(ReplayImage({1})))};
    held.delayMs = 60000;
    holding.Queue(held);
    screen->client.SetServer("127.0.0.1", holding.Port());
    plat::test::SetMouse(200, 113 + 43 + 4 * 35 + 10, 0);  // inside the fifth shown row
    h.RunFrames(2);
    Tap(plat::key::Z);
    h.RunFrames(10);
    ASSERT_TRUE(screen->client.Loading());
    int mark = lit();
    h.RunFrames(20);
    mark = std::max(mark, lit());
    EXPECT_GT(mark, before + 40) << "the loading mark over the rows";
    Tap(plat::key::X);  // leaves at once, dropping the request
    for (int frames = 0; frames < 120 && Screen(); ++frames) h.RunFrames(1);
    ASSERT_EQ(Screen(), nullptr);

    screen = Open();
    ShowBoard(screen, 10, Records(12));
    plat::test::SetMouse(200, 113 + 43 + 4 * 35 + 10, 0);
    h.RunFrames(2);
    server.Queue({Status(404, "")});
    Tap(plat::key::Z);
    WaitForServer(screen);
    ASSERT_EQ(screen->replayRefused, 1);
    h.RunFrames(10);
    EXPECT_GT(lit(), before + 40) << "the refused replay's line over the rows";
}

// Board 1 with two local records: their bars, and nothing below them.
TEST_F(RankingScreen, FrameShowsTheLocalRecordsBars) {
    WriteLocalRecord(*g_GlobalFlag, 0, {5000, 1, "x", "HARD", "PELZORIN-MAN", "Taro", "NORMALMODE"});
    WriteLocalRecord(*g_GlobalFlag, 1, {400, 2, "x", "EASY", "QUESSRA-MAN", "Hana", "NORMALMODE"});
    CRanking* screen = Open();
    ShowBoard(screen, 1, "");
    ASSERT_EQ(screen->rowCount, 2);
    EXPECT_EQ(screen->Row(0)->scoreFigure.text, "5000");
    h.RunFrames(30);
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(M().mainSurface);
    auto pixel = [s](int x, int y) { return s->pixels[y * s->stride + x] & 0xFFFFFFu; };
    const int left = 23 + 55 + 5;
    EXPECT_EQ(pixel(left, 113 + 43 + 25), kBarColour & 0xFFFFFFu);
    EXPECT_EQ(pixel(left, 113 + 43 + 35 + 25), kBarColour & 0xFFFFFFu);
    EXPECT_NE(pixel(left, 113 + 43 + 70 + 25), kBarColour & 0xFFFFFFu);
}

// The widest score shrinks into its column, clear of the rank's; names and machine names are cut to
// their columns (whole double-byte characters, two dots for the rest); what fits stays as it is.
TEST_F(RankingScreen, RowFieldsStayInTheirColumns) {
    const struct {
        std::string text;
        int columns;
        std::string shown;
    } cuts[] = {
        {"Taro", 44, "Taro"},
        {std::string(44, 'a'), 44, std::string(44, 'a')},
        {std::string(45, 'a'), 44, std::string(42, 'a') + ".."},
        {"\x82\xA0\x82\xA2\x82\xA4", 5, "\x82\xA0.."},  // three double-byte characters in five columns
        {"a\x82\xA0\x82\xA2", 4, "a.."},                // never half a character
    };
    for (const auto& c : cuts) EXPECT_EQ(tolvimar::ClippedToColumns(c.text, c.columns), c.shown) << c.text;

    Open();
    const std::string longName(300, 'N');
    auto* row = new tolvimar::CRankingSub(0.0f, 0.0f, nullptr, nullptr, nullptr, 1, UINT64_MAX, nullptr,
                                          nullptr, longName, std::string(300, 'M'));
    EXPECT_EQ(row->scoreFigure.text, "18446744073709551615");
    EXPECT_LE(row->ScoreWidth(),
              tolvimar::CRankingSub::kScoreRight - tolvimar::CRankingSub::kScoreLeft + 0.01f);
    EXPECT_GT(row->ScoreWidth(),
              0.9f * (tolvimar::CRankingSub::kScoreRight - tolvimar::CRankingSub::kScoreLeft))
        << "shrunk no more than it must";
    EXPECT_EQ(tolvimar::ClippedToColumns(longName, tolvimar::CRankingSub::kNameColumns),
              std::string(42, 'N') + "..");
    auto* narrow = new tolvimar::CRankingSub(0.0f, 0.0f, nullptr, nullptr, nullptr, 2, 12345, nullptr,
                                             nullptr, "A", "B");
    EXPECT_FLOAT_EQ(narrow->scoreFigure.scale, 1.0f) << "a score that fits keeps its size";
    delete row;
    delete narrow;
}

}  // namespace
