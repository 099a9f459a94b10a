// The headless switches: frame limit, frame dumps, scripted input, monitors, cursor, mouse
// mapping through a scaled and letterboxed present.
#include <gtest/gtest.h>
#include <png.h>

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/display/letterbox.h"
#include "platform/gfx/draw_queue.h"
#include "platform/input/input_script.h"
#include "platform/input/input_state.h"
#include "platform/plat_test.h"
#include "platform/text/font.h"
#include "platform/text/text_input.h"
#include "tests/support/test_support.h"

namespace {

// Every headless test starts from these options: no window, and one 1920x1080 monitor at the
// origin, so window placement and full screen work against a known screen.
plat::PlatformOptions HeadlessOptions() {
    plat::PlatformOptions o;
    o.headless = true;
    o.monitors = {plat::Rect{0, 0, 1920, 1080}};
    return o;
}

// Starts the platform headless with the given options and stops it at the end of the test.
class HeadlessRun : public ::testing::Test {
protected:
    void Start(const plat::PlatformOptions& o, int backW = 800, int backH = 600) {
        // SetGraphMode fixes the back-buffer size before Init. The screen target created next has
        // that same size, so presenting it whole fills the back buffer.
        plat::test::SetOptions(o);
        ASSERT_TRUE(plat::SetGraphMode(backW, backH, 32, 60));
        ASSERT_EQ(plat::Init(), 0);
        screen_ = plat::CreateTarget(backW, backH, false);
        // A handle of 0 or less means the target could not be created.
        ASSERT_GT(screen_, 0);
        w_ = backW;
        h_ = backH;
    }
    // gtest runs TearDown even after a failed ASSERT, so the platform is always stopped before the
    // next test's Start.
    void TearDown() override { plat::Shutdown(); }
    // Presents the whole screen target onto the whole back buffer and flips. These are the
    // presents that PresentCount and the frame dumps count.
    void PresentFrame() {
        ASSERT_TRUE(plat::PresentSurface(screen_, plat::Rect{0, 0, w_, h_}, plat::Rect{0, 0, w_, h_}));
        plat::Flip();
    }
    // Stays -1 until Start succeeds. A test that deletes the screen target puts it back to -1
    // itself.
    int screen_ = -1;
    int w_ = 0, h_ = 0;
};

// With maxFrames 3, PumpEvents returns true three times and false from then on. The cap of 100
// only stops the loop from running forever if the limit is not kept.
TEST_F(HeadlessRun, MaxFramesClosesThePumpForGood) {
    plat::PlatformOptions o = HeadlessOptions();
    o.maxFrames = 3;
    Start(o);
    int frames = 0;
    while (plat::PumpEvents()) {
        PresentFrame();
        ++frames;
        ASSERT_LT(frames, 100);
    }
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(plat::PresentCount(), 3);
    // Pumping again after the limit stays closed: the limit ends the run rather than pausing it.
    EXPECT_FALSE(plat::PumpEvents());
    EXPECT_FALSE(plat::PumpEvents());
}

TEST_F(HeadlessRun, QuitRequestClosesThePumpWithoutFrameLimit) {
    Start(HeadlessOptions());
    // With no maxFrames set, fifty pumps in a row all return true.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(plat::PumpEvents());
    // A quit request closes the pump at the next call, and for good.
    plat::test::RequestQuit();
    EXPECT_FALSE(plat::PumpEvents());
    EXPECT_FALSE(plat::PumpEvents());
    // Headless, the window still reports itself active and hardware acceleration as present.
    EXPECT_TRUE(plat::IsWindowActive());
    EXPECT_TRUE(plat::HasHardwareAcceleration());
}

// Reads a PNG back as RGB rows; empty on failure.
std::vector<uint8_t> ReadPngRgb(const std::string& path, int* w, int* h) {
    // Reading the whole file into memory first lets a missing file show up as empty bytes, so the
    // result is empty.
    std::string bytes = vgtest::ReadBytes(path);
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return {};
    // Asking for PNG_FORMAT_RGB makes libpng convert whatever the file holds to three bytes per
    // pixel. The buffer sized by PNG_IMAGE_SIZE is then width*height*3, and a row stride of 0
    // means tightly packed rows.
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    // On failure w and h are left as the caller set them, and an empty vector comes back.
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return {};
    *w = static_cast<int>(img.width);
    *h = static_cast<int>(img.height);
    return rgb;
}

// Of five presents only 2 and 4 are dumped, each as frame- plus a six-digit zero-padded number,
// next to a frames.txt that lists each dumped present.
TEST_F(HeadlessRun, FramesAreDumpedAsPngAtTheListedPresentCounts) {
    vgtest::TempDir dir;
    plat::PlatformOptions o = HeadlessOptions();
    o.dumpFrames = {2, 4};
    o.dumpDir = dir / "dumps";
    o.maxFrames = 5;
    Start(o, 64, 36);
    int frame = 0;
    while (plat::PumpEvents()) {
        ++frame;
        ASSERT_EQ(plat::SetRenderTarget(screen_), 0);
        // The red channel carries the frame number: frame 2 clears to red 20 and frame 4 to red
        // 40, so a dump of the wrong present shows the wrong red.
        plat::SetClearColor(frame * 10, 0x20, 0xF0);
        plat::ClearTarget();
        PresentFrame();
    }
    std::vector<std::string> names;
    // Sorting the names makes the check independent of the order the directory is listed in.
    for (const auto& e : std::filesystem::directory_iterator(o.dumpDir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // Exactly the two listed frames plus the index; nothing is written for presents 1, 3 or 5.
    ASSERT_EQ(names, (std::vector<std::string>{"frame-000002.png", "frame-000004.png", "frames.txt"}));
    EXPECT_EQ(vgtest::ReadBytes(o.dumpDir + "/frames.txt"), "2 presented\n4 presented\n");
    for (int n : {2, 4}) {
        int w = 0, h = 0;
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", n);
        std::vector<uint8_t> rgb = ReadPngRgb(o.dumpDir + name, &w, &h);
        ASSERT_EQ(w, 64);
        ASSERT_EQ(h, 36);
        ASSERT_EQ(rgb.size(), 64u * 36u * 3u);
        // The first byte is the top-left pixel's red and the last byte is the bottom-right pixel's
        // blue. The whole target was cleared, so both corners hold the clear colour.
        EXPECT_EQ(rgb[0], n * 10);
        EXPECT_EQ(rgb[1], 0x20);
        EXPECT_EQ(rgb[rgb.size() - 1], 0xF0);
    }
}

// A present left pending while the drawing threads finish the frame shows the frame as drawn when
// it was asked for: finished on request, or before whatever comes next changes the picture's pixels
// or presents another picture; dropped when the picture is deleted. A draw onto another picture
// leaves it pending.
TEST_F(HeadlessRun, FramesAreDumpedAsDrawnWhenTheirPresentIsLeftPending) {
    enum class Next { Nothing, DrawOntoIt, FilterIntoIt, DrawElsewhere, PresentAnother, DeleteIt };
    // presentsAfterNext is read right after the case's next step and presents after FinishPresent.
    // For example, a draw onto the picture finishes the pending present first (1, then 1). Another
    // present finishes it and adds its own (2, then 2). Deleting the picture drops it (0, then 0).
    struct Case {
        const char* name;
        Next next;
        int presentsAfterNext;  // before FinishPresent
        int presents;           // after it
    } cases[] = {
        {"nothing", Next::Nothing, 0, 1},
        {"a draw onto it", Next::DrawOntoIt, 1, 1},
        {"a filter writing it", Next::FilterIntoIt, 1, 1},
        {"a draw onto another picture", Next::DrawElsewhere, 0, 1},
        {"another present", Next::PresentAnother, 2, 2},
        {"its deletion", Next::DeleteIt, 0, 0},
    };
    constexpr int kW = 64, kH = 36;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh dump directory and a fresh Start, ended by the Shutdown at the
        // bottom of the loop.
        vgtest::TempDir dir;
        plat::PlatformOptions o = HeadlessOptions();
        o.dumpFrames = {1, 2};
        o.dumpDir = dir / "dumps";
        Start(o, kW, kH);
        // The other picture is cleared to its own colour, so a present of it can be told apart in
        // the dumps from the screen's frame.
        const int other = plat::CreateTarget(kW, kH, false);
        ASSERT_EQ(plat::SetRenderTarget(other), 0);
        plat::SetClearColor(0x40, 0x50, 0x60);
        plat::ClearTarget();
        ASSERT_EQ(plat::SetRenderTarget(screen_), 0);
        plat::SetClearColor(0x10, 0x20, 0x30);
        plat::ClearTarget();
        // The top half is filled orange, so the dump's first pixel is orange and its last pixel
        // keeps the clear colour. A dump taken after a later grey draw or a filter would differ.
        plat::FillRect(0, 0, kW, kH / 2, plat::MakeColor(0xFF, 0x80, 0x00));
        const plat::Rect all{0, 0, kW, kH};
        // PresentWhenDrawn leaves the present pending, so nothing has been counted yet.
        ASSERT_TRUE(plat::PresentWhenDrawn(screen_, all, all));
        EXPECT_EQ(plat::PresentCount(), 0);
        switch (c.next) {
            case Next::Nothing:
                break;
            case Next::DrawOntoIt:
                plat::SetClearColor(0x99, 0x99, 0x99);
                plat::ClearTarget();
                break;
            case Next::FilterIntoIt:
                // The screen is both source and destination here, so the filter rewrites the
                // presented picture's own pixels.
                EXPECT_EQ(plat::FilterMono(screen_, screen_, 100, -100), 0);
                break;
            case Next::DrawElsewhere:
                ASSERT_EQ(plat::SetRenderTarget(other), 0);
                plat::FillRect(0, 0, kW, kH, plat::MakeColor(0x99, 0x99, 0x99));
                break;
            case Next::PresentAnother:
                EXPECT_TRUE(plat::PresentSurface(other, all, all));
                plat::Flip();
                break;
            case Next::DeleteIt:
                plat::DeleteImage(screen_);
                break;
        }
        EXPECT_EQ(plat::PresentCount(), c.presentsAfterNext);
        // FinishPresent completes whatever is still pending. In the nothing and draw-elsewhere
        // cases, this is where the single present gets counted.
        plat::FinishPresent();
        EXPECT_EQ(plat::PresentCount(), c.presents);
        // The first present shows the frame as drawn: orange above, the clear colour below; the
        // second, the other picture.
        const uint8_t shown[2][2][3] = {{{0xFF, 0x80, 0x00}, {0x10, 0x20, 0x30}},
                                        {{0x40, 0x50, 0x60}, {0x40, 0x50, 0x60}}};
        // Dumps 1 and 2 are both asked for. A dump whose number is past c.presents must not exist,
        // so ReadPngRgb returns empty for it.
        for (int n = 1; n <= 2; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%06d.png", n);
            int w = 0, h = 0;
            const std::vector<uint8_t> rgb = ReadPngRgb(o.dumpDir + name, &w, &h);
            if (n > c.presents) {
                EXPECT_TRUE(rgb.empty()) << n;
                continue;
            }
            ASSERT_EQ(rgb.size(), size_t(kW) * kH * 3) << n;
            // half 0 reads the first pixel's three bytes at offset 0, and half 1 reads the last
            // pixel's at offset size-3. Both are compared with shown[n-1][half].
            for (int half = 0; half < 2; ++half)
                EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + half * (rgb.size() - 3),
                                               rgb.begin() + half * (rgb.size() - 3) + 3),
                          std::vector<uint8_t>(shown[n - 1][half], shown[n - 1][half] + 3))
                    << "present " << n << (half ? ", last pixel" : ", first pixel");
        }
        // Shutting down inside the loop lets the next case Start afresh with its own options.
        plat::Shutdown();
    }
}

TEST_F(HeadlessRun, PresentLogNotesEveryPresentOnTheMonotonicClock) {
    vgtest::TempDir dir;
    plat::PlatformOptions o = HeadlessOptions();
    // The log is a text file of "number time" pairs, one line per present.
    o.presentLog = dir / "presents.log";
    o.maxFrames = 3;
    vgtest::WriteBytes(o.presentLog, "0 0\n");  // a line already there stays: the log is appended to
    // Microseconds on CLOCK_MONOTONIC, the clock the logged times are compared with; for example,
    // 2 s and 500000 ns give 2000500.
    auto micros = [] {
        struct timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
    };
    Start(o, 16, 16);
    // before and after bracket all three presents, so every time logged in this run must fall
    // between them.
    const int64_t before = micros();
    while (plat::PumpEvents()) PresentFrame();
    const int64_t after = micros();
    std::istringstream lines(vgtest::ReadBytes(o.presentLog));
    std::vector<std::pair<int, int64_t>> seen;
    int number = 0;
    int64_t when = 0;
    while (lines >> number >> when) seen.emplace_back(number, when);
    // Four entries: the "0 0" written beforehand plus one for each of the three presents.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(0, int64_t(0)));
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(seen[size_t(n)].first, n);
        // Times never go backwards: the first is no earlier than before, and each later one is no
        // earlier than the one before it.
        EXPECT_GE(seen[size_t(n)].second, n == 1 ? before : seen[size_t(n - 1)].second);
        EXPECT_LE(seen[size_t(n)].second, after);
    }
}

// Runs a small scene steered by scripted input and returns the bytes of its frame dumps.
std::vector<std::string> RunScriptedScene(const std::string& dir) {
    // The scripted mouse moves and the key press change the picture at pumps 2, 3 and 4, which are
    // exactly the frames dumped.
    vgtest::WriteBytes(dir + "/input.txt",
                       "@pump 2 mouse 10 5 left\n@pump 3 key Z down\n@pump 4 mouse 30 20\n");
    plat::PlatformOptions o = HeadlessOptions();
    o.inputScript = dir + "/input.txt";
    o.dumpFrames = {2, 3, 4};
    o.dumpDir = dir + "/dumps";
    o.maxFrames = 4;
    plat::test::SetOptions(o);
    // The result is not checked here; a failed Init is caught below by returning no frames at all.
    plat::SetGraphMode(48, 32, 32, 60);
    if (plat::Init() != 0) return {};
    int screen = plat::CreateTarget(48, 32, false);
    // Z is bound to pad bit 16, so after the scripted Z press GetPadState is nonzero.
    plat::BindKeysToPadBit(16, {plat::key::Z});
    while (plat::PumpEvents()) {
        int x = 0, y = 0;
        plat::GetMousePosition(&x, &y);
        plat::SetRenderTarget(screen);
        // The clear colour comes from the input. At 10,5 it is red 80 and green 40. Once Z is
        // down, blue becomes 255. At 30,20 it is red 240 and green 160. So each dumped frame
        // differs from the one before.
        plat::SetClearColor(x * 8, y * 8, plat::GetPadState(false) ? 255 : 0);
        plat::ClearTarget();
        plat::PresentSurface(screen, plat::Rect{0, 0, 48, 32}, plat::Rect{0, 0, 48, 32});
        plat::Flip();
    }
    // The dumps are read back from disk after shutdown, not from the platform.
    plat::Shutdown();
    std::vector<std::string> frames;
    for (const char* name : {"/frame-000002.png", "/frame-000003.png", "/frame-000004.png"})
        frames.push_back(vgtest::ReadBytes(o.dumpDir + name));
    return frames;
}

// Two runs in separate directories are expected to give byte-identical PNG files for every dumped
// frame. The inequalities then show that the script really changed the picture.
TEST(HeadlessDeterminism, TwoRunsOfOneScriptedSceneDumpIdenticalFrames) {
    vgtest::TempDir a, b;
    std::vector<std::string> first = RunScriptedScene(a.path());
    std::vector<std::string> second = RunScriptedScene(b.path());
    // An empty result here means Init failed in the first run.
    ASSERT_EQ(first.size(), 3u);
    for (const std::string& f : first) ASSERT_FALSE(f.empty());
    EXPECT_EQ(first, second);
    EXPECT_NE(first[0], first[1]) << "the scripted input changes the picture";
    EXPECT_NE(first[1], first[2]);
}

TEST_F(HeadlessRun, ScriptedInputFollowsThePumpCount) {
    vgtest::TempDir dir;
    // Events take effect at the pump they name, counting from 1. A line starting with # is a
    // comment, and a CRLF line ending is accepted.
    vgtest::WriteBytes(dir / "input.txt",
                       "# timeline\n"
                       "@pump 2 key Z down\n"
                       "@pump 3 mouse 400 300 left\r\n"
                       "@pump 3 wheel -1.5\n"
                       "@pump 4 key Z up\n"
                       "@pump 4 pad button 3 down\n"
                       "@pump 4 text \"a\\\"b\"\n"
                       "@pump 5 mouse 10 20\n"
                       "@pump 5 pad axis x -32768\n"
                       "@pump 6 quit\n");
    plat::PlatformOptions o = HeadlessOptions();
    o.inputScript = dir / "input.txt";
    Start(o);
    EXPECT_EQ(plat::test::InputScriptError(), "");
    plat::BindKeysToPadBit(16, {plat::key::Z});
    // Text input must be on for scripted text to be kept for TakeTextInput.
    plat::detail::SetTextInputActive(true);
    struct Expect {
        uint32_t pad;
        int mx, my, buttons;
        float wheel;
        const char* text;
    };
    // One row per pump 1 to 5. Pump 2 presses Z (bit 16). Pump 3 clicks at 400,300 and turns the
    // wheel by -1.5. Pump 4 releases Z, presses pad button 3 (0x40) and types a"b with an escaped
    // quote, while the mouse button stays held. Pump 5 moves with no button and pushes the stick
    // fully left. The pump 6 quit then closes the pump.
    const Expect timeline[] = {
        {0, 0, 0, 0, 0.0f, ""},
        {16, 0, 0, 0, 0.0f, ""},
        {16, 400, 300, plat::MouseLeft, -1.5f, ""},
        {0x40, 400, 300, plat::MouseLeft, 0.0f, "a\"b"},
        {0x40 | plat::pad::Left, 10, 20, 0, 0.0f, ""},
    };
    for (const Expect& e : timeline) {
        ASSERT_TRUE(plat::PumpEvents());
        SCOPED_TRACE(plat::test::PumpCount());
        // GetPadState(true) combines pad input with the keys bound to pad bits.
        EXPECT_EQ(plat::GetPadState(true), e.pad);
        int x = -1, y = -1;
        plat::GetMousePosition(&x, &y);
        EXPECT_EQ(x, e.mx);
        EXPECT_EQ(y, e.my);
        EXPECT_EQ(plat::GetMouseButtons(), e.buttons);
        // TakeWheel empties the accumulated wheel, so -1.5 is seen only at pump 3.
        EXPECT_FLOAT_EQ(plat::TakeWheel(), e.wheel);
        EXPECT_EQ(plat::detail::TakeTextInput(), e.text);
    }
    // The scripted quit at pump 6 ends the run.
    EXPECT_FALSE(plat::PumpEvents());
}

// A scripted press released at the same pump is a press there and a release at the next, as a
// window's quick taps and clicks are.
TEST_F(HeadlessRun, ScriptedPressReleasedAtTheSamePumpIsSeenOnce) {
    vgtest::TempDir dir;
    vgtest::WriteBytes(dir / "input.txt",
                       "@pump 2 key Z down\n@pump 2 key Z up\n"
                       "@pump 2 mouse 40 30 left\n@pump 2 mouse 40 30\n"
                       "@pump 2 pad button 2 down\n@pump 2 pad button 2 up\n");
    plat::PlatformOptions o = HeadlessOptions();
    o.inputScript = dir / "input.txt";
    Start(o);
    plat::BindKeysToPadBit(16, {plat::key::Z});
    const struct {
        uint32_t pad;
        int buttons;
    } timeline[] = {{0, 0}, {16 | 0x20, plat::MouseLeft}, {0, 0}, {0, 0}};
    for (const auto& e : timeline) {
        ASSERT_TRUE(plat::PumpEvents());
        SCOPED_TRACE(plat::test::PumpCount());
        EXPECT_EQ(plat::GetPadState(true), e.pad);
        EXPECT_EQ(plat::GetMouseButtons(), e.buttons);
    }
}

TEST_F(HeadlessRun, BadScriptIsReportedAndIgnoredWhileInitStillSucceeds) {
    vgtest::TempDir dir;
    // The first line is valid; the second names a key that does not exist.
    vgtest::WriteBytes(dir / "input.txt", "@pump 1 key Z down\n@pump 2 key ZZ down\n");
    plat::PlatformOptions o = HeadlessOptions();
    o.inputScript = dir / "input.txt";
    Start(o);
    // The error names the line number and the bad token.
    EXPECT_NE(plat::test::InputScriptError().find("line 2: unknown key 'ZZ'"), std::string::npos)
        << plat::test::InputScriptError();
    plat::BindKeysToPadBit(16, {plat::key::Z});
    ASSERT_TRUE(plat::PumpEvents());
    // The valid pump-1 press is not applied either: a script with a bad line is dropped whole,
    // while Init still succeeds.
    EXPECT_EQ(plat::GetPadState(false), 0u);
}

TEST_F(HeadlessRun, ScriptedTypingReachesTheActiveTextInput) {
    vgtest::TempDir dir;
    // Pump 3 types a string holding a multi-byte character, then BACKSPACE erases the trailing c.
    // Pump 4 moves the caret left and inserts X before that character. Pump 5 presses RETURN.
    vgtest::WriteBytes(dir / "input.txt",
                       "@pump 1 text \"early\"\n"  // before the input exists: dropped
                       "@pump 3 text \"ab\xe6\x97\xa5"
                       "c\"\n"
                       "@pump 3 key BACKSPACE down\n"
                       "@pump 4 key LEFT down\n"
                       "@pump 4 text \"X\"\n"
                       "@pump 5 key RETURN down\n");
    plat::PlatformOptions o = HeadlessOptions();
    o.inputScript = dir / "input.txt";
    Start(o);
    // One pump runs before the text input exists, so the pump-1 text has nowhere to go.
    ASSERT_TRUE(plat::PumpEvents());
    int h = plat::TextInputCreate(16, true);
    ASSERT_GT(h, 0);
    ASSERT_EQ(plat::TextInputActivate(h), 0);
    // Pumps 2 to 5 carry out the rest of the script.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(plat::PumpEvents());
    // RETURN at pump 5 leaves the input in state 1.
    EXPECT_EQ(plat::TextInputState(h), 1);
    // The result is "abX" followed by the two bytes the multi-byte character is kept as: c was
    // erased, and X went in ahead of that character.
    EXPECT_EQ(plat::TextInputGetText(h), "abX\x93\xfa");
    plat::TextInputDelete(h);
}

// Each case is a whole script. An expected error is matched as a substring, so a message may carry
// more than the part listed.
TEST(InputScriptParser, RejectsBadLinesWithTheLineNumber) {
    struct Case {
        const char* text;
        const char* error;  // substring; "" = accepted
    };
    const Case cases[] = {
        {"", ""},
        {"\n# only a comment\n   \n", ""},
        {"@pump 1 key 0x2C up\n@pump 1 mouse -5 7 right middle\n@pump 9 pad dpad up left\n", ""},
        {"@pump 1 pad disconnect\n@pump 1000000000 quit", ""},
        {"@pump 0 quit", "line 1: the pump count"},
        {"@pump 1000000001 quit", "the pump count"},
        {"@pump -1 quit", "the pump count"},
        {"@pump x quit", "the pump count"},
        {"pump 1 quit", "line 1: expected '@pump N <event>'"},
        {"\n\n@pump 1", "line 3: missing event"},
        {"@pump 1 jump", "unknown event 'jump'"},
        {"@pump 1 key Z", "'down' or 'up'"},
        {"@pump 1 key Z down now", "unexpected text"},
        {"@pump 1 mouse 5", "mouse needs x and y"},
        {"@pump 1 mouse 5 6 thumb", "unknown mouse button"},
        {"@pump 1 mouse 200000 6", "mouse needs x and y"},
        {"@pump 1 wheel nan", "wheel needs"},
        {"@pump 1 wheel 1e9", "wheel needs"},
        {"@pump 1 text abc", "quoted string"},
        {"@pump 1 text \"abc", "missing closing quote"},
        {"@pump 1 text \"a\\nb\"", "bad escape"},
        {"@pump 1 text \"a\" b", "unexpected text"},
        {"@pump 1 pad button 29 down", "1..28"},
        {"@pump 1 pad button 0 down", "1..28"},
        {"@pump 1 pad axis z 5", "'x' or 'y'"},
        {"@pump 1 pad axis x 40000", "-32768..32767"},
        {"@pump 1 pad dpad north", "unknown d-pad direction"},
        {"@pump 1 pad rumble", "unknown pad event"},
    };
    for (const Case& c : cases) {
        auto r = plat::detail::ParseInputScript(c.text);
        if (c.error[0] == 0) {
            EXPECT_TRUE(r.ok()) << c.text << " -> " << r.error;
        } else {
            EXPECT_FALSE(r.ok()) << c.text;
            EXPECT_NE(r.error.find(c.error), std::string::npos) << c.text << " -> " << r.error;
        }
    }
}

// A line over 4096 characters, a text over 1024 characters, a file over kMaxInputScriptBytes and
// any NUL byte are each refused.
TEST(InputScriptParser, BoundsLongLinesLongTextAndHugeFiles) {
    std::string longLine = "@pump 1 text \"" + std::string(5000, 'a') + "\"";
    EXPECT_NE(plat::detail::ParseInputScript(longLine).error.find("longer than 4096"), std::string::npos);
    std::string longText = "@pump 1 text \"" + std::string(1025, 'a') + "\"";
    EXPECT_NE(plat::detail::ParseInputScript(longText).error.find("longer than 1024"), std::string::npos);
    std::string huge(plat::detail::kMaxInputScriptBytes + 1, '\n');
    EXPECT_FALSE(plat::detail::ParseInputScript(huge).ok());
    // The explicit length 13 keeps the trailing NUL in the string; constructing from the literal
    // alone would stop at it.
    std::string nul("@pump 1 quit\0", 13);
    EXPECT_NE(plat::detail::ParseInputScript(nul).error.find("NUL"), std::string::npos);
    // Events come out ordered by pump, file order kept within one pump.
    auto r = plat::detail::ParseInputScript("@pump 5 key A down\n@pump 2 key B down\n@pump 5 key C down\n");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value.size(), 3u);
    EXPECT_EQ(r.value[0].a, 0x30);
    EXPECT_EQ(r.value[1].a, 0x1E);
    EXPECT_EQ(r.value[2].a, 0x2E);
}

// Start is not used here. The monitors come from VG_MONITORS, each written WxH+X+Y with a signed
// offset, and the variable is unset once Init is done.
TEST_F(HeadlessRun, MonitorsComeFromTheEnvironmentAndPlaceFullScreen) {
    ::setenv("VG_HEADLESS", "1", 1);
    ::setenv("VG_MONITORS", "1024x768+0+0,640x480+1024+0,1920x1080-1920+0", 1);
    ASSERT_TRUE(plat::SetGraphMode(800, 600, 32, 60));
    ASSERT_EQ(plat::Init(), 0);
    ::unsetenv("VG_MONITORS");
    plat::Rect mons[plat::kMaxMonitors];
    ASSERT_EQ(plat::GetMonitors(mons, plat::kMaxMonitors), 3);
    EXPECT_EQ(mons[0].Width(), 1024);
    EXPECT_EQ(mons[1].left, 1024);
    EXPECT_EQ(mons[1].Height(), 480);
    EXPECT_EQ(mons[2].left, -1920);
    // With room for only 2, GetMonitors fills and returns 2 of the 3.
    EXPECT_EQ(plat::GetMonitors(mons, 2), 2);
    // The window starts centred on the primary monitor at the back-buffer size.
    plat::Rect r = plat::GetWindowRect();
    // Centred on the primary 1024x768 monitor: (1024-800)/2 = 112 and (768-600)/2 = 84.
    EXPECT_EQ(r.left, 112);
    EXPECT_EQ(r.top, 84);
    EXPECT_EQ(r.Width(), 800);
    // Full screen covers the monitor under the window's centre.
    ASSERT_TRUE(plat::PlaceWindow(1100, 10, 300, 200, true));
    ASSERT_TRUE(plat::SetWindowed(false));
    r = plat::GetWindowRect();
    EXPECT_EQ(r.left, 1024);
    EXPECT_EQ(r.Width(), 640);
    ASSERT_TRUE(plat::SetWindowed(true));
    // Back in a window, the size set by PlaceWindow returns.
    EXPECT_EQ(plat::GetWindowRect().Width(), 300);
    int w = 0, h = 0, bpp = 0;
    // GetScreenState reports the back buffer, which window and full-screen sizes leave unchanged.
    plat::GetScreenState(&w, &h, &bpp);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(bpp, 32);
}

// A shape set by SetCursorShape holds until the pointer moves; a button change at the same spot
// does not reset it.
TEST_F(HeadlessRun, CursorShapeRevertsToArrowOnceTheMouseMoves) {
    Start(HeadlessOptions());
    plat::test::SetMouse(100, 100, 0);
    ASSERT_TRUE(plat::PumpEvents());
    plat::SetCursorShape(plat::CursorShape::Hand);
    ASSERT_TRUE(plat::PumpEvents());
    EXPECT_EQ(plat::GetCursorShape(), plat::CursorShape::Hand) << "no move: the shape stays";
    plat::test::SetMouse(100, 100, plat::MouseLeft);
    ASSERT_TRUE(plat::PumpEvents());
    EXPECT_EQ(plat::GetCursorShape(), plat::CursorShape::Hand) << "a click is no move";
    plat::test::SetMouse(101, 100, 0);
    ASSERT_TRUE(plat::PumpEvents());
    EXPECT_EQ(plat::GetCursorShape(), plat::CursorShape::Arrow);
    // A widget that asks again every frame keeps its shape while hovered.
    plat::SetCursorShape(plat::CursorShape::Grab);
    ASSERT_TRUE(plat::PumpEvents());
    EXPECT_EQ(plat::GetCursorShape(), plat::CursorShape::Grab);
    plat::ShowCursor(false);
    EXPECT_FALSE(plat::IsCursorShown());
}

// With scaling on, the back buffer is fitted into the window keeping its aspect ratio, and
// centred; with scaling off it sits 1:1 at the origin.
TEST(Letterbox, FitsThePictureAndCentresIt) {
    struct Case {
        int winW, winH, backW, backH;
        bool scale;
        plat::detail::Letterbox want;
    };
    // Case 3: the scale is the smaller of 1920/1024 and 1080/768, that is 1.40625. The width is
    // 1024*1.40625 = 1440, so x = (1920-1440)/2 = 240. Case 4: the scale is 1024/1280 = 0.8, the
    // height is 576, and y = (768-576)/2 = 96.
    const Case cases[] = {
        {800, 600, 800, 600, true, {0, 0, 800, 600, 1.0}},
        {1600, 1200, 800, 600, true, {0, 0, 1600, 1200, 2.0}},
        {1920, 1080, 1024, 768, true, {240, 0, 1440, 1080, 1080.0 / 768}},  // bars left and right
        {1024, 768, 1280, 720, true, {0, 96, 1024, 576, 0.8}},              // bars above and below
        {1000, 1000, 800, 600, false, {0, 0, 800, 600, 1.0}},               // not scaled: 1:1
    };
    for (const Case& c : cases) {
        plat::detail::Letterbox lb =
            plat::detail::ComputeLetterbox(c.winW, c.winH, c.backW, c.backH, c.scale);
        EXPECT_EQ(lb.x, c.want.x);
        EXPECT_EQ(lb.y, c.want.y);
        EXPECT_EQ(lb.w, c.want.w);
        EXPECT_EQ(lb.h, c.want.h);
        EXPECT_DOUBLE_EQ(lb.scale, c.want.scale);
    }
}

// After a resize the pointer is reported in back-buffer pixels: the window point minus the
// picture's offset, divided by the scale, rounded down.
TEST_F(HeadlessRun, MousePositionIsInBackBufferPixelsAfterAResize) {
    Start(HeadlessOptions(), 1280, 720);
    plat::test::ResizeWindow(1024, 768);  // picture 1024x576 at y 96, scale 0.8
    struct Case {
        int wx, wy, bx, by;
    };
    // Traced: 1023,671 gives 1023/0.8 = 1278.75 and (671-96)/0.8 = 718.75, which round down to
    // 1278,718. The point 0,95 gives -1/0.8 = -1.25, which rounds down to -2. Points in the bars
    // or past the picture are not clamped to the back buffer.
    const Case cases[] = {
        {0, 96, 0, 0},  {1023, 671, 1278, 718}, {512, 384, 640, 360},
        {0, 95, 0, -2}, {400, 0, 500, -120},    {1023, 767, 1278, 838},
    };
    for (const Case& c : cases) {
        plat::test::SetMouseWindowPoint(c.wx, c.wy);
        int x = 0, y = 0;
        plat::GetMousePosition(&x, &y);
        EXPECT_EQ(x, c.bx) << c.wx << "," << c.wy;
        EXPECT_EQ(y, c.by) << c.wx << "," << c.wy;
    }
    // Full screen on a 1920x1080 monitor: same aspect, scale 1.5.
    ASSERT_TRUE(plat::SetWindowed(false));
    plat::test::SetMouseWindowPoint(1919, 1079);
    int x = 0, y = 0;
    plat::GetMousePosition(&x, &y);
    EXPECT_EQ(x, 1279);
    EXPECT_EQ(y, 719);
}

TEST_F(HeadlessRun, PresentRefusesBadHandlesAndEmptyRectangles) {
    Start(HeadlessOptions(), 320, 200);
    // Rect is left, top, right, bottom. A source of zero width and a destination {5,5,5,9}, whose
    // left equals its right, are both empty and refused.
    EXPECT_FALSE(plat::PresentSurface(-1, plat::Rect{0, 0, 320, 200}, plat::Rect{0, 0, 320, 200}));
    EXPECT_FALSE(plat::PresentSurface(screen_, plat::Rect{0, 0, 0, 200}, plat::Rect{0, 0, 320, 200}));
    EXPECT_FALSE(plat::PresentSurface(screen_, plat::Rect{0, 0, 320, 200}, plat::Rect{5, 5, 5, 9}));
    // A destination sticking out of the back buffer (negative letterbox offset) is fine.
    EXPECT_TRUE(plat::PresentSurface(screen_, plat::Rect{0, 0, 320, 200}, plat::Rect{-75, 0, 395, 200}));
    // After deletion the old handle is refused. screen_ is cleared so that nothing else presents
    // it.
    int stale = screen_;
    plat::DeleteImage(stale);
    screen_ = -1;
    EXPECT_FALSE(plat::PresentSurface(stale, plat::Rect{0, 0, 320, 200}, plat::Rect{0, 0, 320, 200}));
    // A zero width, a 24-bit depth and a window scale of 0 are each refused.
    EXPECT_FALSE(plat::SetGraphMode(0, 600, 32, 60));
    EXPECT_FALSE(plat::SetGraphMode(800, 600, 24, 60));
    EXPECT_FALSE(plat::SetWindowScale(0.0));
}

}  // namespace

namespace {

// A frame of a scene onto the current target: what each frame k draws.
using Scene = void (*)(int k, int picture);

// A page at rest: a background, a picture over it and a translucent box; the picture's pixels are
// rewritten before frame 6 and the box moves at frame 9.
void StillPage(int k, int picture) {
    // Blend mode None writes the fill as it is, so the background never depends on what the
    // previous frame left.
    plat::SetBlendMode(plat::BlendMode::None, 255);
    plat::FillRect(0, 0, 96, 64, plat::MakeColor(10, 20, 30));
    plat::SetBlendMode(plat::BlendMode::Alpha, 255);
    plat::DrawImage(8, 8, picture, true);
    // The half-transparent box is blended over what lies under it, so its pixels depend on the
    // background and the picture below.
    plat::SetBlendMode(plat::BlendMode::Alpha, 128);
    const int x = k >= 9 ? 40 : 30;  // moved at frame 9
    plat::FillRect(x, 20, x + 30, 50, plat::MakeColor(250, 250, 250));
    plat::SetBlendMode(plat::BlendMode::None, 255);
}

// A trail: each frame draws a translucent box over what the last one left, so the same draws
// change the pixels frame after frame until they stop changing.
void Trail(int, int) {
    // Alpha 96 over the previous frame moves every pixel part of the way toward the fill colour
    // each frame.
    plat::SetBlendMode(plat::BlendMode::Alpha, 96);
    plat::FillRect(0, 0, 96, 64, plat::MakeColor(255, 200, 100));
    plat::SetBlendMode(plat::BlendMode::None, 255);
}

// A line of text over a fill, its last character changed at frame 6: the glyphs are drawn from
// where the font's cache keeps them.
void TextPage(int k, int) {
    // The handle is static and outlives one platform run. FontSize below 0 shows it no longer
    // names a font, so the font is registered and created again for each run.
    static int font = -1;
    if (plat::FontSize(font) < 0) {  // (fonts go with the platform)
        plat::RegisterPrivateFont("\\usr\\share\\fonts\\opentype\\ipafont-gothic\\ipag.ttf");
        font = plat::CreateFont("IPAGothic", 14, 4, plat::kFontTypeAntialiasedEdge);
        ASSERT_GT(font, 0);
    }
    plat::SetBlendMode(plat::BlendMode::None, 255);
    plat::FillRect(0, 0, 96, 64, plat::MakeColor(30, 20, 10));
    plat::SetBlendMode(plat::BlendMode::Alpha, 255);
    // The two strings differ only in their last character, and the change happens from frame 6.
    EXPECT_EQ(plat::DrawText(4, 20, k >= 6 ? "あいうえか" : "あいうえお", 0xFFFFFF, font, 0x000000), 0);
    plat::SetBlendMode(plat::BlendMode::None, 255);
}

// A scene and the pattern its frames must follow, one character per frame.
struct FrameScene {
    const char* name;
    Scene draw;
    // Per frame: 'P' must be presented, 'K' must be counted but not presented, '.' either (a frame
    // may be presented while the renderer's caches of a changed picture settle).
    const char* expect;
};

// The parameter is the number of drawing threads.
class FramesKept : public HeadlessRun, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        HeadlessRun::TearDown();
        // The thread count is reset to 0 after shutdown, so later tests do not run with this
        // test's count.
        plat::gfx::SetDrawThreads(0);
    }
};

// A frame whose draws are those of the frame shown, over the same pictures, is counted but neither
// drawn nor presented; any change (a picture's pixels, a draw) presents again at once; a frame that
// draws over what it finds is presented until its pixels stop changing. After every frame the
// picture holds the very bytes that drawing every frame in full gives, with one or more drawing
// threads; the present log lists the frames presented and frames.txt tells the dumped ones apart.
TEST_P(FramesKept, OnlyFramesThatChangeThePictureArePresented) {
    const FrameScene scenes[] = {
        {"still page", &StillPage, "PP..KP..P...KK"},
        {"trail", &Trail, "PPPP..............................KK"},
        {"text", &TextPage, "PP..KP..KK"},
    };
    for (const FrameScene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        vgtest::TempDir dir;
        plat::PlatformOptions o = HeadlessOptions();
        o.presentLog = dir / "presents.txt";
        o.dumpDir = dir / "dumps";
        const int frames = int(std::strlen(scene.expect));
        // Every frame is dumped, so frames.txt ends up listing each one as presented or kept.
        for (int k = 1; k <= frames; ++k) o.dumpFrames.push_back(k);
        // Set before Start, for this parameter's count of drawing threads.
        plat::gfx::SetDrawThreads(GetParam());
        Start(o, 96, 64);
        const int reference = plat::CreateTarget(96, 64, false);
        // The picture the scenes draw is a 24x24 target. paint fills it with a colour and an inner
        // square in the inverted colour, so a repaint changes its pixels.
        const int picture = plat::CreateTarget(24, 24, true);
        auto paint = [picture](uint32_t color) {
            ASSERT_EQ(plat::SetRenderTarget(picture), 0);
            plat::SetBlendMode(plat::BlendMode::None, 255);
            plat::FillRect(0, 0, 24, 24, color);
            plat::FillRect(4, 4, 20, 20, color ^ 0xFFFFFF);
        };
        paint(0x336699);
        const plat::Rect whole{0, 0, 96, 64};
        std::string kept;
        int lastKept = 0;
        for (int k = 1; k <= frames; ++k) {
            ASSERT_TRUE(plat::PumpEvents());
            // Finishes any present still pending from the last frame before the picture may be
            // repainted.
            plat::FinishPresent();
            // Frame 6 of the still page rewrites the picture's pixels, so its draws are the same
            // calls but draw something different.
            if (k == 6 && scene.draw == &StillPage) paint(0x993366);
            // The same frame drawn in full onto a picture of its own, then onto the screen.
            std::vector<uint32_t> before;
            // A copy of the reference taken before this frame's draws, used to check afterwards
            // that a kept frame left it unchanged.
            if (const plat::gfx::Surface* r = plat::gfx::LookupSurface(reference))
                before.assign(r->pixels, r->pixels + 96 * 64);
            // The reference is always drawn in full and never presented, so it holds what the
            // screen must show with nothing skipped.
            ASSERT_EQ(plat::SetRenderTarget(reference), 0);
            scene.draw(k, picture);
            ASSERT_EQ(plat::SetRenderTarget(screen_), 0);
            scene.draw(k, picture);
            ASSERT_TRUE(plat::PresentWhenDrawn(screen_, whole, whole));
            // Finishing here makes the screen's pixels final before they are compared with the
            // reference.
            plat::FinishPresent();
            const plat::gfx::Surface* r = plat::gfx::LookupSurface(reference);
            const plat::gfx::Surface* s = plat::gfx::LookupSurface(screen_);
            ASSERT_TRUE(r && s);
            // The screen must match the reference byte for byte, whether the frame was kept or
            // presented.
            ASSERT_TRUE(std::equal(r->pixels, r->pixels + 96 * 64, s->pixels)) << "frame " << k;
            // A frame counts as kept when the platform's kept-frame counter went up during it.
            kept += plat::test::KeptFrames() > lastKept ? 'K' : 'P';
            lastKept = plat::test::KeptFrames();
            // A frame is kept only where drawing it in full leaves the pixels as they were.
            if (kept.back() == 'K') {
                EXPECT_TRUE(std::equal(before.begin(), before.end(), r->pixels)) << "frame " << k;
            }
        }
        // Positions marked '.' are not checked.
        for (int k = 0; k < frames; ++k) {
            if (scene.expect[k] != '.') {
                EXPECT_EQ(kept[size_t(k)], scene.expect[k]) << "frame " << k + 1 << ": " << kept;
            }
        }
        plat::Shutdown();
        // The logs say which frames were presented.
        std::istringstream log(vgtest::ReadBytes(o.presentLog));
        std::string presented, line;
        int number = 0;
        int64_t when = 0;
        while (log >> number >> when) presented += std::to_string(number) + " ";
        std::string expectedLog, expectedDumps;
        for (int k = 1; k <= frames; ++k) {
            // The expected log lists the presented frame numbers; frames.txt must list every frame
            // with "presented" or "kept".
            if (kept[size_t(k - 1)] == 'P') expectedLog += std::to_string(k) + " ";
            expectedDumps += std::to_string(k) + (kept[size_t(k - 1)] == 'P' ? " presented\n" : " kept\n");
        }
        EXPECT_EQ(presented, expectedLog);
        EXPECT_EQ(vgtest::ReadBytes(o.dumpDir + "/frames.txt"), expectedDumps);
    }
}

// Runs the test with 1 and with 3 drawing threads, naming each run by its count.
INSTANTIATE_TEST_SUITE_P(DrawingThreads, FramesKept, ::testing::Values(1, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param); });

}  // namespace
