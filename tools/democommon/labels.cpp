/*
 * Builds the demo's labelled buttons from two fixed looks: a rounded panel filled with a
 * top-to-bottom gradient and ringed by a rim, with the word centred over it, returned as PNG
 * bytes.
 */
#include "tools/democommon/labels.h"

namespace vgdemo {

ButtonLook RestLook(double size) {
    return {0xE02A4070u, 0xE01A2848u, 0xFF8098C8u, 0xFFFFFFFFu, size};
}

ButtonLook PointedLook(double size) {
    // The sixth value sets the rim to 3 pixels, one wider than the resting look's default of 2.
    return {0xF04A70B0u, 0xF0305088u, 0xFFFFF0B0u, 0xFFFFE890u, size, 3};
}

void Panel(Canvas& c, double x, double y, double w, double h, uint32_t top, uint32_t bottom, uint32_t rim,
           double radius, double rimWidth) {
    // Insetting by half the rim width keeps a rim stroked along this outline inside the box (x, y,
    // w, h).
    const double inset = rimWidth / 2;
    c.RoundRect(x + inset, y + inset, w - rimWidth, h - rimWidth, radius);
    c.Linear(0, y, 0, y + h, {{0, top}, {1, bottom}});
    c.FillKeep();
    c.Colour(rim).Stroke(rimWidth);
}

std::vector<uint8_t> LabelButton(int w, int h, const std::string& utf8, const ButtonLook& look) {
    Canvas c(w, h);
    Panel(c, 0, 0, w, h, look.top, look.bottom, look.rim, look.radius, look.rimWidth);
    c.CentredText(0, 0, w, h, look.size, utf8, look.ink);
    return c.Png();
}

}  // namespace vgdemo
