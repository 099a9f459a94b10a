// A Cairo canvas for the demo's data writers: anti-aliased paths, gradients and text in the
// game's font, turned into the same PNG bytes on every run.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vgdemo {

// One colour stop of a gradient: offset 0..1 and colour 0xAARRGGBB.
struct Stop {
    double at;
    uint32_t argb;
};

enum class Align { Left, Centre, Right };

class Canvas {
public:
    Canvas(int w, int h);  // every pixel transparent
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int Width() const { return w_; }
    int Height() const { return h_; }
    // The Cairo context, for anything the helpers below do not cover.
    cairo_t* Cr() { return cr_; }

    // The source colour 0xAARRGGBB for the next fill or stroke.
    Canvas& Colour(uint32_t argb);
    // Every pixel set to `argb` (no blending).
    Canvas& Clear(uint32_t argb);
    // A linear or radial gradient as the source for the next fill or stroke.
    Canvas& Linear(double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops);
    Canvas& Radial(double cx, double cy, double r0, double r1, std::initializer_list<Stop> stops);

    // Paths (added to the current path; Fill/Stroke use and clear it).
    Canvas& Rect(double x, double y, double w, double h);
    Canvas& RoundRect(double x, double y, double w, double h, double r);
    Canvas& Circle(double cx, double cy, double r);
    Canvas& Ellipse(double cx, double cy, double rx, double ry);
    // A closed polygon through the points {x0, y0, x1, y1, ...}.
    Canvas& Poly(std::initializer_list<double> xy);
    Canvas& Poly(const std::vector<double>& xy);
    // A star of `points` points between radii `inner` and `outer`, first point straight up.
    Canvas& Star(double cx, double cy, double outer, double inner, int points, double turn = 0);
    Canvas& Fill();
    Canvas& FillKeep();  // fills and keeps the path for a following Stroke
    Canvas& Stroke(double width);

    // A soft glow: a radial gradient from `argb` at the centre to transparent at `r`.
    Canvas& Glow(double cx, double cy, double r, uint32_t argb);

    // Text in the game's font, `size` pixels, baseline at y. UTF-8.
    Canvas& Text(double x, double y, double size, const std::string& utf8, uint32_t argb,
                 Align align = Align::Left);
    // The same with an outline of `edge` pixels in `edgeArgb` behind it.
    Canvas& OutlinedText(double x, double y, double size, const std::string& utf8, uint32_t argb,
                         uint32_t edgeArgb, double edge, Align align = Align::Left);
    // The advance width of the text at `size`.
    double TextWidth(double size, const std::string& utf8);
    // Text centred in the box (x, y, w, h) both ways.
    Canvas& CentredText(double x, double y, double w, double h, double size, const std::string& utf8,
                        uint32_t argb);

    // Another canvas drawn at (x, y), scaled by `scale`, with `alpha` opacity.
    Canvas& Paste(Canvas& other, double x, double y, double scale = 1, double alpha = 1);

    // The pixel at (x, y) as straight 0xAARRGGBB.
    uint32_t Pixel(int x, int y);
    // Straight-alpha 0xAARRGGBB pixels, row by row.
    std::vector<uint32_t> Pixels();
    // The picture as PNG bytes (the same bytes for the same drawing, every run).
    std::vector<uint8_t> Png();

private:
    void SetFont(double size);
    int w_, h_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// The font file the canvas draws text with: $VG_DEMO_FONT, or IPA Gothic from
// fonts-ipafont-gothic (the file the demo ships as its font).
std::string CanvasFontPath();

}  // namespace vgdemo
