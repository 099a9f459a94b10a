/*
 * Draws demo pictures through one Cairo context per Canvas over an ARGB32 image surface, then
 * reads the surface back as straight-alpha pixels and encodes them as PNG with the platform's
 * encoder. The path helpers add to the context's current path and leave it there for Fill,
 * FillKeep or Stroke, while Colour, Linear and Radial set the source that the next of these uses.
 * All text goes through a single FreeType face, loaded on first use and shared by every canvas,
 * with hinting turned off. The pixel readers flush the surface first, so drawing done directly
 * through Cr() is also seen.
 */
#include "tools/democommon/canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/display/frame_dump.h"

namespace vgdemo {
namespace {

// Cairo takes each component as 0..1, so every byte of 0xAARRGGBB is shifted out and divided by
// 255. Alpha is the top byte.
void SetSource(cairo_t* cr, uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

void AddStop(cairo_pattern_t* p, const Stop& s) {
    cairo_pattern_add_color_stop_rgba(p, s.at, ((s.argb >> 16) & 0xFF) / 255.0,
                                      ((s.argb >> 8) & 0xFF) / 255.0, (s.argb & 0xFF) / 255.0,
                                      (s.argb >> 24) / 255.0);
}

// One face for the whole run; the writers fail loudly when the font is missing, since every
// label they draw would otherwise be empty.
cairo_font_face_t* Face() {
    // The function-local static builds the face once, on the first call. If the font cannot be
    // loaded, the process exits instead of drawing empty labels.
    static cairo_font_face_t* face = [] {
        FT_Library lib = nullptr;
        FT_Face ft = nullptr;
        const std::string path = CanvasFontPath();
        if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, path.c_str(), 0, &ft) != 0) {
            std::fprintf(
                stderr,
                "canvas: cannot load the font %s (install fonts-ipafont-gothic or set VG_DEMO_FONT)\n",
                path.c_str());
            std::exit(1);
        }
        return cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
    }();
    return face;
}

// Cairo stores premultiplied colour, so each channel is divided by alpha, rounded by adding a/2
// and capped at 255. For example, alpha 128 with a stored red of 64 gives (64*255 + 64) / 128 =
// 128. Alpha 0 yields 0 and alpha 255 is returned unchanged.
uint32_t Unpremultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 0) return 0;
    if (a == 255) return p;
    auto ch = [&](int shift) { return std::min<uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a); };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

}  // namespace

std::string CanvasFontPath() {
    // A VG_DEMO_FONT set to an empty string counts as unset.
    if (const char* env = std::getenv("VG_DEMO_FONT"); env && *env) return env;
    return "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
}

Canvas::Canvas(int w, int h)
    : w_(w),
      h_(h),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)),
      cr_(cairo_create(surface_)) {
    // Grey antialiasing with no hinting and no hint metrics keeps glyph outlines and advances off
    // the pixel grid, matching the unhinted face.
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, o);
    cairo_font_options_destroy(o);
    cairo_set_font_face(cr_, Face());
    // Round joins and caps apply to every stroke on this canvas.
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

Canvas& Canvas::Colour(uint32_t argb) {
    SetSource(cr_, argb);
    return *this;
}

// The SOURCE operator replaces pixels instead of blending, so a transparent colour really clears.
// The restore brings back the previous operator and source.
Canvas& Canvas::Clear(uint32_t argb) {
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    SetSource(cr_, argb);
    cairo_paint(cr_);
    cairo_restore(cr_);
    return *this;
}

Canvas& Canvas::Linear(double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    for (const Stop& s : stops) AddStop(p, s);
    cairo_set_source(cr_, p);
    // The context keeps its own reference to the pattern, so the local one can be released
    // straight away.
    cairo_pattern_destroy(p);
    return *this;
}

Canvas& Canvas::Radial(double cx, double cy, double r0, double r1, std::initializer_list<Stop> stops) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1);
    for (const Stop& s : stops) AddStop(p, s);
    cairo_set_source(cr_, p);
    cairo_pattern_destroy(p);
    return *this;
}

Canvas& Canvas::Rect(double x, double y, double w, double h) {
    cairo_rectangle(cr_, x, y, w, h);
    return *this;
}

Canvas& Canvas::RoundRect(double x, double y, double w, double h, double r) {
    // The radius is clamped to half the smaller side: r = 30 on a 36-wide box becomes 18, which
    // gives fully round ends.
    r = std::min({r, w / 2, h / 2});
    // The new sub-path keeps the first arc from being joined by a line to an earlier current
    // point. The corners then run clockwise from the top right.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr_, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr_, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr_);
    return *this;
}

Canvas& Canvas::Circle(double cx, double cy, double r) {
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, cx, cy, r, 0, 2 * M_PI);
    cairo_close_path(cr_);
    return *this;
}

// A unit circle is scaled to rx by ry. The path stays in device space after the restore, so a
// later Stroke has an even width all round.
Canvas& Canvas::Ellipse(double cx, double cy, double rx, double ry) {
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr_);
    cairo_restore(cr_);
    return *this;
}

Canvas& Canvas::Poly(const std::vector<double>& xy) {
    // Fewer than two points add nothing, and an odd trailing coordinate is ignored.
    if (xy.size() < 4) return *this;
    cairo_move_to(cr_, xy[0], xy[1]);
    for (size_t i = 2; i + 1 < xy.size(); i += 2) cairo_line_to(cr_, xy[i], xy[i + 1]);
    cairo_close_path(cr_);
    return *this;
}

Canvas& Canvas::Poly(std::initializer_list<double> xy) {
    return Poly(std::vector<double>(xy));
}

// Vertices alternate between the outer and inner radius, each pi/points apart starting at -pi/2,
// which points up since y grows down. Five points give 10 vertices 36 degrees apart.
Canvas& Canvas::Star(double cx, double cy, double outer, double inner, int points, double turn) {
    std::vector<double> xy;
    for (int i = 0; i < points * 2; ++i) {
        const double r = (i % 2) ? inner : outer;
        const double a = turn - M_PI / 2 + i * M_PI / points;
        xy.push_back(cx + r * std::cos(a));
        xy.push_back(cy + r * std::sin(a));
    }
    return Poly(xy);
}

Canvas& Canvas::Fill() {
    cairo_fill(cr_);
    return *this;
}

Canvas& Canvas::FillKeep() {
    cairo_fill_preserve(cr_);
    return *this;
}

Canvas& Canvas::Stroke(double width) {
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
    return *this;
}

Canvas& Canvas::Glow(double cx, double cy, double r, uint32_t argb) {
    const uint32_t clear = argb & 0x00FFFFFF;
    // Alpha halves at 0.4 of the radius (0xFF becomes 0x7F). The gradient fades to the same colour
    // at zero alpha, so the rim does not darken.
    Radial(cx, cy, 0, r, {{0, argb}, {0.4, (((argb >> 24) / 2) << 24) | clear}, {1, clear}});
    Circle(cx, cy, r);
    return Fill();
}

void Canvas::SetFont(double size) {
    cairo_set_font_face(cr_, Face());
    cairo_set_font_size(cr_, size);
}

double Canvas::TextWidth(double size, const std::string& utf8) {
    SetFont(size);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, utf8.c_str(), &e);
    // The pen advance is used rather than the ink extents, so alignment follows where the next
    // text would start.
    return e.x_advance;
}

Canvas& Canvas::Text(double x, double y, double size, const std::string& utf8, uint32_t argb, Align align) {
    const double w = TextWidth(size, utf8);
    // Centred text 100 wide at x = 300 starts at 250, and Right would start it at 200.
    const double left = align == Align::Left ? x : align == Align::Centre ? x - w / 2 : x - w;
    SetSource(cr_, argb);
    cairo_move_to(cr_, left, y);
    cairo_show_text(cr_, utf8.c_str());
    // show_text leaves a current point at the end of the text, and clearing it keeps the next path
    // from starting there.
    cairo_new_path(cr_);
    return *this;
}

Canvas& Canvas::OutlinedText(double x, double y, double size, const std::string& utf8, uint32_t argb,
                             uint32_t edgeArgb, double edge, Align align) {
    const double w = TextWidth(size, utf8);
    const double left = align == Align::Left ? x : align == Align::Centre ? x - w / 2 : x - w;
    cairo_move_to(cr_, left, y);
    cairo_text_path(cr_, utf8.c_str());
    SetSource(cr_, edgeArgb);
    // Half of the stroke falls inside the glyph, where the fill drawn afterwards covers it, so the
    // width is doubled to leave `edge` pixels showing outside.
    cairo_set_line_width(cr_, edge * 2);
    cairo_stroke_preserve(cr_);
    SetSource(cr_, argb);
    cairo_fill(cr_);
    return *this;
}

Canvas& Canvas::CentredText(double x, double y, double w, double h, double size, const std::string& utf8,
                            uint32_t argb) {
    // The font's capitals sit about 0.36 of the size above the middle of the box.
    return Text(x + w / 2, y + h / 2 + size * 0.36, size, utf8, argb, Align::Centre);
}

Canvas& Canvas::Paste(Canvas& other, double x, double y, double scale, double alpha) {
    // The flush makes sure any drawing still pending on the other surface is in its pixels before
    // that surface is used as a source.
    cairo_surface_flush(other.surface_);
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, scale, scale);
    cairo_set_source_surface(cr_, other.surface_, 0, 0);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
    return *this;
}

// Surface rows are `stride` bytes apart, which may exceed w*4, while the result is packed w pixels
// per row.
std::vector<uint32_t> Canvas::Pixels() {
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    std::vector<uint32_t> px(static_cast<size_t>(w_) * h_);
    for (int y = 0; y < h_; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w_; ++x) px[static_cast<size_t>(y) * w_ + x] = Unpremultiply(row[x]);
    }
    return px;
}

uint32_t Canvas::Pixel(int x, int y) {
    // A point outside the canvas reads as 0, which is transparent black.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    return Unpremultiply(reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x]);
}

// Png encodes the unpremultiplied pixels from Pixels.
std::vector<uint8_t> Canvas::Png() {
    std::vector<uint32_t> px = Pixels();
    plat::gfx::Surface s{px.data(), w_, h_, w_, true};
    return plat::detail::EncodePng(s);
}

}  // namespace vgdemo
