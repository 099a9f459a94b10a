// Drawing text: glyph, edge and shadow pixels, the typewriter reveal of runs and their cues,
// and the plain line typewriter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/surface.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "platform/text/font.h"
#include "tests/media_text/text_fixture.h"

namespace {

using vgtest::RecordingCueSink;
using vgtest::Repeat;
using vgtest::TextTest;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// Each test gets a fresh 160 x 100 target cleared to black with a white tint, so any non-black
// pixel comes from the text under test.
class TextDraw : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        target_ = plat::CreateTarget(160, 100, false);
        plat::SetRenderTarget(target_);
        plat::SetClearColor(0, 0, 0);
        plat::ClearTarget();
        plat::SetTint(255, 255, 255);
        g_BlendMode = -1;  // the next SetBlend reaches the renderer
        // Kept only for the target's height in Lit; pixel reads go through Pixel, which looks the
        // surface up again.
        surface_ = plat::gfx::LookupSurface(target_);
    }
    void TearDown() override {
        plat::DeleteImage(target_);
        TextTest::TearDown();
    }
    // Looked up anew: the lookup finishes the draws still queued.
    uint32_t Pixel(int x, int y) const {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(target_);
        // The stride counts pixels, and the alpha byte is masked off, so every expected colour is
        // plain RGB.
        return s->pixels[y * s->stride + x] & 0xFFFFFF;
    }
    int Lit(int x0, int x1) const {  // non-black pixels in the columns [x0, x1)
        int n = 0;
        for (int y = 0; y < surface_->height; ++y)
            for (int x = x0; x < x1; ++x) n += Pixel(x, y) != 0;
        return n;
    }
    void Clear() { plat::ClearTarget(); }

    // The fully covered box of "■" drawn with its line top at (x, y).
    struct Box {
        int x0, y0, x1, y1, cx, cy;
    };
    // Only pixels of full coverage (255) count, so the box is the solid square without its
    // antialiased rim; the minimums start far out and the maximums at -1, so the first hit sets
    // both.
    Box SquareBox(int font, int x, int y) {
        plat::detail::GlyphView g;
        EXPECT_TRUE(plat::detail::GetGlyph(font, 0x25A0, &g));
        Box b{1 << 20, 1 << 20, -1, -1, 0, 0};
        for (int r = 0; r < g.height; ++r)
            for (int c = 0; c < g.width; ++c)
                if (g.mask[r * g.pitch + c] == 255) {
                    b.x0 = std::min(b.x0, c), b.x1 = std::max(b.x1, c);
                    b.y0 = std::min(b.y0, r), b.y1 = std::max(b.y1, r);
                }
        // Moves mask coordinates onto the target: the glyph's left bearing across, and the
        // baseline at the line top plus the font ascent, less the glyph's top.
        int ox = x + g.left, oy = y + plat::detail::FontAscent(font) - g.top;
        b = {b.x0 + ox, b.y0 + oy, b.x1 + ox, b.y1 + oy, 0, 0};
        b.cx = (b.x0 + b.x1) / 2, b.cy = (b.y0 + b.y1) / 2;
        // The square must be wide enough that probes two and four pixels outside it land clear of
        // its centre.
        EXPECT_GT(b.x1 - b.x0, 12);
        return b;
    }

    int target_ = -1;
    const plat::gfx::Surface* surface_ = nullptr;
};

// Each layer gets its own pure colour, so a probe shows which layer is on top; with the text at
// (30, 20), a draw at (10, 5) puts the line top at (40, 25), the point passed to SquareBox.
std::unique_ptr<CText> Styled(std::unique_ptr<CText> t) {
    t->textColor = kRed;
    t->edgeColor = kGreen;
    t->shadowColor = kBlue;
    t->edge = 1;
    t->shadow = 1;
    t->x = 30;
    t->y = 20;
    return t;
}

TEST_F(TextDraw, RunGlyphDrawsShadowUnderEdgeUnderGlyph) {
    auto t = Styled(MakeText());
    t->SetText("■");
    t->DrawRuns(10, 5, 0);
    Box b = SquareBox(t->font, 40, 25);
    struct Probe {
        int x, y;
        uint32_t color;
        const char* why;
    } probes[] = {
        {b.cx, b.cy, kRed, "the glyph covers its edge copies"},
        {b.x1 + 2, b.cy, kGreen, "edge copy two pixels right"},
        {b.x0 - 2, b.cy, kGreen, "edge copy two pixels left"},
        {b.cx, b.y0 - 2, kGreen, "edge copy two pixels up"},
        {b.x1 + 2, b.y1 + 2, kGreen, "the edge covers the shadow"},
        {b.x1 + 4, b.cy, kBlue, "shadow four pixels right"},
        {b.cx, b.y1 + 4, kBlue, "shadow four pixels down"},
        {b.x1 + 4, b.y1 + 4, kBlue, "shadow corner"},
        {b.x0 - 4, b.cy, 0, "nothing left of the edge"},
        {b.cx, b.y0 - 4, 0, "nothing above the edge"},
    };
    for (const auto& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.color) << p.why;
    // One 28-pixel cell past the text and draw origins; no line break, so endY stays at the line
    // top.
    EXPECT_EQ(t->endX, 30 + 10 + 0 + 28);
    EXPECT_EQ(t->endY, 20 + 5);
    EXPECT_EQ(t->done, 1);

    // Without an edge the shadow moves to one pixel; without flags only the glyph is drawn.
    Clear();
    t->edge = 0;
    t->SetText("■");
    t->DrawRuns(10, 5, 0);
    // The glyph's antialiased right column (coverage 100 of 255) lies over the shadow.
    EXPECT_EQ(Pixel(b.x1 + 1, b.cy), 0x64009Bu);
    EXPECT_EQ(Pixel(b.cx, b.y1 + 1), kBlue);
    EXPECT_EQ(Pixel(b.x1 + 3, b.cy), 0u);
    EXPECT_EQ(Pixel(b.x0 - 2, b.cy), 0u);
    Clear();
    t->shadow = 0;
    t->SetText("■");
    t->DrawRuns(10, 5, 0);
    // Without the shadow the same column is red 100 over black.
    EXPECT_EQ(Pixel(b.x1 + 1, b.cy), 0x640000u);
    EXPECT_EQ(Pixel(b.x1 + 2, b.cy), 0u);
    EXPECT_EQ(Pixel(b.cx, b.y1 + 2), 0u);
    EXPECT_EQ(Pixel(b.cx, b.cy), kRed);
}

TEST_F(TextDraw, LinesAndWholeTextDrawHalfAlphaShadowAtSizeTenthPlusOne) {
    // Size 28: the shadow stands 3.8 pixels off, which lands 3 pixels right and down.
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "Draw" : "DrawProgressive");
        Clear();
        auto t = Styled(MakeText());
        t->edge = 0;
        t->SetText("■");
        if (whole)
            t->Draw(10, 5, 1.0f);
        else
            t->DrawProgressive(10, 5, 0, 1.0f);
        Box b = SquareBox(t->font, 40, 25);
        EXPECT_EQ(Pixel(b.cx, b.cy), kRed);
        EXPECT_EQ(Pixel(b.x1 + 3, b.cy), 0x00007Fu);  // blue at blend 127 over black
        EXPECT_EQ(Pixel(b.x1 + 5, b.cy), 0u);
        EXPECT_EQ(t->endX, 30 + 10 + 28);
        EXPECT_EQ(t->endY, 20 + 5);
        // At alpha 0.5 the glyph is half red over its shadow, which is a quarter blue.
        Clear();
        // Resets the cached blend mode so the half-alpha draw's SetBlend reaches the renderer
        // again.
        g_BlendMode = -1;
        if (whole)
            t->Draw(10, 5, 0.5f);
        else
            t->DrawLines(10, 5, 0.5f);
        // The shadow at 0.5 x 0.5 is blue 63; the glyph at half alpha gives red 127 and leaves
        // about 63 x 128 / 255, or 32, of that blue.
        EXPECT_EQ(Pixel(b.cx, b.cy), 0x7F0020u);
        EXPECT_EQ(Pixel(b.x1 + 3, b.cy), 0x00003Fu);
    }
}

TEST_F(TextDraw, RunsAppearAsTheCountReachesThem) {
    auto t = MakeText();
    t->x = 4;
    t->SetText("あいう");  // reveal 0, 3, 6; cells at x 4, 32, 60
    // A count of -1 reaches no reveal, so nothing is drawn and endX keeps its starting 0.
    t->DrawRuns(0, 0, -1);
    EXPECT_EQ(Lit(0, 160), 0);
    EXPECT_EQ(t->endX, 0);
    // Count 5 reaches the reveals 0 and 3 but not 6, so two cells are drawn and endX stops at the
    // right of the second.
    t->DrawRuns(0, 0, 5);
    EXPECT_GT(Lit(4, 32), 0);
    EXPECT_GT(Lit(32, 60), 0);
    EXPECT_EQ(Lit(60, 160), 0) << "a character not reached yet is not drawn";
    EXPECT_EQ(t->done, 0);
    EXPECT_EQ(t->endX, 4 + 28 + 28);
    t->DrawRuns(0, 0, 6);
    EXPECT_GT(Lit(60, 88), 0);
    EXPECT_EQ(t->done, 1);

    // A ruby run stands before its base with a later reveal: the base waits for it.
    Clear();
    // The base's reveal lies past the ruby's: count 11 still draws nothing, and 12 draws both base
    // cells and finishes the text.
    t->SetText("<RUBY text=\"かんじ\">漢字</RUBY>");
    t->DrawRuns(0, 0, 11);
    EXPECT_EQ(Lit(0, 160), 0);
    t->DrawRuns(0, 0, 12);
    EXPECT_GT(Lit(4, 32), 0);
    EXPECT_GT(Lit(32, 60), 0);
    EXPECT_EQ(t->done, 1);
}

// A fade of 0.5 at opacity 1 sets blend alpha 127 (0.5 x 255, truncated), and each draw then adds
// 0.1; ten more draws take it to at least 1 but under 1.1.
TEST_F(TextDraw, RunFadeGrowsPerDrawAndSetsTheBlend) {
    auto t = MakeText();
    t->SetText("■");
    t->runs[0].fade = 0.5f;
    t->runs[0].opacity = 1.0f;
    t->DrawRuns(0, 0, 0);
    EXPECT_EQ(g_BlendAlpha, 127);
    EXPECT_FLOAT_EQ(t->runs[0].fade, 0.6f);
    for (int i = 0; i < 10; ++i) t->DrawRuns(0, 0, 0);
    EXPECT_GE(t->runs[0].fade, 1.0f);
    EXPECT_LT(t->runs[0].fade, 1.1f);
}

// Each step logs only the cues fired by that draw: repeating a count fires nothing again, count 2
// reaches い, which has no cue, and count 100 fires all that remains in text order, including the
// closing tags.
TEST_F(TextDraw, CuesFireOnceInOrderWithTheirGlyph) {
    RecordingCueSink sink;
    auto t = MakeText();
    t->SetText(
        "<SE file=\"a.ogg\">あ</SE>い<BGM loopin=99 file=\"m.ogg\">う<SHAKE time=30 power=4>"
        "<HSE file=h.ogg ></HSE><BGSE file=b.ogg ></BGSE><BGHSE file=c.ogg ></BGHSE>"
        "<BGMONCE file=o.ogg ></BGM></SHAKE>");
    struct Step {
        int count;
        std::vector<std::string> fired;
    } steps[] = {
        {-1, {}},
        {0, {"SE a.ogg", "/SE"}},
        {0, {}},
        {2, {}},
        {3, {"BGM 1 99 0 m.ogg"}},
        {100,
         {"SHAKE 30 4", "HSE h.ogg", "/HSE", "BGSE 1 b.ogg", "/BGSE", "BGHSE 1 c.ogg", "/BGHSE",
          "BGM 0 0 0 o.ogg", "/BGM", "SHAKE 0 8"}},
        {100, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.count);
        sink.log.clear();
        t->DrawRuns(0, 0, s.count);
        EXPECT_EQ(sink.log, s.fired);
    }
    // Once a cue has fired, its run is left with a kind of at most 1, which is what keeps it from
    // firing on later draws.
    for (const TextRun& r : t->runs) EXPECT_LE(r.kind, 1);
    // A new layout fires its cues again.
    sink.log.clear();
    // SetText builds a new run list, so the same cue fires again.
    t->SetText("<SE file=\"a.ogg\">");
    t->DrawRuns(0, 0, 0);
    EXPECT_EQ(sink.log, std::vector<std::string>{"SE a.ogg"});
}

// A sink that sets a new text on the object whose cue it receives.
class ReplacingSink : public RecordingCueSink {
public:
    // Must be set before the draw, since PlaySe calls SetText on it.
    CText* text = nullptr;
    void PlaySe(const std::string& file) override {
        RecordingCueSink::PlaySe(file);
        text->SetText("");
    }
};

// The sink empties the text while DrawRuns is walking its runs; the draw then fires no later cue
// and leaves the run list empty.
TEST_F(TextDraw, CueSinkMayReplaceTheText) {
    ReplacingSink sink;
    auto t = MakeText();
    sink.text = t.get();
    t->SetText("あ<SE file=\"a.ogg\">いうえお");
    t->DrawRuns(0, 0, 100);
    EXPECT_EQ(sink.log, std::vector<std::string>{"SE a.ogg"});
    EXPECT_TRUE(t->runs.empty());
}

TEST_F(TextDraw, PlainTypewriterLines) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"28 full-width characters fill a line, the 29th starts the next",
         Repeat("あ", 29),
         {Repeat("あ", 28), "あ"}},
        {"a closing mark hangs once as a 29th",
         Repeat("あ", 28) + "。、い",
         {Repeat("あ", 28) + "。", "、い"}},
        {"the one-byte ? of the set hangs too", Repeat("あ", 28) + "?い", {Repeat("あ", 28) + "?", "い"}},
        {"an indented line holds one character fewer",
         "「" + Repeat("あ", 27) + "\n" + Repeat("い", 28),
         {"「" + Repeat("あ", 27), "　" + Repeat("い", 27), "　い"}},
        {"line feeds start lines", "a\n\nb", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = MakeText();
        t->SetText(c.text);
        // A count of 1 << 30 reveals the whole text in one call.
        t->DrawProgressive(0, 0, 1 << 30, 1.0f);
        // currentLine is the zero-based index of the last line, so it is one less than the number
        // of lines.
        ASSERT_EQ(t->currentLine + 1, static_cast<int>(c.lines.size()));
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(t->lines[i], c.lines[i]) << i;
        EXPECT_EQ(t->endY, t->lineHeight * t->currentLine);
        // The line starts at draw x 0, so endX is the width of the last line alone.
        EXPECT_EQ(t->endX, plat::GetTextWidth(c.lines.back().data(), int(c.lines.back().size()), t->font));
    }
}

TEST_F(TextDraw, PlainTypewriterPace) {
    // Step 3: "、" and "！" cost 12, "，" and letters 3; a count below the progress adds nothing.
    auto t = MakeText();
    t->SetText("、，a！b");
    struct Frame {
        int count;
        const char* line;
    } frames[] = {{0, "、"},        {11, "、"},      {12, "、，"},         {14, "、，"},
                  {15, "、，a"},    {17, "、，a"},   {18, "、，a！"},      {29, "、，a！"},
                  {30, "、，a！b"}, {5, "、，a！b"}, {1 << 30, "、，a！b"}};
    // With step 3, "、" shows at 0 and its 12 makes the next reveal 12; "，" adds 3 (15), "a" adds 3
    // (18), "！" adds 12 (30), and "b" appears at 30.
    for (const auto& f : frames) {
        t->DrawProgressive(0, 0, f.count, 1.0f);
        EXPECT_EQ(t->lines[0], f.line) << f.count;
    }
    EXPECT_EQ(t->currentLine, 0);

    // A step of 0 shows the whole text at once, and ends.
    t->step = 0;
    t->SetText("あい\nう");
    t->DrawProgressive(0, 0, 0, 1.0f);
    EXPECT_EQ(t->lines[0], "あい");
    EXPECT_EQ(t->lines[1], "う");

    // More lines than the 20 line strings: the typewriter stops at 20.
    t->step = 3;
    t->SetText(Repeat("x\n", 40));
    t->DrawProgressive(0, 0, 1 << 30, 1.0f);
    EXPECT_EQ(t->currentLine, 20);
    EXPECT_EQ(t->lines[19], "x");
    EXPECT_EQ(t->endY, t->lineHeight * 19);
}

// Picture 5 is a 6x6 yellow square; every other number has no picture.
class OnePictureTable : public IGaijiTable {
public:
    // Leaves the render target on the picture, so the test must set its own target back before
    // drawing.
    OnePictureTable() {
        int img = plat::CreateTarget(6, 6, false);
        plat::SetRenderTarget(img);
        plat::SetClearColor(255, 255, 0);
        plat::ClearTarget();
        picture.images[0] = img;
        picture.width = picture.height = 6;
        picture.loaded = true;
    }
    // Any number but 5 gives null, so "GAIJI no=6" draws nothing.
    CSurface* GetGaiji(int number) override { return number == 5 ? &picture : nullptr; }
    CSurface picture;
};

// Pictures land at the draw offset (3, 4) alone, not offset by the text's own (50, 40); the one 6
// x 6 square lights 36 pixels.
TEST_F(TextDraw, PictureCharactersStandWithoutTheTextOrigin) {
    auto t = MakeText();
    t->x = 50;
    t->y = 40;
    t->SetText("<GAIJI no=5><GAIJI no=6>");
    ASSERT_EQ(t->runs.size(), 2u);
    // g_GaijiTable is still null here, so the picture runs draw nothing.
    t->DrawRuns(3, 4, 0);  // no table: nothing drawn
    EXPECT_EQ(Lit(0, 160), 0);
    OnePictureTable table;
    plat::SetRenderTarget(target_);
    g_GaijiTable = &table;
    t->DrawRuns(3, 4, 0);
    g_GaijiTable = nullptr;
    EXPECT_EQ(Pixel(3, 4), 0xFFFF00u);
    EXPECT_EQ(Pixel(8, 9), 0xFFFF00u);
    EXPECT_EQ(Lit(0, 160), 36) << "one picture at (3, 4), the other number draws nothing";
    EXPECT_EQ(t->runs[0].kind, kRunPicture) << "a picture character is no cue and stays";
    EXPECT_EQ(t->done, 1);
}

TEST_F(TextDraw, NothingDrawnWithoutFontOrText) {
    // With no font applied, neither the typewriter nor the whole-text draw draws anything.
    CText t;  // no font applied
    t.SetText("あい");
    t.DrawProgressive(0, 0, 100, 1.0f);
    t.Draw(0, 0, 1.0f);
    EXPECT_EQ(Lit(0, 160), 0);
    auto u = MakeText();
    // Set to values a draw would change, to show that drawing an empty text leaves endX, endY and
    // done as they were.
    u->endX = 7, u->endY = 9;
    u->SetText("");
    u->Draw(0, 0, 1.0f);
    u->DrawRuns(0, 0, 100);
    EXPECT_EQ(u->endX, 7);
    EXPECT_EQ(u->endY, 9);
    EXPECT_EQ(u->done, 0);
    EXPECT_EQ(Lit(0, 160), 0);
}

}  // namespace
