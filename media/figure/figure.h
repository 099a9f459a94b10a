// Numbers drawn digit by digit from pictures, counting toward a newly set value: the shown
// number starts at the old value and approaches the new one by 25/27 of the rest on every draw.
#pragma once

#include <cstdint>
#include <string>

#include "media/surface.h"

// The share of the counting rest kept by each draw (25/27).
constexpr float kFigureCountFactor = 0.9259259f;

// Decimal text of the value shown while counting: value + the rest truncated toward zero.
std::string FigureText(int64_t value, float remainder);

// A number drawn from the ten digit pictures prefix + "0.png" .. prefix + "9.png". Owners place
// it by writing the public fields.
class CFigure {
public:
    CFigure() = default;
    virtual ~CFigure() = default;
    CFigure(const CFigure&) = delete;
    CFigure& operator=(const CFigure&) = delete;

    // Loads the ten digits from the data folder and makes the figure visible (a missing digit
    // reports itself and is left out of the drawing).
    void Load(const std::string& prefix);
    // Starts counting from the old value toward v.
    void SetValue(int32_t v);
    // Draws the number right-aligned at rightX (plus offsets and (x, y)), each digit centred in
    // its scaled box at alpha / 256; nothing unless visible.
    void Draw(int x, int y);

    CSurface digits[10];
    int32_t value = 0;
    float remainder = 0.0f;  // the part of the last change still to be counted off
    std::string text = "0";
    int32_t rightX = 0;
    int32_t offsetY = 0;
    int32_t alpha = 255;
    float scale = 1.0f;
    int32_t offsetX = 0;
    int32_t offsetY2 = 0;
    bool visible = false;
    int32_t spacing = -2;  // added to each digit's width when stepping left
    bool firstDigitScaled = false;
    float firstDigitScale = 1.0f;  // the leftmost character's scale when firstDigitScaled
    int32_t groupSize = 0;         // 0: no groups; else a gap after the 1st, 2nd and 3rd group from the right
    int32_t groupGap = 0;
};
