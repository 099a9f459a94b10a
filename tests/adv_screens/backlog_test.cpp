// The backlog's line store: wrapping by bytes without splitting a two-byte character, the voice
// name on a message's first line, bounds against layouts and names too large for a record, the
// oldest line dropped when full; and the open-close cycle with the message window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "adv/screens/backlog_window.h"
#include "adv/screens/screen_hooks.h"
#include "core/app/cmain.h"
#include "core/input/input.h"
#include "tests/adv_screens/screens_fixture.h"

namespace {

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

class Backlog : public ScreensTest {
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

}  // namespace
