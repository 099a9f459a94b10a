// Fonts and text drawing: Shift-JIS strings drawn with FreeType faces resolved through the
// game's private font files, a substitution table, fontconfig and the default gothic.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace plat {

// Font types (low nibble): 0 plain 1-bit, 1 plain 1-bit with edge, 2 antialiased,
// 3 antialiased with edge. A non-zero high nibble counts as antialiased.
constexpr int kFontTypeNormal = 0;
constexpr int kFontTypeEdge = 1;
constexpr int kFontTypeAntialiased = 2;
constexpr int kFontTypeAntialiasedEdge = 3;

// size: the em size in pixels (a full-width glyph advances exactly `size`). thickness 0-6
// regular, 7-9 emboldened by (thickness - 6) * size / 32 px, other values regular. edgeSize -1
// means 1 px. Returns a handle (>= 1) or -1.
int CreateFont(const SjisString& faceSjis, int size, int thickness, int type, int charset = -1,
               int edgeSize = -1, int italic = 0);
int DeleteFont(int font);  // 0, or -1 for a bad handle
// The default font: the face mapped from "ＭＳ ゴシック", size 16, plain type. Created on first use.
int DefaultFont();
int FontSize(int font);        // -1 for a bad handle
int FontLineHeight(int font);  // the size; LF moves down by this much

// Draws at integer (x, y), the top of the line; the baseline is y + the rounded scaled ascender.
// LF starts a new line (y += size, x back to the start); CR is ignored. Colours are 0x00RRGGBB;
// the edge colour is used by the edged types only. Vertical text is not supported (ignored).
// Glyph coverage times the blend parameter is the alpha; the tint applies. 0, or -1 on a bad font.
int DrawText(int x, int y, const SjisString& sjis, uint32_t color, int font, uint32_t edgeColor = 0,
             bool vertical = false);
// One string drawn several times over in one blend (a shadow, edges and face): the same pixels as
// DrawText for each copy in turn (at most 16), laid out once and drawn as one mask where no two
// glyphs share a pixel. 0, or -1 on a bad font.
struct TextCopy {
    int x, y;
    uint32_t color, edgeColor;
};
int DrawTextCopies(const SjisString& sjis, int font, const TextCopy* copies, int count);
// The sum of the glyphs' integer advances up to byteLen bytes (or a NUL): the drawn width of
// one line. -1 on a bad font.
int GetTextWidth(const char* sjis, int byteLen, int font);

// Makes a font file's family names (all SFNT name records 1, 4 and 16) available to CreateFont;
// a non-empty `alias` is one more name of its first face (the face a game asks for by a name the
// file does not carry). The path is an engine path (relative paths are relative to the working
// directory). 0 on success, -1 when the file is missing or holds no face. Unregistering leaves
// the fonts already created alone.
int RegisterPrivateFont(const SjisString& path, const SjisString& alias = {});
int UnregisterPrivateFont(const SjisString& path);
// Reads fontconfig's configuration and finds the fallback face, which the first font made needs,
// and builds the text code table the first text drawn needs; the start-up calls it on a thread of
// its own while it sets up the screen. Safe to call from any
// thread, at any time, any number of times.
void PrepareFonts();

namespace detail {

// Where a face name leads: the font file and face index, and which rule found it.
enum class FaceSource { Private, Substitution, Fontconfig, Default, None };
struct FaceRef {
    std::string file;  // disk path; empty for a private font held in memory
    int index = 0;
    FaceSource source = FaceSource::None;
    std::string family;  // UTF-8 family name of the face found
};
FaceRef ResolveFace(const SjisString& faceSjis);

// A glyph's coverage as DrawText draws it (for tests): 8-bit rows, bearings and advance.
struct GlyphView {
    const uint8_t* mask = nullptr;
    int width = 0, height = 0, pitch = 0;
    int left = 0, top = 0;  // offset from the pen position on the baseline (top is upwards)
    int advance = 0;
    const uint8_t* edge = nullptr;  // dilated coverage for the edged types (width+2e, height+2e)
    int edgeSize = 0;
};
bool GetGlyph(int font, uint32_t codepoint, GlyphView* out);
// The glyphs a font keeps; a full cache is emptied between calls that look glyphs up, never during one.
constexpr size_t kGlyphCacheLimit = 8192;
int FontAscent(int font);  // baseline offset from the top of the line

// Releases every font and private registration (platform shutdown).
void FontShutdown();

}  // namespace detail

}  // namespace plat
