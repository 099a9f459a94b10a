// The demo's ranking screen driven as a player does, against a loopback ranking server: the
// way from the notice to the screen, the frames it dumps and the presents it logs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/image.h"
#include "tests/e2e/game_run.h"
#include "tests/frontend_ranking/ranking_fixture.h"
#include "tests/support/test_support.h"

namespace rankingdemo {

namespace rfs = std::filesystem;

// The ranking screen's place in the demo's frames: the front-end's 1024 x 576 view stands at
// (128, 72) of the 1280 x 720 screen, and the loading mark (a text at (330, 300) of the view) in
// the band below.
constexpr int kViewX = 128, kViewY = 72;
constexpr int kMarkLeft = kViewX + 330, kMarkTop = kViewY + 300, kMarkWidth = 200, kMarkHeight = 24;
// The scripted keys count event pumps, the dumps and the present log presents, and some pumps
// (those of the loading screens) present no frame: up to the ranking screen, present n is the
// frame of pump n + 11.
constexpr int kPumpsBeforeFirstPresent = 11;
// The way from the notice to the ranking screen: the opening skipped, the title's prompt, "extra",
// then "ranking"; the ranking screen has faded in by this pump.
constexpr int kRankingReadyPump = 850;
// The server holds a slow answer until the game leaves (a minute at most: a hang guard), so that
// what the tests see does not depend on how fast the machine draws the frames in between.
constexpr int kHoldMs = LoopbackServer::kStallGuardMs;

struct RankingDemoFrame {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // Pixels of the loading mark's band well brighter than in `plain` (the mark is white text; it
    // blinks between full and 0.4 opacity).
    int MarkPixelsOver(const RankingDemoFrame& plain) const {
        auto sum = [](uint32_t p) { return int((p >> 16) & 255) + int((p >> 8) & 255) + int(p & 255); };
        int lit = 0;
        for (int y = kMarkTop; y < kMarkTop + kMarkHeight; ++y)
            for (int x = kMarkLeft; x < kMarkLeft + kMarkWidth; ++x)
                lit += sum(at(x, y)) > sum(plain.at(x, y)) + 150;
        return lit;
    }
    // Pixels of the top of the title's golden logo: red above green above blue, even when faded
    // in only a little. The ranking screen has hardly any there (its window is dark blue, its
    // rows stand lower) and the black of a fade none at all.
    int LogoPixels() const {
        int gold = 0;
        for (int y = 190; y < 220; ++y)
            for (int x = 390; x < 890; ++x) {
                const int r = int((at(x, y) >> 16) & 255), g = int((at(x, y) >> 8) & 255),
                          b = int(at(x, y) & 255);
                gold += r > g + 4 && g > b + 8;
            }
        return gold;
    }
};

class RankingDemo {
public:
    RankingDemo() {
        rfs::copy(rfs::path(VG_SOURCE_DIR) / "demo", root_ / "work", rfs::copy_options::recursive);
        rfs::create_directories(root_ / "xdg");
        rfs::create_directories(root_ / "home");
        // The game definition names the loopback server.
        const std::string definition = (root_ / "work/vestrigal.xml").string();
        std::string text = vgtest::ReadBytes(definition);
        const size_t at = text.find("<version>");
        EXPECT_NE(at, std::string::npos);
        text.insert(at, "<ranking host=\"127.0.0.1\" port=\"" + std::to_string(server.Port()) + "\"/>\n");
        vgtest::WriteBytes(definition, text);
    }
    static int Present(int pump) { return pump - kPumpsBeforeFirstPresent; }

    // Taps the keys (name, pump) after the way to the ranking screen; dumps the presents asked for.
    // timeoutSeconds: the game is killed when it runs longer (0: never).
    e2e::RunResult Run(const std::vector<std::pair<const char*, int>>& keys, int frames,
                       const std::vector<int>& dumps, int timeoutSeconds = 0) {
        std::string input;
        const std::pair<const char*, int> way[] = {{"Z", 400}, {"Z", 580},    {"DOWN", 620}, {"DOWN", 624},
                                                   {"Z", 630}, {"DOWN", 670}, {"Z", 680}};
        auto tap = [&input](const char* key, int pump) {
            input += "@pump " + std::to_string(pump) + " key " + key + " down\n@pump " +
                     std::to_string(pump + 2) + " key " + key + " up\n";
        };
        for (const auto& [key, pump] : way) tap(key, pump);
        for (const auto& [key, pump] : keys) tap(key, pump);
        vgtest::WriteBytes((root_ / "input.txt").string(), input);
        std::string list;
        for (int n : dumps) list += (list.empty() ? "" : ",") + std::to_string(n);
        return e2e::RunGame(
            (root_ / "work").string(),
            {"VG_MAX_FRAMES=" + std::to_string(frames), "VG_DUMP_FRAMES=" + list,
             "VG_DUMP_DIR=" + (root_ / "dumps").string(), "VG_INPUT=" + (root_ / "input.txt").string(),
             "VG_PRESENT_LOG=" + (root_ / "presents.txt").string()},
            (root_ / "xdg").string(), (root_ / "home").string(), (root_ / "stderr.txt").string(), -1,
            {"--shooting"}, timeoutSeconds);
    }

    RankingDemoFrame Dump(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", n);
        const std::string png = vgtest::ReadBytes((root_ / "dumps" / name).string());
        auto image = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        RankingDemoFrame f;
        EXPECT_TRUE(image.ok()) << name;
        if (!image.ok()) return f;
        f.pixels.assign(image.value.pixels.begin(), image.value.pixels.end());
        f.width = image.value.width;
        f.height = image.value.height;
        return f;
    }

    // Present number -> the monotonic clock of its present in microseconds.
    std::map<int, long long> Presents() const {
        std::map<int, long long> log;
        std::FILE* f = std::fopen((root_ / "presents.txt").c_str(), "r");
        if (!f) return log;
        int n = 0;
        long long us = 0;
        while (std::fscanf(f, "%d %lld", &n, &us) == 2) log[n] = us;
        std::fclose(f);
        return log;
    }

    // The held request's exchange: every frame from the press to the cancel was presented while
    // the server still held the answer (before it was done with the connection, which it holds
    // until the game leaves), the title's frame came after, and the game left (the cancel stops the
    // request) before the server answered. A game that waited for the answer would present those
    // frames only after it gave up on the server. Whether the server had read the request by a
    // frame is left out: on a busy machine its thread may read it several frames late. The frame
    // just before the cancel is left out too: the drawing threads finish a frame while the game
    // runs the next, so its present may be stamped after the cancel's update let the server go.
    void ExpectFramesPresentedWhileHeld(const LoopbackServer::Times& held, int press, int cancel,
                                        int title) const {
        const std::map<int, long long> log = Presents();
        int whileHeld = 0, late = 0, firstLate = 0;
        for (auto it = log.lower_bound(press); it != log.end() && it->first < cancel - 1; ++it) {
            whileHeld += it->second < held.closed;
            if (it->second >= held.closed && late++ == 0) firstLate = it->first;
        }
        EXPECT_EQ(late, 0) << "presents after the server was done, from present " << firstLate;
        EXPECT_GE(whileHeld, (cancel - press) * 3 / 4) << "presents while the server held the answer";
        EXPECT_TRUE(log.count(title)) << "the title's frame was presented";
        EXPECT_TRUE(held.clientLeft) << "the game was gone before the server answered";
    }

    LoopbackServer server;

private:
    vgtest::TempDir dir_;
    rfs::path root_ = dir_.path();
};

// Records for a board: rank i named "P<i>", its replay "r<i>.rep".
inline std::string DemoBoard() {
    std::string body;
    for (int i = 1; i <= 3; ++i)
        body += rankingtest::Record(std::to_string(i), "NORMAL", "TOLVIMAR-MAN", std::to_string(10000 - i),
                                    "P" + std::to_string(i), "", "r" + std::to_string(i) + ".rep") +
                "\n";
    return body;
}

}  // namespace rankingdemo
