/*
 * Digit-picture numbers that count toward a new value. SetValue stores the old-minus-new
 * difference in remainder. Each Draw rebuilds the text from value plus that rest and shrinks the
 * rest by 25/27, then draws the characters right to left from rightX. FigureText is shared with
 * the sprite figure.
 */
#include "media/figure/figure.h"

#include <cinttypes>
#include <cstdio>
#include <limits>

namespace {

std::string Decimal(int64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%" PRId64, v);
    return buf;
}

// value + int(remainder), kept inside the 64-bit range.
int64_t Shown(int64_t value, float remainder) {
    // Summed in 128 bits so that values near the int64 limits clamp instead of wrapping.
    __int128 v = static_cast<__int128>(value) + static_cast<int64_t>(remainder);
    if (v > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (v < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

}  // namespace

std::string FigureText(int64_t value, float remainder) {
    return Decimal(Shown(value, remainder));
}

void CFigure::Load(const std::string& prefix) {
    for (int d = 0; d < 10; ++d)
        digits[d].Load(false, true, true, prefix + static_cast<char>('0' + d) + ".png");
    visible = true;
}

void CFigure::SetValue(int32_t v) {
    // The difference is taken in 64 bits: from INT32_MAX to -1 it does not wrap.
    remainder = static_cast<float>(static_cast<int64_t>(value) - v);
    value = v;
    text = Decimal(v);
}

void CFigure::Draw(int x, int y) {
    if (!visible) return;
    if (remainder != 0.0f) {
        // Once the rest is below 1 in size, the truncation shows the value itself.
        text = FigureText(value, remainder);
        remainder *= kFigureCountFactor;
    }
    float pen = static_cast<float>(rightX);
    int previous = 0;  // the digit drawn just before (to the right)
    const int count = static_cast<int>(text.size());
    for (int i = count - 1, drawn = 1; i >= 0; --i, ++drawn) {
        float drawnScale = firstDigitScaled && i == 0 ? firstDigitScale : scale;
        // Truncated to hundredths, so 1.237 draws at 1.23.
        float percentScale = static_cast<float>(static_cast<int>(drawnScale * 100.0f)) / 100.0f;
        int digit = previous;
        if (text[i] != '-') {
            digit = text[i] - '0';
            if (digit < 0) digit = 0;
            if (digit > 9) digit = 9;
        }
        CSurface& picture = digits[digit];
        picture.DrawScaled(pen + offsetX + x, static_cast<float>(offsetY + offsetY2 + y), percentScale,
                           percentScale, alpha / 256.0f, true);
        previous = digit;
        // With groupSize 3, "1234567" gets a gap after its 3rd and 6th characters from the right.
        if (groupSize > 0 && (drawn == groupSize || drawn == groupSize * 2 || drawn == groupSize * 3))
            pen -= groupGap * scale;
        // Steps by the plain scale, even for a first digit drawn at firstDigitScale.
        pen -= (spacing + picture.width) * scale;
    }
}
