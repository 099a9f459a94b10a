// The backlog's line store: wrapping by bytes without splitting a two-byte character, the voice
// name on a message's first line, bounds against layouts and names too large for a record, the
// oldest line dropped when full; the open-close cycle with the message window and its sounds; the
// scroll bar choosing the first line; the voice buttons replaying a line's voice; the layout's
// close button, by the mouse, the keys and a pad.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "adv/screens/backlog_window.h"
#include "adv/screens/screen_hooks.h"
#include "core/app/cmain.h"
#include "core/input/input.h"
#include "media/functions/media_functions.h"
#include "media/media_objects.h"
#include "tests/adv_screens/picture_fixture.h"

namespace {

using vgtest::PictureScreensTest;
using vgtest::ScreensTest;

std::string Repeat(const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string Text(const CBacklogWindow& b, int i) {
    return b.RecordAt(i).text;
}
std::string Voice(const CBacklogWindow& b, int i) {
    return b.RecordAt(i).voice;
}

class Backlog : public PictureScreensTest {
protected:
    CBacklogWindow& Make() {
        Start();
        backlog_ = static_cast<CBacklogWindow*>(g_AdvScreenFactories.createBacklogWindow());
        return *backlog_;
    }
    CBacklogWindow* backlog_ = nullptr;
};

TEST_F(Backlog, WrapsByBytesAndNeverSplitsACharacter) {
    CBacklogWindow& b = Make();
    ASSERT_EQ(b.LineBytes(), 60);  // wrap width 700, font size 20
    struct Row {
        const char* what;
        std::string text;
        std::vector<std::string> lines;  // the records written, in order
    };
    const std::string a59 = Repeat("a", 59);
    const Row rows[] = {
        {"empty text: one empty line", "", {""}},
        {"31 wide characters", Repeat("あ", 31), {Repeat("あ", 30), "あ"}},
        {"a pair at the last position is kept whole", a59 + "いa", {a59 + "い", "a"}},
        {"an exact fill adds an empty line", Repeat("b", 60), {Repeat("b", 60), ""}},
        {"a newline ends a line", "one\ntwo", {"one", "two"}},
        {"a final newline adds an empty line", "end\n", {"end", ""}},
        {"a lone lead byte at the end is copied alone", "x\x82", {"x\x82"}},
    };
    for (const Row& r : rows) {
        const int before = b.lineCount;
        b.AddLine(r.text, "");
        ASSERT_EQ(b.lineCount - before, int(r.lines.size())) << r.what;
        for (size_t k = 0; k < r.lines.size(); ++k) EXPECT_EQ(Text(b, before + int(k)), r.lines[k]) << r.what;
        EXPECT_EQ(b.firstVisibleLine, b.lineCount) << r.what;
    }
}

// A narrow layout: wrap width 25 at size 2 gives L = 25 / 5 x 2 = 10 bytes a line.
TEST_F(Backlog, WrapsAtASmallLineLength) {
    CBacklogWindow& b = Make();
    b.wrapWidth = 25;
    b.fontSize = 2;
    ASSERT_EQ(b.LineBytes(), 10);
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } rows[] = {
        {"ASCII", "abcdefghijklmnop", {"abcdefghij", "klmnop"}},
        {"full-width", "あいうえおか", {"あいうえお", "か"}},
        {"mixed", "aあbいcうdえ", {"aあbいcうd", "え"}},
        {"a pair at the last position makes the line 11 bytes", "abcdefghiあz", {"abcdefghiあ", "z"}},
        {"exactly ten bytes, then the empty line", "0123456789", {"0123456789", ""}},
    };
    for (const auto& r : rows) {
        const int before = b.lineCount;
        b.AddLine(r.text, "");
        ASSERT_EQ(b.lineCount - before, int(r.lines.size())) << r.what;
        for (size_t k = 0; k < r.lines.size(); ++k) EXPECT_EQ(Text(b, before + int(k)), r.lines[k]) << r.what;
    }
}

// The slides over 30 frames on the 640-wide screen: in, W - W x ((61 - t) x t / 2) / 465; out,
// W x ((t + 1) x t / 2) / 465 (the products halved in integers); values worked out by hand.
TEST_F(Backlog, SlidesInAndOutOnTheirCurves) {
    CBacklogWindow& b = Make();
    b.AddLine("a", "");
    b.Open();
    const struct {
        int t;
        float in, out;
    } table[] = {{1, 598.71f, 1.376f}, {10, 289.03f, 75.70f}, {15, 165.16f, 165.16f}, {29, 1.376f, 598.71f}};
    int t = 0;
    for (const auto& row : table) {
        h.RunFrames(row.t - t);
        t = row.t;
        EXPECT_NEAR(b.drawnX, row.in, 0.02f) << "in, t " << row.t;
    }
    h.RunFrames(30 - t);
    EXPECT_NEAR(b.drawnX, 0.0f, 0.02f);
    b.Close();
    t = 0;
    for (const auto& row : table) {
        h.RunFrames(row.t - t);
        t = row.t;
        EXPECT_NEAR(b.drawnX, row.out, 0.02f) << "out, t " << row.t;
    }
    EXPECT_EQ(b.shown, 1);
    h.RunFrames(1);
    EXPECT_EQ(b.shown, 0);
}

TEST_F(Backlog, AMessageAddsSpeakerLineWithVoiceTextAndAnEmptyLine) {
    CBacklogWindow& b = Make();
    b.AddLine("ナナ", "voice\\v001.ogg");
    b.AddLine(Repeat("う", 40), "");
    b.AddLine("", "");
    ASSERT_EQ(b.lineCount, 4);
    EXPECT_EQ(Text(b, 0), "ナナ");
    EXPECT_EQ(Voice(b, 0), "voice\\v001.ogg");
    EXPECT_EQ(Text(b, 1), Repeat("う", 30));
    EXPECT_EQ(Text(b, 2), Repeat("う", 10));
    EXPECT_EQ(Text(b, 3), "");
    for (int i = 1; i < 5; ++i) EXPECT_EQ(Voice(b, i), "") << i;
}

// A layout may ask for lines longer than a record holds, and a voice name may be longer than
// its field: both are cut to fit.
TEST_F(Backlog, OversizedLayoutAndVoiceNamesStayInsideTheirRecords) {
    CBacklogWindow& b = Make();
    b.wrapWidth = 100000;
    b.fontSize = 1;
    EXPECT_EQ(b.LineBytes(), 158);
    b.AddLine(Repeat("え", 200), Repeat("v", 100));
    EXPECT_EQ(Voice(b, 0), Repeat("v", 31));
    EXPECT_EQ(std::strlen(b.RecordAt(0).text), 158u);
    EXPECT_EQ(std::strlen(b.RecordAt(1).text), 158u);
    EXPECT_EQ(std::strlen(b.RecordAt(2).text), 84u);

    b.fontSize = -3;  // a hostile size divides by nothing
    EXPECT_GT(b.LineBytes(), 0);
    b.AddLine("ok", "");
}

TEST_F(Backlog, FullStoreDropsTheOldestLine) {
    CBacklogWindow& b = Make();
    for (int i = 0; i < CBacklogWindow::kMaxLines; ++i) b.AddLine("line" + std::to_string(i), "");
    ASSERT_EQ(b.lineCount, CBacklogWindow::kMaxLines);
    b.AddLine("newest", "voice\\new.ogg");
    EXPECT_EQ(b.lineCount, CBacklogWindow::kMaxLines);
    EXPECT_EQ(Text(b, 0), "line1");
    EXPECT_EQ(Text(b, CBacklogWindow::kMaxLines - 1), "newest");
    EXPECT_EQ(Voice(b, CBacklogWindow::kMaxLines - 1), "voice\\new.ogg");
    EXPECT_EQ(Voice(b, CBacklogWindow::kMaxLines - 2), "");
    // A long message on a full store keeps the voice on its own first line.
    b.AddLine(Repeat("お", 70), "voice\\long.ogg");
    EXPECT_EQ(b.lineCount, CBacklogWindow::kMaxLines);
    EXPECT_EQ(Text(b, CBacklogWindow::kMaxLines - 3), Repeat("お", 30));
    EXPECT_EQ(Voice(b, CBacklogWindow::kMaxLines - 3), "voice\\long.ogg");
    EXPECT_EQ(Voice(b, CBacklogWindow::kMaxLines - 2), "");
    EXPECT_EQ(Text(b, CBacklogWindow::kMaxLines - 1), Repeat("お", 10));
}

// A backlog made where an earlier one's lines were (its memory freed and taken again) still reads
// empty in every record.
TEST_F(Backlog, ANewBacklogReadsEmptyWhereAnEarlierOneWrote) {
    CBacklogWindow& first = Make();
    for (int i = 0; i < CBacklogWindow::kMaxLines; ++i) first.AddLine(Repeat("x", 60), "voice\\x.ogg");
    delete &first;
    auto* second = static_cast<CBacklogWindow*>(g_AdvScreenFactories.createBacklogWindow());
    ASSERT_NE(second, nullptr);
    int written = 0;
    for (int i = 0; i < CBacklogWindow::kRecords; ++i) {
        const CBacklogWindow::Record& r = second->RecordAt(i);
        for (size_t k = 0; k < sizeof r; ++k) written += reinterpret_cast<const char*>(&r)[k] != 0;
    }
    EXPECT_EQ(written, 0);
    EXPECT_EQ(second->lineCount, 0);
}

TEST_F(Backlog, OpeningHidesTheWindowAndClosingBringsItBack) {
    CBacklogWindow& b = Make();
    CAdvText& w = Window();
    w.Open();
    h.RunFrames(30);
    b.AddLine("a", "");
    b.Open();
    EXPECT_EQ(h.main().modal, 1);
    EXPECT_EQ(w.state, CAdvText::kClosing);
    h.RunFrames(1);
    EXPECT_NEAR(b.drawnX, float(vgtest::AdvHarness::kWidth) * (1.0f - 30.0f / 465), 0.01f);
    h.RunFrames(29);
    EXPECT_NEAR(b.drawnX, 0.0f, 0.01f);

    b.Close();
    EXPECT_EQ(h.main().modal, 0);
    EXPECT_EQ(w.state, CAdvText::kOpening);  // the window had finished closing
    h.RunFrames(30);
    EXPECT_EQ(b.shown, 0);
    EXPECT_EQ(w.state, CAdvText::kOpen);
}

// The scenario goes on as the backlog slides out: a window it closes then (WINDOWCLOSE before a
// shooting episode) stays closed once the backlog has gone.
TEST_F(Backlog, AWindowClosedWhileTheBacklogSlidesOutStaysClosed) {
    CBacklogWindow& b = Make();
    CAdvText& w = Window();
    w.Open();
    h.RunFrames(30);
    b.AddLine("a", "");
    b.Open();
    h.RunFrames(30);
    b.Close();
    h.RunFrames(5);
    w.CloseAndClear();
    h.RunFrames(60);
    EXPECT_EQ(b.shown, 0);
    EXPECT_EQ(w.state, CAdvText::kClosed);
}

TEST_F(Backlog, OpenAndCloseSoundsPlayAndTheVoiceStopsOnceClosed) {
    CBacklogWindow& b = Make();
    Wav("se\\log_open.wav");
    Wav("se\\log_close.wav");
    Wav("voice\\v1.wav", 2.0);
    b.SetSounds("se\\log_open.wav", "se\\log_close.wav");
    b.AddLine("a", "");
    b.Open();
    EXPECT_TRUE(Heard(b.openSound));
    EXPECT_FALSE(Heard(b.closeSound));
    h.RunFrames(30);
    PlayVoiceFile("voice\\v1.wav", 1.0f);
    CVoice& voice = h.main().media->sounds.voice;
    b.Close();
    EXPECT_TRUE(Heard(b.closeSound));
    h.RunFrames(29);
    EXPECT_TRUE(voice.IsPlaying()) << "the voice runs while the window slides out";
    h.RunFrames(1);
    EXPECT_EQ(b.shown, 0);
    EXPECT_FALSE(voice.IsPlaying());
}

// 60 one-line messages in a window of 22 rows: the bar's range is 60 - 22 - 1 = 37 lines.
TEST_F(Backlog, ScrollBarChoosesTheFirstLineShown) {
    CBacklogWindow& b = Make();
    b.windowY = 0;
    b.SetSliderRect(600, 40, 10, 370);  // on the 640-wide screen once slid in
    for (int i = 0; i < 60; ++i) b.AddLine("line " + std::to_string(i), "");
    ASSERT_EQ(b.VisibleRows(), 22);
    b.Open();
    EXPECT_EQ(b.firstVisibleLine, 37) << "opens on the newest lines";
    h.RunFrames(30);
    EXPECT_EQ(b.firstVisibleLine, 37);
    EXPECT_EQ(b.slider.lineCount, 37);

    const int knob = b.slider.KnobLength();  // 370 / 3 = 123
    ASSERT_EQ(knob, 123);
    const int middle = int((185.0 - 61) / (370 - 123) * 37);  // 18
    // A press on the track starts a drag: the knob's centre follows the mouse until let go.
    const struct {
        const char* what;
        int x, y, buttons, first;
    } steps[] = {
        {"press at the top", 605, 45, plat::MouseLeft, 0},
        {"drag to the middle", 605, 40 + 185, plat::MouseLeft, middle},
        {"let go there", 605, 40 + 185, 0, middle},
        {"press beside the track", 620, 45, plat::MouseLeft, middle},
        {"let go beside", 620, 45, 0, middle},
        {"press at the bottom", 605, 409, plat::MouseLeft, 37},
        {"let go", 605, 409, 0, 37},
    };
    for (const auto& s : steps) {
        plat::test::SetMouse(s.x, s.y, s.buttons);
        h.RunFrames(1);
        EXPECT_EQ(b.firstVisibleLine, s.first) << s.what;
    }
    plat::test::SetMouse(605, 45, plat::MouseLeft);
    h.RunFrames(1);
    plat::test::SetMouse(605, 45, 0);
    h.RunFrames(1);
    ASSERT_EQ(b.firstVisibleLine, 0);
    // Holding down moves the knob 370 / 37 + 1 = 11 pixels a frame, to the bottom at most.
    plat::test::SetKey(plat::key::Down, true);
    h.RunFrames(10);
    EXPECT_EQ(b.slider.knobCentreY, 101 + 110);
    EXPECT_EQ(b.firstVisibleLine, int(110.0 / 247 * 37));
    h.RunFrames(30);
    plat::test::SetKey(plat::key::Down, false);
    EXPECT_EQ(b.firstVisibleLine, 37);
    EXPECT_EQ(b.slider.knobCentreY, 40 + 370 - knob / 2);
}

TEST_F(Backlog, FewerLinesThanRowsNeverScroll) {
    CBacklogWindow& b = Make();
    b.windowY = 0;
    b.SetSliderRect(600, 40, 10, 370);
    for (int i = 0; i < 5; ++i) b.AddLine("x", "");
    b.Open();
    h.RunFrames(30);
    EXPECT_EQ(b.slider.lineCount, 1);
    for (int y : {45, 200, 405}) {
        plat::test::SetMouse(605, y, plat::MouseLeft);
        h.RunFrames(1);
        EXPECT_EQ(b.firstVisibleLine, 0) << y;
        plat::test::SetMouse(0, 0, 0);
        h.RunFrames(1);
    }
}

// A speaker line carries the voice: its button sits left of the text; a click there replays the
// voice at full factor with the click sound. Lines without a voice have no button.
TEST_F(Backlog, VoiceButtonReplaysItsLine) {
    CBacklogWindow& b = Make();
    Solid("log\\voice.png", 16, 12, 0xFF20C0C0u);
    Wav("voice\\hello.wav");
    Wav("se\\click.wav");
    ASSERT_TRUE(h.engine()->systemSounds[1].Load("se\\click.wav"));
    b.SetVoiceSwitchImages("log\\voice.png", "log\\voice_over.png");
    b.AddLine("Speaker", "voice\\hello.wav");
    b.AddLine("Said this.", "");
    b.AddLine("", "");
    b.Open();
    h.RunFrames(30);
    int x = 0, y = 0, w = 0, ht = 0;
    ASSERT_TRUE(b.VoiceButtonRect(0, x, y, w, ht));
    EXPECT_EQ(x, 0 + 64 - 8 - 16);
    EXPECT_EQ(y, 800 + 48 - 8);
    EXPECT_EQ(w, 16);
    EXPECT_FALSE(b.VoiceButtonRect(1, x, y, w, ht)) << "a line without a voice";
    EXPECT_FALSE(b.VoiceButtonRect(3, x, y, w, ht)) << "the trailing empty line is not shown";

    // The layout puts the window at y 800 by default: bring it on screen.
    b.windowY = 100;
    h.RunFrames(1);
    ASSERT_TRUE(b.VoiceButtonRect(0, x, y, w, ht));
    CVoice& voice = h.main().media->sounds.voice;
    const struct {
        const char* what;
        int mx, my;
        bool plays;
    } clicks[] = {
        {"on the edge", x, y + 5, false},
        {"beside", x + w + 4, y + 5, false},
        {"inside", x + 8, y + 6, true},
    };
    for (const auto& c : clicks) {
        plat::test::SetMouse(c.mx, c.my, 0);
        h.RunFrames(1);
        EXPECT_EQ(h.main().mouseCursor.mode == CMouseCursor::kHand, c.plays) << c.what;
        plat::test::SetMouse(c.mx, c.my, plat::MouseLeft);
        h.RunFrames(1);
        EXPECT_EQ(voice.IsPlaying(), c.plays) << c.what;
        EXPECT_EQ(Heard(h.engine()->systemSounds[1]), c.plays) << c.what;
        plat::test::SetMouse(0, 0, 0);
        StopVoiceFile();
        h.RunFrames(1);
    }

    // Drawn: the button's colour left of the first line, none left of the second.
    ClearScreen(0x000000);
    b.Draw();
    EXPECT_EQ(Pixel(x + 8, y + 6), 0x20C0C0u);
    EXPECT_EQ(Pixel(x + 8, y + 6 + 23), 0u);
}

// The layout's close button, at (500, 20) on a window at the screen's top: the pointer on it lights
// it (its over picture) and a click there closes; from the keys or a pad the first press lights
// it and acts on nothing, and the next decide closes; a backlog opened while the player is on the
// keys lights it from the start. Without the button a key's decide does nothing.
TEST_F(Backlog, CloseButtonClosesByMouseKeysAndPad) {
    CBacklogWindow& b = Make();
    Solid("log\\close.png", 60, 24, 0xFF3050A0u);
    Solid("log\\close_over.png", 60, 24, 0xFFE0C040u);
    AdvBacklogLayout layout;
    layout.close = {true, 500, 20, "log\\close.png", "log\\close_over.png", ""};
    b.SetLayout(layout);
    b.AddLine("a", "");
    const auto drawn = [&] {
        ClearScreen(0x000000);
        b.Draw();
        return Pixel(530, 32);
    };
    const auto tap = [this](const std::function<void(bool)>& hold) {
        hold(true);
        h.RunFrames(1);
        hold(false);
        h.RunFrames(1);
    };
    struct Way {
        const char* name;
        std::function<void(bool)> move, decide;
    };
    plat::test::SetPadConnected(true);
    const Way ways[] = {
        {"keys", [](bool on) { plat::test::SetKey(plat::key::Down, on); },
         [](bool on) { plat::test::SetKey(plat::key::Z, on); }},
        {"pad", [](bool on) { plat::test::SetPadDirections(on ? plat::pad::Down : 0); },
         [](bool on) { plat::test::SetPadButton(1, on); }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        plat::test::SetMouse(100, 200, plat::MouseLeft);  // the player on the mouse
        h.RunFrames(1);
        plat::test::SetMouse(100, 200, 0);
        b.Open();
        h.RunFrames(30);
        EXPECT_EQ(drawn(), 0x3050A0u) << "no focus before a key";
        tap(w.decide);  // the first press: the focus shows, nothing closes
        EXPECT_EQ(b.phase, 0);
        EXPECT_EQ(drawn(), 0xE0C040u) << "lit by the keys' focus";
        tap(w.move);
        EXPECT_EQ(b.phase, 0) << "up and down scroll";
        tap(w.decide);
        EXPECT_EQ(b.phase, 1) << "closed";
        EXPECT_EQ(h.main().modal, 0);
        h.RunFrames(30);
    }

    plat::test::SetMouse(100, 200, plat::MouseLeft);  // back on the mouse
    h.RunFrames(1);
    plat::test::SetMouse(100, 200, 0);
    b.Open();
    h.RunFrames(30);
    EXPECT_EQ(drawn(), 0x3050A0u) << "the pointer elsewhere";
    plat::test::SetMouse(530, 32, 0);
    h.RunFrames(1);
    EXPECT_EQ(drawn(), 0xE0C040u) << "the pointer on it";
    EXPECT_EQ(h.main().mouseCursor.mode, CMouseCursor::kHand);
    EXPECT_EQ(b.phase, 0);
    plat::test::SetMouse(530, 32, plat::MouseLeft);
    h.RunFrames(1);
    plat::test::SetMouse(530, 32, 0);
    EXPECT_EQ(b.phase, 1) << "clicked";
    h.RunFrames(30);

    // Opened while the player is on the keys: lit from the start, and the first decide closes.
    tap(ways[0].move);
    b.Open();
    h.RunFrames(30);
    EXPECT_EQ(drawn(), 0xE0C040u);
    tap(ways[0].decide);
    EXPECT_EQ(b.phase, 1);
    h.RunFrames(30);

    // No button in the layout: a key's decide leaves the backlog open.
    b.SetLayout(AdvBacklogLayout{});
    b.Open();
    h.RunFrames(30);
    for (int i = 0; i < 2; ++i) tap(ways[0].decide);
    EXPECT_EQ(b.phase, 0);
    tap([](bool on) { plat::test::SetKey(plat::key::X, on); });
    EXPECT_EQ(b.phase, 1) << "cancel still closes";
}

}  // namespace
