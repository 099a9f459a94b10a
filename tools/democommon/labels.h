// Labelled interface pictures for the demo's writers: buttons and plates that carry their word
// in the game's font (tools/democommon/canvas.h), so every control says what it does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/democommon/canvas.h"

namespace vgdemo {

// How a labelled button looks: its fill from top to bottom, its rim, its word's colour and size.
struct ButtonLook {
    uint32_t top, bottom, rim, ink;
    double size;
    double rimWidth = 2;
    double radius = 8;
};

// The demo's two looks of a button: at rest and pointed at (brighter, a light rim, gold word).
ButtonLook RestLook(double size);
ButtonLook PointedLook(double size);

// A w x h button with `utf8` centred on it.
std::vector<uint8_t> LabelButton(int w, int h, const std::string& utf8, const ButtonLook& look);

// Draws a rounded panel with a rim onto the canvas (the plates and frames of the menus).
void Panel(Canvas& c, double x, double y, double w, double h, uint32_t top, uint32_t bottom, uint32_t rim,
           double radius = 10, double rimWidth = 2);

// `text` (a UTF-8 literal, u8"...") as the std::string the canvas draws.
inline std::string U8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

}  // namespace vgdemo
