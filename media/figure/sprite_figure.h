// A number drawn with the digit motions of a sprite (0-9 the digits, 10 plus, 11 minus),
// counting toward a newly set value like CFigure, with an optional pop and sign.
#pragma once

#include <cstdint>
#include <string>

class CSprite;

class CSpriteFigure {
public:
    static constexpr int kPlusMotion = 10;
    static constexpr int kMinusMotion = 11;
    static constexpr float kMaxRemainder = 1000000.0f;

    CSpriteFigure() = default;
    virtual ~CSpriteFigure() = default;
    CSpriteFigure(const CSpriteFigure&) = delete;
    CSpriteFigure& operator=(const CSpriteFigure&) = delete;

    // Starts counting from the old value toward v (at most a million steps away); no counting in
    // sign mode.
    void SetValue(int64_t v);
    // Sets v showing value - 1 for one draw (none in sign mode).
    void SetValueNow(int64_t v);
    // Draws the number right-aligned at rightX (plus offsets and (x, y)) with the sprite at frame
    // 0, alpha / 255, blend kind 0; nothing unless visible. Counts one step as it draws.
    void Draw(int x, int y);
    // Draws what the count shows now and changes nothing: for owners that count in their update
    // (Advance), so that a frame left undrawn changes nothing later frames show.
    void DrawStill(int x, int y);
    // One frame of counting and of the pop, as a draw would have done it.
    void Advance();
    // The text the count shows now.
    std::string ShownText() const;
    // With fade on: alpha moves by alphaStep; below 0 it stays 0 and the figure turns invisible.
    void StepFade();

    CSprite* sprite = nullptr;  // not owned
    int32_t digitWidth = 16;
    bool signMode = false;
    int64_t value = 0;
    float remainder = 0.0f;
    std::string text = "0";
    int32_t rightX = 0;
    int32_t offsetY = 0;
    int32_t alpha = 255;
    int32_t alphaStep = -12;
    float scale = 1.0f;
    int32_t popCounter = 0;  // counts down per character drawn; the digits swell while it runs
    int32_t offsetX = 0;
    int32_t offsetY2 = 0;
    bool visible = true;
    int32_t spacing = -2;
    bool firstDigitScaled = false;
    float firstDigitScale = 1.0f;
    int32_t groupSize = 0;
    int32_t groupGap = 0;
    bool fade = false;  // StepFade moves the alpha only while this is set

protected:
    // Selects the motion (when the sprite holds it) and draws the sprite there.
    virtual void DrawMotion(int motion, int x, int y, float drawAlpha, float drawScale);

private:
    void DrawText(const std::string& shown, int x, int y);
};
