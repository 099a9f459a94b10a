// CText, the one text renderer: a font from the shared cache, markup laid out into runs with
// typewriter reveal positions, kinsoku line breaking, ruby, picture characters and the cues
// (sounds, music, shake) that fire as the reveal reaches them. Text is Shift-JIS.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CSurface;

// Run kinds.
enum TextRunKind : int {
    kRunFired = 0,  // a cue that has fired
    kRunGlyph = 1,
    kRunPicture = 2,
    kRunSe = 3,
    kRunSeStop = 4,
    kRunHse = 5,
    kRunHseStop = 6,
    kRunBgse = 7,
    kRunBgseStop = 8,
    kRunBghse = 9,
    kRunBghseStop = 10,
    kRunBgm = 11,
    kRunBgmOnce = 12,
    kRunBgmStop = 13,
    kRunShake = 14,
};

// One laid-out item: a glyph, a picture character or a cue.
struct TextRun {
    uint8_t visible = 1;
    int kind = kRunGlyph;
    int font = -1;
    int reveal = 0;    // typewriter ticks after which it is drawn or fires
    std::string text;  // the glyph's character, or the ruby text
    int x = 0, y = 0;  // relative to the text object's origin
    int yOffset = 0;   // of the current font size variant
    int size = 0;      // font size used for line advances
    int thickness = 0;
    uint32_t color = 0;
    float opacity = 1.0f;
    float fade = 1.0f;  // grows by 0.1 per draw while below 1
    uint8_t edge = 0;
    uint32_t edgeColor = 0;
    uint8_t shadow = 0;
    uint32_t shadowColor = 0;
    int picture = 0;     // picture characters: number in the gaiji table
    std::string file;    // sound cues
    int shakePower = 0;  // shake cue: pixels
    int shakeTime = 0;   // shake cue: frames
    int loopIn = 0;      // looping music cue: loop position
};

// Where text cues go as the reveal reaches them. This base does nothing (the null version);
// the media layer's default plays sound effects and shakes the screen, and the adventure engine
// adds the remembered background sounds and music.
class CTextCueSink {
public:
    virtual ~CTextCueSink() = default;
    virtual void PlaySe(const std::string& file) {}  // once
    virtual void StopSe() {}
    virtual void PlayHse(const std::string& file) {}  // once
    virtual void StopHse() {}
    virtual void PlayBgseRemembered(int loop, const std::string& file) {}
    virtual void StopBgse() {}
    virtual void PlayBghseRemembered(int loop, const std::string& file) {}
    virtual void StopBghse() {}
    virtual void PlayBgmRemembered(bool loop, int loopIn, bool force, const std::string& file) {}
    virtual void StopBgm() {}
    virtual void Shake(int frames, int amplitude) {}
};

// The cue sink every text object fires into; nullptr sets the media layer's default back.
// Returns the sink that was set before.
CTextCueSink* SetTextCueSink(CTextCueSink* sink);
CTextCueSink& TextCueSink();

// The picture characters ("gaiji"), filled from the system layout by the adventure engine.
// Without a table, or for a number without a picture, nothing is drawn.
class IGaijiTable {
public:
    virtual ~IGaijiTable() = default;
    virtual CSurface* GetGaiji(int number) = 0;
};
extern IGaijiTable* g_GaijiTable;

class CText {
public:
    static constexpr int kTextBufferSize = 4096;
    static constexpr int kLineStrings = 20;

    CText();
    virtual ~CText();
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;

    void SetFontSize(int size);  // below 256 only; a font operation must follow
    void SetColor(uint32_t color);
    bool ApplyFont();
    bool ApplyFontSet();  // also the ruby and size-variant fonts <RUBY and <FONT need
    void SetText(const std::string& text);
    // The next character of the text buffer (empty at the end) for the plain typewriter.
    std::string NextChar();

    // Draws the runs whose reveal position is within count and fires the cues reached.
    void DrawRuns(float x, float y, int count);
    // The plain typewriter for text without markup: lines grow as count grows.
    void DrawProgressive(float x, float y, int count, float alpha);
    // The typing of DrawProgressive without drawing: the line strings grow until count; an owner
    // that types in its update calls this there and draws with DrawLines.
    void Reveal(int count);
    // The width of the line the typing stands on.
    int RevealedLineWidth() const;
    // Every character has been typed, or the typing filled the last line it may use.
    bool IsFullyRevealed() const {
        return done != 0 || readPosition >= textLength || currentLine >= std::min(lineCountLimit, kLineStrings);
    }
    void DrawLines(float x, float y, float alpha);
    // The whole source text in one line, markup included.
    void Draw(float x, float y, float alpha);

    // ---- state the owner sets or reads ----
    std::vector<TextRun> runs;
    int font = -1;
    std::string fontFace;
    int fontSize = 28;
    int thickness = 4;
    int fontType = 2;
    uint32_t textColor;
    uint32_t edgeColor;
    uint32_t shadowColor;
    int vertical = 0;
    int x = 0, y = 0;
    int areaWidth = 1000, areaHeight = 600;
    std::array<int, 4> variantFonts{-1, -1, -1, -1};  // 1.5, 2, 0.75 and 0.5 times the size
    std::array<int, 4> variantSizes{0, 0, 0, 0};
    int rubySize = 8;
    int lineGap = 10;
    int rubyFont = -1;
    uint8_t done = 0;
    uint8_t edge = 0, shadow = 0;
    std::array<std::string, kLineStrings> lines;
    std::string sourceText;
    char textBuffer[kTextBufferSize] = {};
    int readPosition = 0;
    int currentLine = 0;
    int textLength = 0;
    int step = 3;
    int64_t progress = 0;
    int lineHeight = 28;
    int endX = 0, endY = 0;
    int hangCount = 0;
    int lineByteLimit = 54;
    int lineCountLimit = 100;
    uint8_t indent = 0;

    // What the last layout found wrong in its markup (empty when nothing); reported once per
    // layout to the error log.
    std::string markupProblem;

private:
    void Layout();
    void DrawGlyphRun(const TextRun& run, float px, float py);
    void FireCue(TextRun& run);
};
