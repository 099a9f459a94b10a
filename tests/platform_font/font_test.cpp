// Text with explicit font files: IPAGothic for Japanese and DejaVu Sans for Latin text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gfx/draw_queue.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "platform/sys/sys.h"
#include "platform/text/font.h"
#include "tests/support/test_support.h"

namespace {

const char* kIpaGothic = "\\usr\\share\\fonts\\opentype\\ipafont-gothic\\ipag.ttf";
const char* kDejaVu = "\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf";

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(plat::RegisterPrivateFont(kIpaGothic), 0);
        ASSERT_EQ(plat::RegisterPrivateFont(kDejaVu), 0);
    }
    void TearDown() override {
        plat::gfx::queue::KeepThreads(false);  // a test of queued glyphs may have set them
        plat::gfx::SetDrawThreads(0);
        for (int f : fonts_) plat::DeleteFont(f);
        for (int i : images_) plat::DeleteImage(i);
        plat::UnregisterPrivateFont(kIpaGothic);
        plat::UnregisterPrivateFont(kDejaVu);
    }
    int Font(const char* face, int size, int type, int thickness = 4) {
        int f = plat::CreateFont(face, size, thickness, type);
        EXPECT_GT(f, 0) << face;
        fonts_.push_back(f);
        return f;
    }
    // A black opaque target, made current, with plain alpha blending.
    const plat::gfx::Surface* Target(int w, int h) {
        int img = plat::CreateTarget(w, h, false);
        images_.push_back(img);
        plat::SetRenderTarget(img);
        plat::SetClearColor(0, 0, 0);
        plat::ClearTarget();
        plat::SetBlendMode(plat::BlendMode::Alpha, 255);
        plat::SetTint(255, 255, 255);
        return plat::gfx::LookupSurface(img);
    }
    static std::vector<uint32_t> Pixels(const plat::gfx::Surface* s) {
        plat::gfx::LookupSurface(plat::GetRenderTarget());  // finishes the draws still queued
        std::vector<uint32_t> v;
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) v.push_back(s->pixels[y * s->stride + x] & 0xFFFFFF);
        return v;
    }
    std::vector<int> fonts_, images_;
};

int Width(const std::string& s, int font) {
    return plat::GetTextWidth(s.data(), static_cast<int>(s.size()), font);
}

TEST_F(Text, FullWidthGlyphsAdvanceExactlyTheSize) {
    for (int size : {12, 16, 21, 28, 42, 63})
        for (int type : {plat::kFontTypeNormal, plat::kFontTypeAntialiased, plat::kFontTypeAntialiasedEdge}) {
            int f = Font("IPAGothic", size, type);
            EXPECT_EQ(Width("あいう漢字。", f), 6 * size) << size << "/" << type;
            plat::detail::GlyphView g;
            ASSERT_TRUE(plat::detail::GetGlyph(f, 0x3042, &g));
            EXPECT_EQ(g.advance, size);
        }
}

TEST_F(Text, DoubleByteCharacterWithTrailByte5CStaysOneGlyph) {
    int f = Font("IPAGothic", 24, plat::kFontTypeAntialiased);
    struct Case {
        std::string text;
        int glyphs;
    } cases[] = {{"ソ", 1}, {"表示", 2}, {"能力", 2}, {"ポソ予", 3}};
    for (const auto& c : cases) EXPECT_EQ(Width(c.text, f), c.glyphs * 24) << c.text.size();
    // The backslash after "ソ" is a glyph of its own, as wide as alone.
    EXPECT_EQ(Width("ソ\\", f), 24 + Width("\\", f));
    // A cut-off lead byte draws nothing; an unmapped code is drawn as the middle dot.
    EXPECT_EQ(Width(std::string("ア") + "\x83", f), 24);
    EXPECT_EQ(Width("\x85\x40", f), Width("・", f));
    // byteLen limits the text; a NUL ends it.
    EXPECT_EQ(plat::GetTextWidth("ああ", 2, f), 24);
    EXPECT_EQ(Width(std::string("あ\0あ", 5), f), 24);
    EXPECT_EQ(plat::GetTextWidth("A", 1, -1), -1);
    EXPECT_EQ(plat::DrawText(0, 0, "A", 0xFFFFFF, -1), -1);
}

// A character the font lacks comes from the system's Gothic face at the font's size and type, the
// same glyph a font of that face gives, whether the font drew other characters before or not.
TEST_F(Text, CharactersTheFontLacksComeFromTheGothicFallback) {
    for (int type : {plat::kFontTypeNormal, plat::kFontTypeAntialiased}) {
        const int latin = Font("DejaVu Sans", 22, type), gothic = Font("IPAGothic", 22, type);
        const int latinFirst = Font("DejaVu Sans", 22, type);
        EXPECT_GT(Width("A", latinFirst), 0);  // a glyph of its own before any fallback is needed
        for (uint32_t cp : {0x3042u, 0x6F22u, 0x3002u}) {
            plat::detail::GlyphView a, b, c;
            ASSERT_TRUE(plat::detail::GetGlyph(latin, cp, &a)) << cp;
            ASSERT_TRUE(plat::detail::GetGlyph(gothic, cp, &b)) << cp;
            ASSERT_TRUE(plat::detail::GetGlyph(latinFirst, cp, &c)) << cp;
            EXPECT_EQ(a.advance, 22) << cp;
            for (const plat::detail::GlyphView* g : {&a, &c}) {
                EXPECT_EQ(std::make_tuple(g->width, g->height, g->pitch, g->left, g->top, g->advance),
                          std::make_tuple(b.width, b.height, b.pitch, b.left, b.top, b.advance))
                    << cp;
                ASSERT_TRUE(g->width > 0 && g->height > 0 && g->mask && b.mask) << cp;
                EXPECT_TRUE(std::equal(g->mask, g->mask + g->pitch * g->height, b.mask)) << cp;
            }
        }
    }
}

// Fonts of one face share it, each at its own size: glyphs looked up in any order, with other
// sizes made and deleted in between, are those of the font made alone.
TEST_F(Text, FontsOfOneFaceKeepTheirOwnSizes) {
    struct Shape {
        int width, height, pitch, left, top, advance;
        std::vector<uint8_t> mask;
        bool operator==(const Shape&) const = default;
    };
    auto shape = [](int font, uint32_t cp) {
        plat::detail::GlyphView g;
        EXPECT_TRUE(plat::detail::GetGlyph(font, cp, &g)) << cp;
        Shape s{g.width, g.height, g.pitch, g.left, g.top, g.advance, {}};
        if (g.mask) s.mask.assign(g.mask, g.mask + g.pitch * g.height);
        return s;
    };
    const int sizes[] = {12, 24, 37};
    const uint32_t points[] = {0x41, 0x3042, 0x6F22, 0x67};
    for (const char* face : {"IPAGothic", "DejaVu Sans"}) {
        SCOPED_TRACE(face);
        std::vector<std::vector<Shape>> alone;
        for (int size : sizes) {
            const int f = plat::CreateFont(face, size, 4, plat::kFontTypeAntialiased);
            ASSERT_GT(f, 0);
            alone.emplace_back();
            for (uint32_t cp : points) alone.back().push_back(shape(f, cp));
            plat::DeleteFont(f);
        }
        int together[3];
        for (int i = 0; i < 3; ++i) together[i] = Font(face, sizes[i], plat::kFontTypeAntialiased);
        for (size_t p = 0; p < std::size(points); ++p)
            for (int i : {2, 0, 1})
                EXPECT_TRUE(shape(together[i], points[p]) == alone[size_t(i)][p]) << sizes[i];
        // A size deleted and made again, next to the others.
        plat::DeleteFont(together[1]);
        fonts_.erase(std::find(fonts_.begin(), fonts_.end(), together[1]));
        const int again = Font(face, sizes[1], plat::kFontTypeAntialiased);
        for (size_t p = 0; p < std::size(points); ++p) {
            EXPECT_TRUE(shape(again, points[p]) == alone[1][p]);
            EXPECT_TRUE(shape(together[0], points[p]) == alone[0][p]);
        }
    }
}

// Drawing a string equals drawing its pieces at the positions GetTextWidth gives.
TEST_F(Text, DrawnPositionsFollowTheMeasuredWidths) {
    struct Case {
        const char* face;
        int size, type;
        std::vector<std::string> pieces;
    } cases[] = {
        {"DejaVu Sans", 17, plat::kFontTypeAntialiased, {"Wi", "fi ", "Ta", "v.", "AV"}},
        {"IPAGothic", 20, plat::kFontTypeNormal, {"日本", "語ｱｲ", "A", "「ソ」"}},
        {"IPAGothic", 19, plat::kFontTypeAntialiasedEdge, {"縁", "取り", "g"}},
    };
    for (const auto& c : cases) {
        int f = Font(c.face, c.size, c.type);
        std::string whole;
        for (const auto& p : c.pieces) whole += p;
        const auto* a = Target(300, 40);
        plat::DrawText(5, 6, whole, 0xFFFFFF, f, 0xFF0000);
        auto joined = Pixels(a);
        const auto* b = Target(300, 40);
        int x = 5;
        for (const auto& p : c.pieces) {
            plat::DrawText(x, 6, p, 0xFFFFFF, f, 0xFF0000);
            x += Width(p, f);
        }
        EXPECT_EQ(x - 5, Width(whole, f));
        EXPECT_TRUE(joined == Pixels(b)) << c.face << " " << c.size;
        // Something was drawn, and nothing right of the measured width plus the last bearing.
        int right = 0;
        for (int y = 0; y < a->height; ++y)
            for (int i = 0; i < a->width; ++i)
                if (joined[y * a->width + i]) right = std::max(right, i + 1);
        EXPECT_GT(right, 5);
        EXPECT_LE(right, x + c.size / 4 + 2);
    }
}

TEST_F(Text, LineFeedStartsANewLineOneSizeDown) {
    int f = Font("IPAGothic", 20, plat::kFontTypeAntialiased);
    const auto* a = Target(120, 80);
    plat::DrawText(3, 4, "あい\r\nう", 0xFFFFFF, f);
    auto joined = Pixels(a);
    const auto* b = Target(120, 80);
    plat::DrawText(3, 4, "あい", 0xFFFFFF, f);
    plat::DrawText(3, 24, "う", 0xFFFFFF, f);
    EXPECT_TRUE(joined == Pixels(b));
    EXPECT_EQ(Width("あい\nう", f), 40);
}

TEST_F(Text, MonoTypeCoversFullyOrNotAtAll) {
    struct Case {
        int type;
        bool intermediate;
    } cases[] = {{plat::kFontTypeNormal, false},
                 {plat::kFontTypeEdge, false},
                 {plat::kFontTypeAntialiased, true},
                 {0x12, true}};
    for (const auto& c : cases) {
        int f = Font("IPAGothic", 23, c.type);
        bool any = false, partial = false;
        for (uint32_t cp : {0x6F22u, 0x3042u, 0x41u, 0x67u}) {
            plat::detail::GlyphView g;
            ASSERT_TRUE(plat::detail::GetGlyph(f, cp, &g));
            for (int i = 0; i < g.width * g.height; ++i) {
                any = any || g.mask[i] == 255;
                partial = partial || (g.mask[i] != 0 && g.mask[i] != 255);
            }
        }
        EXPECT_TRUE(any) << c.type;
        EXPECT_EQ(partial, c.intermediate) << c.type;
    }
}

TEST_F(Text, EdgedTypesDrawTheEdgeColourAroundTheGlyph) {
    struct Case {
        int type, edgeSize;
        bool edge;
    } cases[] = {{plat::kFontTypeAntialiasedEdge, -1, true},
                 {plat::kFontTypeEdge, 2, true},
                 {plat::kFontTypeAntialiased, -1, false},
                 {plat::kFontTypeNormal, 2, false}};
    for (const auto& c : cases) {
        int f = plat::CreateFont("IPAGothic", 24, 4, c.type, -1, c.edgeSize);
        fonts_.push_back(f);
        const auto* s = Target(80, 40);
        plat::DrawText(8, 8, "田", 0x00FF00, f, 0xFF0000);
        int red = 0, green = 0;
        for (uint32_t p : Pixels(s)) {
            if (p == 0xFF0000) ++red;
            if ((p & 0x00FF00) == 0x00FF00) ++green;
        }
        EXPECT_GT(green, 20) << c.type;
        EXPECT_EQ(red > 0, c.edge) << c.type;
        plat::detail::GlyphView g;
        plat::detail::GetGlyph(f, 0x7530, &g);
        EXPECT_EQ(g.edge != nullptr, c.edge);
        if (c.edge) {
            EXPECT_EQ(g.edgeSize, c.edgeSize < 0 ? 1 : c.edgeSize);
        }
    }
}

// A string drawn as copies (a shadow, eight edges and the face, as message text is) against DrawText
// for each copy in turn: one glyph, a line, two lines, glyphs whose boxes overlap (italic, drawn
// copy by copy), an edged type (its edge pass first in each copy), translucent blends, tint and
// a target with alpha, copies cut by the clip rectangle.
TEST_F(Text, CopiesOfAStringDrawAsEachCopyInTurn) {
    const int gothic = Font("IPAGothic", 28, plat::kFontTypeAntialiased);
    const int italic = plat::CreateFont("DejaVu Sans", 26, 4, plat::kFontTypeAntialiased, -1, -1, 1);
    fonts_.push_back(italic);
    const int edged = Font("IPAGothic", 22, plat::kFontTypeAntialiasedEdge);
    // The italic fixture's glyph boxes do overlap, so it shows the copy-by-copy fallback.
    const std::string overlapping = "fffj";
    {
        plat::detail::GlyphView f, j;
        ASSERT_TRUE(plat::detail::GetGlyph(italic, 'f', &f));
        ASSERT_TRUE(plat::detail::GetGlyph(italic, 'j', &j));
        EXPECT_GT(f.left + f.width, f.advance);  // 'f' reaches into the next glyph's box
    }
    const struct {
        const char* what;
        int font;
        std::string text;
    } cases[] = {{"one glyph", gothic, "吾"},
                 {"a line", gothic, "吾輩は猫である。"},
                 {"two lines", gothic, "名前は\nまだ無い"},
                 {"overlapping glyphs", italic, overlapping},
                 {"edged type", edged, "見当がつかぬ"},
                 {"nothing to draw", gothic, " \x01"}};
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (bool alphaTarget : {false, true}) {
        const int target = plat::CreateTarget(200, 110, alphaTarget);
        images_.push_back(target);
        for (const auto& c : cases) {
            for (int round = 0; round < 4; ++round) {
                SCOPED_TRACE(testing::Message() << c.what << " round " << round << " alpha " << alphaTarget);
                const int x = int(next() % 60) - 10, y = int(next() % 40) - 8;
                std::vector<plat::TextCopy> copies{{x + 4, y + 4, next() & 0xFFFFFF, next() & 0xFFFFFF}};
                for (auto [dx, dy] :
                     {std::pair{-2, 0}, {2, 0}, {0, 2}, {0, -2}, {-2, -2}, {-2, 2}, {2, 2}, {2, -2}})
                    copies.push_back({x + dx, y + dy, 0x203040, 0xFF00FF});
                copies.push_back({x, y, next() & 0xFFFFFF, 0x00FF00});
                const int param = round == 0 ? 255 : int(next() % 256);
                std::vector<uint32_t> out[2];
                for (int way = 0; way < 2; ++way) {
                    plat::SetRenderTarget(target);
                    plat::SetClipRect(0, 0, 200, 110);
                    plat::SetClearColor(30, 60, 90);
                    plat::ClearTarget();
                    plat::SetBlendMode(plat::BlendMode::Alpha, param);
                    plat::SetTint(255, round == 2 ? 100 : 255, 255);
                    plat::SetClipRect(round == 3 ? 30 : 0, round == 3 ? 20 : 0, 190, round == 3 ? 60 : 110);
                    if (way == 0) {
                        for (const plat::TextCopy& k : copies)
                            plat::DrawText(k.x, k.y, c.text, k.color, c.font, k.edgeColor);
                    } else {
                        EXPECT_EQ(plat::DrawTextCopies(c.text, c.font, copies.data(), int(copies.size())), 0);
                    }
                    const plat::gfx::Surface* s = plat::gfx::LookupSurface(target);
                    for (int row = 0; row < s->height; ++row)
                        out[way].insert(out[way].end(), s->pixels + row * s->stride,
                                        s->pixels + row * s->stride + s->width);
                }
                EXPECT_EQ(out[0], out[1]);
            }
        }
    }
    plat::SetTint(255, 255, 255);
    plat::SetClipRect(0, 0, 1 << 20, 1 << 20);
    const plat::TextCopy one{0, 0, 0, 0};
    EXPECT_EQ(plat::DrawTextCopies("a", 9999, &one, 1), -1);
    EXPECT_EQ(plat::DrawTextCopies("a", gothic, nullptr, 3), 0);
}

// A font whose glyph cache is ten glyphs short of full draws a line of twenty new glyphs as copies:
// every glyph the call looked up must still be there when it draws, as when each copy is drawn alone.
TEST_F(Text, CopiesDrawEveryGlyphLookedUpWhenTheCacheFillsMeanwhile) {
    const int gothic = Font("IPAGothic", 12, plat::kFontTypeAntialiased);
    plat::detail::GlyphView view;
    for (uint32_t cp = 0x4E00; cp < 0x4E00 + plat::detail::kGlyphCacheLimit - 10; ++cp)
        ASSERT_TRUE(plat::detail::GetGlyph(gothic, cp, &view));
    const std::string line = "あいうえおかきくけこさしすせそたちつてと";  // none of them cached yet
    const int target = plat::CreateTarget(300, 40, false);
    images_.push_back(target);
    const plat::TextCopy copies[] = {{3, 6, 0x203040, 0}, {1, 4, 0xF0E0D0, 0}};
    std::vector<uint32_t> out[2];
    for (int way = 0; way < 2; ++way) {
        plat::SetRenderTarget(target);
        plat::SetClipRect(0, 0, 300, 40);
        plat::ClearTarget();
        plat::SetBlendMode(plat::BlendMode::Alpha, 255);
        if (way == 0) {
            EXPECT_EQ(plat::DrawTextCopies(line, gothic, copies, 2), 0);
        } else {
            for (const plat::TextCopy& k : copies) plat::DrawText(k.x, k.y, line, k.color, gothic, 0);
        }
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(target);
        for (int row = 0; row < s->height; ++row)
            out[way].insert(out[way].end(), s->pixels + row * s->stride,
                            s->pixels + row * s->stride + s->width);
    }
    EXPECT_NE(std::count(out[1].begin(), out[1].end(), out[1][0]), ptrdiff_t(out[1].size()));
    EXPECT_EQ(out[0], out[1]);
}

// Queued glyph draws read the masks where the font's cache holds them: emptying the cache (full)
// or deleting the font while they wait must finish them first. Drawn by the threads, the page is
// the one drawn at once by one thread; glyphs made afterwards (which may take the freed memory)
// change nothing already drawn.
TEST_F(Text, QueuedGlyphsAreDrawnBeforeTheirCacheIsEmptiedOrTheirFontDeleted) {
    const std::string first = "あいうえおかきくけこ", second = "さしすせそたちつてと", late = "なにぬねの";
    std::vector<uint32_t> out[2];
    for (int way = 0; way < 2; ++way) {
        plat::gfx::SetDrawThreads(way == 0 ? 1 : 4);
        plat::gfx::queue::KeepThreads(true);
        const int full = Font("IPAGothic", 20, plat::kFontTypeAntialiasedEdge);
        const int gone = plat::CreateFont("IPAGothic", 24, 4, plat::kFontTypeAntialiased);
        ASSERT_GT(gone, 0);
        plat::detail::GlyphView view;
        for (uint32_t cp = 0x4E00; cp < 0x4E00 + plat::detail::kGlyphCacheLimit - 5; ++cp)
            ASSERT_TRUE(plat::detail::GetGlyph(full, cp, &view));
        const plat::gfx::Surface* s = Target(260, 90);
        ASSERT_EQ(plat::DrawText(2, 2, first, 0xF0E0D0, full, 0x203040), 0);  // fills the cache
        ASSERT_EQ(plat::DrawText(2, 30, late, 0xFFFFFF, full, 0x000080), 0);  // empties it first
        for (uint32_t cp = 0x6000; cp < 0x6000 + plat::detail::kGlyphCacheLimit / 2; ++cp)
            ASSERT_TRUE(plat::detail::GetGlyph(full, cp, &view));
        ASSERT_EQ(plat::DrawText(2, 60, second, 0x80FF80, gone, 0), 0);
        EXPECT_EQ(plat::DeleteFont(gone), 0);
        const int more = Font("IPAGothic", 24, plat::kFontTypeAntialiased);
        EXPECT_GT(plat::GetTextWidth(first.c_str(), int(first.size()), more), 0);
        out[way] = Pixels(s);
    }
    EXPECT_GT(std::count_if(out[0].begin(), out[0].end(), [](uint32_t p) { return p != 0; }), 2000);
    EXPECT_EQ(out[0], out[1]);
}

TEST_F(Text, BoldThicknessWidensGlyphs) {
    int regular = Font("IPAGothic", 32, plat::kFontTypeAntialiased, 4);
    int bold = Font("IPAGothic", 32, plat::kFontTypeAntialiased, 9);
    int ruby = Font("IPAGothic", 32, plat::kFontTypeAntialiased, 204);
    auto ink = [](int f) {
        plat::detail::GlyphView g;
        plat::detail::GetGlyph(f, 0x5B57, &g);
        int sum = 0;
        for (int i = 0; i < g.width * g.height; ++i) sum += g.mask[i];
        return sum;
    };
    EXPECT_GT(ink(bold), ink(regular) * 5 / 4);
    EXPECT_EQ(ink(ruby), ink(regular));
    EXPECT_EQ(Width("字", bold), 32 + 3);  // (9 - 6) * 32 / 32 px of emboldening
}

TEST(FaceResolution, WindowsNamesMapToIpaFaces) {
    using plat::detail::FaceSource;
    struct Case {
        const char* face;
        FaceSource source;
        const char* family;
    } cases[] = {
        {"ＭＳ ゴシック", FaceSource::Substitution, "IPAGothic"},
        {"MS Gothic", FaceSource::Substitution, "IPAGothic"},
        {"ｍｓ ゴシック", FaceSource::Fontconfig, nullptr},
        {"ＭＳ 明朝", FaceSource::Substitution, "IPAMincho"},
        {"ms mincho", FaceSource::Substitution, "IPAMincho"},
        {"No Such Face 123", FaceSource::Fontconfig, nullptr},
    };
    for (const auto& c : cases) {
        auto ref = plat::detail::ResolveFace(c.face);
        EXPECT_EQ(ref.source, c.source) << c.face;
        EXPECT_FALSE(ref.file.empty()) << c.face;
        if (c.family) {
            EXPECT_EQ(ref.family, c.family) << c.face;
        }
    }
    // The settings override the table; a private font wins over both.
    std::string saved = plat::Options.fontMap;
    plat::Options.fontMap = reinterpret_cast<const char*>(u8"ＭＳ ゴシック=No Such Family,IPAMincho");
    EXPECT_EQ(plat::detail::ResolveFace("ＭＳ ゴシック").family, "IPAMincho");
    plat::Options.fontMap = saved;
    ASSERT_EQ(plat::RegisterPrivateFont(kIpaGothic), 0);
    auto priv = plat::detail::ResolveFace("IPAゴシック");  // the localised family name
    EXPECT_EQ(priv.source, FaceSource::Private);
    plat::UnregisterPrivateFont(kIpaGothic);
    EXPECT_NE(plat::detail::ResolveFace("IPAゴシック").source, FaceSource::Private);
    EXPECT_EQ(plat::RegisterPrivateFont("no_such_font_file.ttf"), -1);
    int def = plat::DefaultFont();
    EXPECT_GT(def, 0);
    EXPECT_EQ(plat::FontSize(def), 16);
}

// A game's font file registered under the face name the game asks for, which the file itself
// does not carry: that name leads to the file, its own names still do, and unregistering drops both.
TEST(FaceResolution, PrivateFontAnswersToTheAliasItWasRegisteredUnder) {
    using plat::detail::FaceSource;
    const char* alias = "Rounded Test Face medium";
    EXPECT_NE(plat::detail::ResolveFace(alias).source, FaceSource::Private);
    ASSERT_EQ(plat::RegisterPrivateFont(kIpaGothic, alias), 0);
    for (const char* face : {alias, "rounded test face MEDIUM", "IPAGothic"}) {
        const auto ref = plat::detail::ResolveFace(face);
        EXPECT_EQ(ref.source, FaceSource::Private) << face;
        EXPECT_EQ(ref.family, "IPAGothic") << face;
    }
    const int font = plat::CreateFont(alias, 20, 4, plat::kFontTypeAntialiased);
    plat::detail::GlyphView glyph;
    ASSERT_TRUE(plat::detail::GetGlyph(font, 0x3042, &glyph));  // a kana from the IPA face
    EXPECT_GT(glyph.width, 0);
    plat::DeleteFont(font);
    plat::UnregisterPrivateFont(kIpaGothic);
    EXPECT_NE(plat::detail::ResolveFace(alias).source, FaceSource::Private);
}

// A game's font file is refused with -1 when it is no font (empty, text, a folder, missing); a
// registered one is found under any case of its path and keeps drawing once its file is gone.
TEST(PrivateFontFiles, NoFontIsRefusedAndARegisteredFontOutlivesItsFile) {
    vgtest::TempDir dir;
    vgtest::WriteBytes(dir / "empty.ttf", "");
    vgtest::WriteBytes(dir / "text.ttf", "this is no font, only text long enough to look at");
    std::filesystem::create_directories(dir / "folder.ttf");
    std::filesystem::copy_file("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", dir / "Game.TTF");
    for (const char* name : {"empty.ttf", "text.ttf", "folder.ttf", "missing.ttf"})
        EXPECT_EQ(plat::RegisterPrivateFont(dir / name, "Refused Test Face"), -1) << name;
    EXPECT_NE(plat::detail::ResolveFace("Refused Test Face").source, plat::detail::FaceSource::Private);

    const std::string path = dir / "game.ttf";  // the file is named Game.TTF
    ASSERT_EQ(plat::RegisterPrivateFont(path, "Outliving Test Face"), 0);
    std::filesystem::remove(dir / "Game.TTF");
    const int font = plat::CreateFont("Outliving Test Face", 24, 4, plat::kFontTypeAntialiased);
    ASSERT_GT(font, 0);
    for (uint32_t cp : {0x3042u, 0x6F22u, uint32_t('A')}) {  // kana, kanji, Latin
        plat::detail::GlyphView glyph;
        ASSERT_TRUE(plat::detail::GetGlyph(font, cp, &glyph)) << cp;
        EXPECT_GT(glyph.width, 0) << cp;
        int inked = 0;
        for (int y = 0; y < glyph.height; ++y)
            for (int x = 0; x < glyph.width; ++x) inked += glyph.mask[y * glyph.pitch + x] > 0;
        EXPECT_GT(inked, 10) << cp;
    }
    plat::DeleteFont(font);
    EXPECT_EQ(plat::UnregisterPrivateFont(path), 0);
}

}  // namespace
