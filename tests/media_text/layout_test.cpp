// Run layout: line breaking with kinsoku, indent, reveal positions, markup tags and their
// failures, at font size 28 (line pitch 44), area width 1000, step 3.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "media/text/font_cache.h"
#include "platform/gfx/image.h"
#include "platform/text/font.h"
#include "tests/media_text/text_fixture.h"

namespace {

using vgtest::Repeat;
using vgtest::TextTest;

// Lists each run as "#index kKind (x,y) rReveal" on its own line, e.g. "#0 k1 (0,0) r0", so a
// failed expectation prints the whole layout and not just the run that differs.
std::string Describe(const std::vector<TextRun>& runs) {
    std::string s;
    for (size_t i = 0; i < runs.size(); ++i) {
        const TextRun& r = runs[i];
        s += "#" + std::to_string(i) + " k" + std::to_string(r.kind) + " (" + std::to_string(r.x) + "," +
             std::to_string(r.y) + ") r" + std::to_string(r.reveal) + "\n";
    }
    return s;
}

// One run checked: its index, kind, position and reveal position (and its text when given).
struct RunCheck {
    int index, kind, x, y, reveal;
    // Null means the run's text is not compared; see the check inside the loop below.
    const char* text = nullptr;
};

// The name becomes the trace of each failure, and runCount is asserted exactly before any check,
// so every index in checks must be below it.
struct LayoutCase {
    const char* name;
    std::string source;
    size_t runCount;
    std::vector<RunCheck> checks;
};

// Each glyph here adds one step of 3 to the reveal position, so the 36th glyph, index 35, is
// revealed at 105.
const std::string k36 = Repeat("あ", 36);  // x = 0 ... 980; the next glyph starts at 1008
const std::string k37 = Repeat("あ", 37);  // ... and the 37th stands at 1008, past the area

TEST_F(TextTest, LayoutTable) {
    // Worked values: the pause reveals い at 3 + 5 × 3 = 18; the slow wait puts a, b and c 2 × 3 =
    // 6 apart. The ruby's three 14-pixel glyphs span 42 over a 56-pixel base, so its x is (56 -
    // 42) / 2 = 7, and its reveal 12 is four steps because 漢字 is four bytes. Size 2 puts the glyph
    // at y 28 - 56 + 2 = -26, and at 44 - 26 = 18 after a break.
    const LayoutCase cases[] = {
        {"glyph starting past the area stays, the next one wraps 44 lower",
         Repeat("あ", 38),
         38,
         {{0, 1, 0, 0, 0}, {35, 1, 980, 0, 105}, {36, 1, 1008, 0, 108}, {37, 1, 0, 44, 111}}},
        {"opening bracket indents the wrapped lines, not the first",
         "「" + k37,
         38,
         {{0, 1, 0, 0, 0, "「"}, {36, 1, 1008, 0, 108}, {37, 1, 28, 44, 111}}},
        {"closing marks after an automatic break hang on the line above",
         k37 + "。」い",
         40,
         {{37, 1, 1036, 0, 111, "。"}, {38, 1, 1064, 0, 123, "」"}, {39, 1, 0, 44, 126, "い"}}},
        {"opening bracket past the area moves to the next line itself",
         k36 + "「い",
         38,
         {{36, 1, 0, 44, 108, "「"}, {37, 1, 28, 44, 111, "い"}}},
        {"line feed right after an automatic break makes no empty line",
         k37 + "\nい",
         38,
         {{37, 1, 0, 44, 111}}},
        {"<BR> right after an automatic break makes no empty line",
         k37 + "<BR>い",
         38,
         {{37, 1, 0, 44, 111}}},
        {"line feeds and <BR> advance one pitch each",
         "あ\n\nい<br>う",
         3,
         {{1, 1, 0, 88, 3}, {2, 1, 0, 132, 6}}},
        {"one-byte characters advance half", "ab漢", 3, {{1, 1, 14, 0, 3}, {2, 1, 28, 0, 6}}},
        {"sound cue before the first character shows with it",
         "<SE file=\"a.ogg\">あい",
         3,
         {{0, 3, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, 1, 28, 0, 3}}},
        {"sound cue between characters fires with the first",
         "あい<SE file=\"a.ogg\">う",
         4,
         {{2, 3, 28, 0, 3}, {3, 1, 56, 0, 6}}},
        {"pause wait delays what follows by time x step", "あ<WAIT time=5/>い", 2, {{1, 1, 28, 0, 18}}},
        {"slow wait types its span at time x step",
         "<WAIT time=2>abc</WAIT>de",
         5,
         {{1, 1, 14, 0, 6}, {2, 1, 28, 0, 12}, {3, 1, 42, 0, 18}, {4, 1, 56, 0, 21}}},
        {"comma costs four steps, a letter one",
         "、あaい",
         4,
         {{1, 1, 28, 0, 12}, {2, 1, 56, 0, 15}, {3, 1, 70, 0, 18}}},
        {"double size raises the glyph but keeps the pitch",
         "<FONT size=2>大<BR>大</FONT>あ",
         3,
         {{0, 1, 0, -26, 0}, {1, 1, 0, 18, 3}, {2, 1, 56, 44, 6}}},
        {"picture character inside <FONT; </FONT> still restores the main font",
         "<FONT size=2>大<GAIJI no=3></FONT>あ",
         3,
         {{0, 1, 0, -26, 0}, {1, 2, 56, -26, 3}, {2, 1, 112, 0, 3}}},
        {"shake with and without attributes, and its end",
         "<SHAKE time=30 power=4>あ<SHAKE></SHAKE>",
         4,
         {{0, 14, 0, 0, 0}, {2, 14, 0, 0, 0}, {3, 14, 0, 0, 0}}},
        {"<BGMONCE and lower-case <bgm",
         "<BGMONCE file=\"m.ogg\"><bgm file=\"m.ogg\">",
         2,
         {{0, 12, 0, 0, 0}, {1, 11, 0, 0, 0}}},
        {"ruby centred above its base, shown after the base text's length in steps",
         "<RUBY text=\"かんじ\">漢字</RUBY>です",
         5,
         {{0, 1, 7, -14, 12, "かんじ"},
          {1, 1, 0, 0, 0, "漢"},
          {2, 1, 28, 0, 3, "字"},
          {3, 1, 56, 0, 6, "で"}}},
        {"a colour without # ends the layout", "あ<FONT color=red>い", 1, {{0, 1, 0, 0, 0}}},
        {"a number without digits abandons the tag; the rest is text",
         "<SHAKE time=x>あ",
         3,
         {{0, 1, 0, 0, 0, "x"}, {1, 1, 14, 0, 3, ">"}, {2, 1, 28, 0, 6, "あ"}}},
        {"an empty file name abandons the tag", "<SE file=\"\">あ", 2, {{0, 1, 0, 0, 0, ">"}}},
        {"an unknown attribute abandons the tag",
         "<SE foo=1>あ",
         7,
         {{0, 1, 0, 0, 0, "f"}, {5, 1, 70, 0, 15, ">"}}},
        {"an unquoted file name runs into the end; a blank ends it",
         "<SE file=a.ogg >あ<SE file=b.ogg>い",
         2,
         {{0, 3, 0, 0, 0}, {1, 1, 0, 0, 0}}},
        {"unknown tags are text", "<FOO>", 5, {{4, 1, 56, 0, 12, ">"}}},
        {"blanks before a tag are skipped with it, otherwise they are text",
         " \t<BR>a b",
         3,
         {{0, 1, 0, 44, 0, "a"}, {1, 1, 14, 44, 3, " "}}},
        {"empty text", "", 0, {}},
    };
    // Each case gets a new object, so the font, colour or wait state left by one case cannot shift
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = MakeText();
        t->SetText(c.source);
        // A count mismatch ends the whole test here, before any index in checks is read. For
        // example, "<SE foo=1>あ" yields seven runs (the six characters f, o, o, =, 1, > kept as
        // text, plus あ), with > at 5 × 14 = 70. The second unquoted name in "<SE file=b.ogg>い"
        // takes in the rest, so only the first cue and あ remain.
        ASSERT_EQ(t->runs.size(), c.runCount) << Describe(t->runs);
        for (const auto& k : c.checks) {
            const TextRun& r = t->runs[k.index];
            EXPECT_EQ(r.kind, k.kind) << "run " << k.index << "\n" << Describe(t->runs);
            EXPECT_EQ(r.x, k.x) << "run " << k.index << "\n" << Describe(t->runs);
            EXPECT_EQ(r.y, k.y) << "run " << k.index << "\n" << Describe(t->runs);
            EXPECT_EQ(r.reveal, k.reveal) << "run " << k.index << "\n" << Describe(t->runs);
            if (k.text) {
                EXPECT_EQ(r.text, k.text) << "run " << k.index;
            }
        }
        // Layout alone leaves done at 0 in every case.
        EXPECT_EQ(t->done, 0);
    }
}

// Runs come in source order, one per tag and per character, and shake values carry into later
// runs. あ holds 30 and 4, the bare <SHAKE> gives 60 and 8, and after </SHAKE> the time is 0 while
// the power stays 8 to the end.
TEST_F(TextTest, CueAndStyleValues) {
    auto t = MakeText();
    t->SetText(
        "<SHAKE time=30 power=4>あ<SHAKE></SHAKE><BGM loopin=\"1234\" file=\"m.ogg\"><BGMONCE file=n.ogg >"
        "<HSE file=\"h.ogg\"/></HSE><BGSE file=b.ogg ></BGSE><BGHSE file=c.ogg ></BGHSE></BGM></SE>");
    struct Cue {
        int kind;
        const char* file;
        int time, power, loopIn;
    };
    // Closing tags get kinds of their own and carry no file. For example, </HSE> is kind 6 even
    // after the self-closed <HSE/>, and the unquoted n.ogg ends at its blank.
    const Cue want[] = {{14, "", 30, 4, 0},    {1, "", 30, 4, 0},         {14, "", 60, 8, 0},
                        {14, "", 0, 8, 0},     {11, "m.ogg", 0, 8, 1234}, {12, "n.ogg", 0, 8, 0},
                        {5, "h.ogg", 0, 8, 0}, {6, "", 0, 8, 0},          {7, "b.ogg", 0, 8, 0},
                        {8, "", 0, 8, 0},      {9, "c.ogg", 0, 8, 0},     {10, "", 0, 8, 0},
                        {13, "", 0, 8, 0},     {4, "", 0, 8, 0}};
    ASSERT_EQ(t->runs.size(), std::size(want)) << Describe(t->runs);
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t->runs[i].kind, want[i].kind);
        EXPECT_EQ(t->runs[i].file, want[i].file);
        EXPECT_EQ(t->runs[i].shakeTime, want[i].time);
        EXPECT_EQ(t->runs[i].shakePower, want[i].power);
        EXPECT_EQ(t->runs[i].loopIn, want[i].loopIn);
    }

    // Colours and fonts: the size variant and colour hold inside <FONT, </FONT> restores both.
    t->SetText("<FONT size=2 color=#00ff80>大</FONT>あ<FONT size=-2 color=\"#FF0000\">い");
    ASSERT_EQ(t->runs.size(), 3u);
    EXPECT_EQ(t->runs[0].color, plat::MakeColor(0, 255, 128));
    // Size 2 picks variantFonts[1], the 56-pixel one, but the run's size field stays at the main
    // 28.
    EXPECT_EQ(t->runs[0].font, t->variantFonts[1]);
    EXPECT_EQ(t->runs[0].size, 28);
    // After </FONT> the colour is white again and the font is the main one.
    EXPECT_EQ(t->runs[1].color, plat::MakeColor(255, 255, 255));
    EXPECT_EQ(t->runs[1].font, t->font);
    EXPECT_EQ(t->runs[2].color, plat::MakeColor(255, 0, 0));
    EXPECT_EQ(t->runs[2].font, t->variantFonts[3]);
    // Size -2 picks variantFonts[3], 14 pixels, so y is 28 - 14 = 14; the quoted colour is read as
    // well.
    EXPECT_EQ(t->runs[2].y, 14);

    // Each size's y offset; the pen moves by the glyph's width in its own font.
    t->SetText("<FONT size=1>a</FONT><FONT size=-1>b</FONT><FONT size=-2>c</FONT><FONT size=9>d");
    ASSERT_EQ(t->runs.size(), 4u);
    // Sizes 1, -1 and -2 select variantFonts 0, 2 and 3 (42, 21 and 14 pixels). Size 9 is no
    // variant and falls back to the main font with offset 0.
    const int yOffsets[] = {28 - 42 + 2, 28 - 21, 28 - 14, 0};
    const int fonts[] = {t->variantFonts[0], t->variantFonts[2], t->variantFonts[3], t->font};
    int x = 0;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t->runs[i].y, yOffsets[i]);
        EXPECT_EQ(t->runs[i].font, fonts[i]);
        EXPECT_EQ(t->runs[i].x, x);
        // The next run starts where this glyph's width in its own font ends, so x grows by a
        // different amount for each size.
        x += plat::GetTextWidth(t->runs[i].text.data(), 1, fonts[i]);
    }
}

TEST_F(TextTest, FontSetSizesAndSharedCache) {
    auto a = MakeText();
    // At font size 28 the pitch of 44 is 28 plus lineGap 16. rubySize is half the size, and the
    // variants are 1.5, 2, 0.75 and 0.5 times 28.
    EXPECT_EQ(a->lineHeight, 39);
    EXPECT_EQ(a->rubySize, 14);
    EXPECT_EQ(a->lineGap, 16);
    EXPECT_EQ(a->variantSizes, (std::array<int, 4>{42, 56, 21, 14}));
    const FontCacheEntry* ruby = FindFontCacheEntry(a->rubyFont);
    ASSERT_NE(ruby, nullptr);
    EXPECT_EQ(ruby->size, 14);
    EXPECT_EQ(ruby->thickness, 204);

    // A second object with the same values makes no new fonts and shares the handles.
    size_t entries = FontCacheSize();
    int refs = FindFontCacheEntry(a->font)->refCount;
    auto b = MakeText();
    EXPECT_EQ(FontCacheSize(), entries);
    EXPECT_EQ(b->font, a->font);
    EXPECT_EQ(b->variantFonts, a->variantFonts);
    EXPECT_EQ(FindFontCacheEntry(a->font)->refCount, refs + 1);
    // The destructor gives back the main font's reference only.
    b.reset();
    EXPECT_EQ(FindFontCacheEntry(a->font)->refCount, refs);

    // The last reference deletes the platform font and the entry.
    int h = AcquireFont("IPAGothic", 77, 3, 2);
    ASSERT_NE(h, -1);
    EXPECT_EQ(plat::FontSize(h), 77);
    ReleaseFont(h);
    EXPECT_EQ(FindFontCacheEntry(h), nullptr);
    // The platform reports -1 as the size of a deleted font.
    EXPECT_EQ(plat::FontSize(h), -1);

    // Sizes of 256 and above are refused.
    a->SetFontSize(256);
    // The refused size leaves the previous 28 in place.
    EXPECT_EQ(a->fontSize, 28);
    a->SetFontSize(255);
    EXPECT_EQ(a->fontSize, 255);
}

TEST_F(TextTest, SetTextKeepsAtMost4095BytesAndNeverHalfACharacter) {
    auto t = MakeText();
    // 1 + 2100 × 2 = 4201 bytes.
    std::string longText = "a" + Repeat("あ", 2100);  // 4201 bytes
    // The buffer keeps 1 + 2047 × 2 = 4095 bytes plus the terminator at index 4095, because a
    // 2048th character would reach 4097.
    t->SetText(longText);
    EXPECT_EQ(t->textLength, 4095);  // "a" and 2047 whole characters
    EXPECT_EQ(t->textBuffer[4095], '\0');
    // sourceText keeps the whole text while textBuffer is cut.
    EXPECT_EQ(t->sourceText, longText);
    EXPECT_EQ(t->runs.size(), 2101u);  // the layout reads the whole source text
    std::string shifted = "ab" + Repeat("あ", 2100);
    // "ab" + 2046 × 2 = 4094 bytes.
    t->SetText(shifted);
    EXPECT_EQ(t->textLength, 4094);  // the 4095th byte would be half of "あ"
    // NextChar steps whole characters and ends with an empty text.
    t->SetText("aあ\n");
    EXPECT_EQ(t->NextChar(), "a");
    EXPECT_EQ(t->NextChar(), "あ");
    EXPECT_EQ(t->NextChar(), "\n");
    EXPECT_EQ(t->NextChar(), "");
}

}  // namespace

namespace {

// Every case must end with a run count and a markupProblem, where an empty problem means none was
// reported. "<SE foo=1>" still leaves its six characters as text while reporting the unknown
// attribute, and 1000 nested <FONT tags keep only あ and い.
TEST_F(TextTest, HostileMarkupEndsAndIsReported) {
    struct Case {
        const char* name;
        std::string source;
        size_t runs;
        const char* problem;
    } cases[] = {
        {"unknown attribute", "<SE foo=1>", 6, "unknown attribute"},
        {"unclosed quoted value", "<SE file=\"abc", 0, "tag not closed"},
        {"unclosed tag", "あ<SHAKE time=3", 1, "tag not closed"},
        {"keyword at the very end", "<BGM", 0, "tag not closed"},
        {"number at the very end", "<GAIJI no=", 0, "tag not closed"},
        {"runaway <FONT nesting", Repeat("<FONT size=2>", 1000) + "あ" + Repeat("</FONT>", 1000) + "い", 2,
         "<FONT nested too deeply"},
        {"runaway <WAIT nesting", Repeat("<WAIT time=2>", 500) + "あ", 1, "<WAIT nested too deeply"},
        {"huge waits saturate", "<WAIT time=2147483647>ab<WAIT time=2147483647/>c<WAIT time=-2147483647/>d",
         4, ""},
        {"5000 bytes of text", Repeat("あいうえおかきくけこ", 250), 2500, ""},
        {"lead byte at the end", "あ\x82", 2, ""},
        {"ruby over the rest of a long text", "<RUBY text=x >" + Repeat("あ", 3000), 3001, ""},
        {"unquoted ruby value runs into the rest", "<RUBY text=x>" + Repeat("あ", 3000), 0, "tag not closed"},
        {"lone bracket", "<", 1, ""},
        // Long enough for the text to have an allocation of its own, so that a read past its end
        // is one past the allocation.
        {"blanks at the very end", Repeat("a", 40) + " \t", 42, ""},
        {"blanks after a tag at the very end", "<BR>" + Repeat("b", 40) + "  ", 42, ""},
    };
    // A new object per case, so a markupProblem left by one case cannot carry into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = MakeText();
        t->SetText(c.source);
        EXPECT_EQ(t->runs.size(), c.runs);
        EXPECT_EQ(t->markupProblem, c.problem);
    }
    // The saturated counter: reveal positions stay in range and never wrap below earlier ones.
    auto t = MakeText();
    t->SetText("<WAIT time=2147483647>ab<WAIT time=2147483647/>c");
    ASSERT_EQ(t->runs.size(), 3u);
    EXPECT_EQ(t->runs[1].reveal, INT_MAX);
    EXPECT_EQ(t->runs[2].reveal, INT_MAX);
}

}  // namespace
