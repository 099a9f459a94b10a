/*
 * Builds and feeds a CText: default face and colours, the main font with its ruby and size-variant
 * fonts from the shared cache, and the loading of a text into the byte buffer the plain typewriter
 * reads, with the typing state reset and the markup laid out. Layout copies the font handles into
 * its runs, so fonts applied after SetText reach the runs only with the next SetText.
 */
#include "media/text/text.h"

#include <algorithm>
#include <cstring>

#include "core/util/sjis.h"
#include "media/text/font_cache.h"
#include "media/text/kinsoku.h"
#include "platform/gfx/image.h"

IGaijiTable* g_GaijiTable = nullptr;

CText::CText()
    : fontFace("ＭＳ ゴシック"),
      textColor(plat::MakeColor(255, 255, 255)),
      edgeColor(plat::MakeColor(96, 96, 96)),
      shadowColor(plat::MakeColor(0, 0, 0)) {}

CText::~CText() {
    // The ruby and size-variant fonts, and a main font replaced by a second ApplyFont, stay
    // cached until the program ends.
    if (font != -1) ReleaseFont(font);
}

void CText::SetFontSize(int size) {
    if (size < 256) fontSize = size;
}

void CText::SetColor(uint32_t color) {
    textColor = color;
}

bool CText::ApplyFont() {
    // Size 28 gives a line height of 39 (39.2 truncated), ruby size 14 and a gap of 16.
    lineHeight = static_cast<int>(fontSize * 1.4);
    font = AcquireFont(fontFace, fontSize, thickness, fontType);
    rubySize = fontSize / 2;
    lineGap = rubySize + 2;
    return true;
}

bool CText::ApplyFontSet() {
    ApplyFont();
    rubyFont = AcquireFont(fontFace, fontSize / 2, thickness + 200, fontType);
    // Size 28 gives 42, 56, 21 and 14, the fonts that <FONT size 1, 2, -1 and -2 pick.
    variantSizes = {static_cast<int>(fontSize * 1.5), fontSize * 2, static_cast<int>(fontSize * 0.75),
                    static_cast<int>(fontSize * 0.5)};
    for (size_t i = 0; i < variantSizes.size(); ++i)
        variantFonts[i] = AcquireFont(fontFace, variantSizes[i], thickness, fontType);
    return true;
}

void CText::SetText(const std::string& text) {
    for (auto& line : lines) line.clear();
    // The buffer keeps what fits whole: at most 4095 bytes, never half a two-byte character.
    size_t n = 0, limit = std::min(std::strlen(text.c_str()), size_t(kTextBufferSize - 1));
    while (n < limit) {
        size_t len = SjisCharLen(text.c_str() + n);
        if (n + len > limit) break;
        n += len;
    }
    std::memcpy(textBuffer, text.data(), n);
    std::memset(textBuffer + n, 0, sizeof(textBuffer) - n);
    textLength = static_cast<int>(n);
    readPosition = 0;
    currentLine = 0;
    progress = 0;
    hangCount = 0;
    indent = 0;
    sourceText = text;
    // The first character is read only to test for an indent; readPosition is rewound so typing
    // starts at the beginning.
    if (IsIndentChar(NextChar())) indent = 1;
    readPosition = 0;
    Layout();
    done = 0;
}

std::string CText::NextChar() {
    if (readPosition >= textLength) return {};
    const char* p = textBuffer + readPosition;
    size_t len = SjisCharLen(p);
    readPosition += static_cast<int>(len);
    return std::string(p, len);
}
