/*
 * Draws annotated maps of a game's layout XML: for each screen the layout describes, a 1280 x 720
 * sheet shows that screen's pictures from the data folder at the layout's coordinates, each framed
 * by a coloured mark whose label quotes the attributes that placed it. Sheet owns one canvas
 * (background, 40-pixel grid, caption strip) and a colour counter that Mark, Point and Callout
 * advance in turn. Drawing keeps the parsed document and the data folder, and builds one Picture
 * per screen. DrawLayoutPictures parses the text and always draws the message sheet. It adds the
 * other sheets only when Top finds their element.
 */
#include "tools/layoutmap/layout_map.h"

#include <cairo.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "tools/democommon/canvas.h"
#include "tools/democommon/demo_files.h"
#include "tools/democommon/labels.h"

namespace layoutmap {
namespace {

// kCaption is a strip below the 720 screen lines that holds the sheet's title, so the canvas is
// 1280 x 764.
constexpr int kWidth = 1280, kHeight = 720, kCaption = 44;
constexpr double kLabelSize = 15;

// The marks' colours, one element after another.
constexpr uint32_t kMarks[] = {0xFFFF6B6B, 0xFF4FD1FF, 0xFFFFD84F, 0xFF7CFF6B,
                               0xFFFF8AE2, 0xFFFFA94F, 0xFFB69CFF};

// The first child of that name (any name: nullptr).
const TiXmlElement* Child(const TiXmlElement* e, const char* name) {
    // A null parent gives null, so nested calls such as Child(Child(window, "button"), nullptr)
    // run safely when the outer element is absent.
    if (!e) return nullptr;
    return name ? e->FirstChildElement(name) : e->FirstChildElement();
}

// `absent` is returned for a null element, a missing attribute or one that QueryIntAttribute
// cannot read as an integer. The default 0 puts an unplaced part at its parent's corner.
int Int(const TiXmlElement* e, const char* name, int absent = 0) {
    int v = 0;
    return e && e->QueryIntAttribute(name, &v) == TIXML_SUCCESS ? v : absent;
}

// Gives an empty string for a null element or a missing attribute; Image treats an empty name as
// unreadable and draws its placeholder frame.
std::string Text(const TiXmlElement* e, const char* name) {
    const char* v = e ? e->Attribute(name) : nullptr;
    return v ? v : "";
}

// " x=240 y=470": the attributes' values as the layout gives them.
std::string Attrs(const TiXmlElement* e, std::initializer_list<const char*> names) {
    // Names the element lacks are skipped, so the result may be empty; otherwise it starts with a
    // space, which callers strip with substr(1) when quoting it in brackets.
    std::string out;
    // The replacement swaps one byte for three UTF-8 bytes, so the next search starts at at + 3,
    // just past the inserted character.
    for (const char* n : names)
        if (const char* v = e ? e->Attribute(n) : nullptr) out += std::string(" ") + n + "=" + v;
    // The game's font draws '\\' as a yen sign: a path shows the full-width backslash.
    for (size_t at = out.find('\\'); at != std::string::npos; at = out.find('\\', at + 3))
        out.replace(at, 1, "\xEF\xBC\xBC");
    return out;
}

// Where the label of a mark goes, from the frame's top-left corner.
enum class At { Above, Below, Right, Inside, InsideBottom };

// A picture's or a frame's width and height in pixels.
struct Size {
    double w = 0, h = 0;
};

// One sheet: the canvas, the data folder pictures are read from, and the index of the next mark
// colour.
class Sheet {
public:
    Sheet(std::string dataFolder, const std::string& title, const std::string& shownAs)
        : data_(std::move(dataFolder)), canvas_(kWidth, kHeight + kCaption) {
        // A trailing '/' is added unless the folder is empty or already ends in one.
        if (!data_.empty() && data_.back() != '/') data_ += '/';
        canvas_.Clear(0xFF0E131D);
        canvas_.Colour(0xFF1B2333).Rect(0, 0, kWidth, kHeight).Fill();
        canvas_.Colour(0xFF232E42);
        // Grid lines every 40 pixels: 31 columns (x 40..1240) and 17 rows (y 40..680), inside the
        // screen area only.
        for (int x = 40; x < kWidth; x += 40) canvas_.Rect(x, 0, 1, kHeight).Fill();
        for (int y = 40; y < kHeight; y += 40) canvas_.Rect(0, y, kWidth, 1).Fill();
        // Title at the left and source at the right, both on a baseline 29 pixels into the caption
        // strip.
        canvas_.Text(16, kHeight + 29, 18, title, 0xFFE8EEF8);
        canvas_.Text(kWidth - 16, kHeight + 29, 14, "drawn from " + shownAs + " (1280 x 720)", 0xFF8A97AD,
                     vgdemo::Align::Right);
    }

    // The picture of the data folder at (x, y); a frame of `missing` size when it cannot be read.
    Size Image(const std::string& file, double x, double y, Size missing = {120, 40}) {
        // Paints the PNG at its own size with (x, y) as its top-left corner and returns that size.
        // On an empty name or a failed load it outlines a faint `missing` box instead and returns
        // `missing`, so the caller can mark the same place either way.
        if (!file.empty()) {
            const std::string path = vgdemo::OnDisk(data_, file);
            cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
            if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) {
                const Size size{double(cairo_image_surface_get_width(picture)),
                                double(cairo_image_surface_get_height(picture))};
                cairo_t* cr = canvas_.Cr();
                cairo_save(cr);
                cairo_set_source_surface(cr, picture, x, y);
                cairo_paint(cr);
                cairo_restore(cr);
                cairo_surface_destroy(picture);
                return size;
            }
            // Reached only on a failed load; the surface cairo returned is destroyed here too.
            cairo_surface_destroy(picture);
        }
        canvas_.Colour(0x60FFFFFF).Rect(x, y, missing.w, missing.h).Stroke(1);
        return missing;
    }

    // Text in the game's font with its baseline `size` below (x, y), as the engine places text.
    void Words(double x, double y, double size, const std::string& utf8, uint32_t argb = 0xFFFFFFFF) {
        // The baseline sits 0.88 size below y: size 24 at y 100 gives a baseline at 121.12.
        canvas_.OutlinedText(x, y + size * 0.88, size, utf8, argb, 0xFF102040, 2);
    }

    // A frame around (x, y, w, h) in the next colour, with its label.
    void Mark(double x, double y, Size size, const std::string& label, At at = At::Above) {
        // The post-increment cycles through the seven colours: the eighth mark reuses the first.
        const uint32_t colour = kMarks[next_++ % std::size(kMarks)];
        // Inset by half a pixel and at least 1 wide and high, so a 1 x 1 point still gets a
        // visible frame.
        canvas_.Colour(colour)
            .Rect(x + 0.5, y + 0.5, std::max(1.0, size.w - 1), std::max(1.0, size.h - 1))
            .Stroke(2);
        const double w = canvas_.TextWidth(kLabelSize, label) + 12, h = 22;
        // Default Above: the 22-high box ends 2 pixels above the frame. With Right, a frame at y
        // 100 that is 40 high puts the box at y 109, centred beside it.
        double lx = x, ly = y - h - 2;
        if (at == At::Below) ly = y + size.h + 2;
        if (at == At::Right) lx = x + size.w + 6, ly = y + (size.h - h) / 2;
        if (at == At::Inside) lx = x + 4, ly = y + 4;
        if (at == At::InsideBottom) lx = x + 4, ly = y + size.h - h - 4;
        // Keeps the label inside the screen area with a 2-pixel margin. A 300-wide label wanted at
        // x 1100 moves to x 978.
        lx = std::clamp(lx, 2.0, kWidth - w - 2);
        ly = std::clamp(ly, 2.0, kHeight - h - 2);
        canvas_.Colour(colour).RoundRect(lx, ly, w, h, 4).Fill();
        canvas_.Text(lx + 6, ly + 16, kLabelSize, label, 0xFF101418);
    }

    // A point: a small cross with its label to the right.
    void Point(double x, double y, const std::string& label, At at = At::Right) {
        // The cross takes the colour at the counter. The decrement here and Mark's increment leave
        // the counter where it was before Point.
        const uint32_t colour = kMarks[next_ % std::size(kMarks)];
        canvas_.Colour(colour).Rect(x - 6, y - 1, 13, 3).Fill().Rect(x - 1, y - 6, 3, 13).Fill();
        --next_;  // the mark below takes the same colour
        Mark(x, y, {1, 1}, label, at);
    }

    // A point and its label at (lx, ly), joined by a line.
    void Callout(double x, double y, const std::string& label, double lx, double ly) {
        // Callout places its label box exactly at (lx, ly), unclamped, and advances the counter
        // only after drawing.
        const uint32_t colour = kMarks[next_ % std::size(kMarks)];
        canvas_.Colour(colour);
        cairo_t* cr = canvas_.Cr();
        cairo_move_to(cr, x, y);
        // The line ends at the left edge of the label box, 11 pixels down, which is the middle of
        // its 22-pixel height.
        cairo_line_to(cr, lx, ly + 11);
        canvas_.Stroke(1.5);
        canvas_.Rect(x - 6, y - 1, 13, 3).Fill().Rect(x - 1, y - 6, 3, 13).Fill();
        const double w = canvas_.TextWidth(kLabelSize, label) + 12;
        canvas_.RoundRect(lx, ly, w, 22, 4).Fill();
        canvas_.Text(lx + 6, ly + 16, kLabelSize, label, 0xFF101418);
        ++next_;
    }

    // Lets a screen draw straight on the sheet, as Slots does for its thumbnail and its note.
    vgdemo::Canvas& Canvas() { return canvas_; }
    std::vector<uint8_t> Png() { return canvas_.Png(); }

private:
    std::string data_;
    vgdemo::Canvas canvas_;
    // Shared by Mark, Point and Callout, so colours follow the order of the calls.
    size_t next_ = 0;
};

// Holds a reference to the document, which must outlive the Drawing. DrawLayoutPictures keeps both
// locally, and the document is declared first.
class Drawing {
public:
    Drawing(const std::string& dataFolder, const TiXmlDocument& doc, const std::string& shownAs)
        : data_(dataFolder), shownAs_(shownAs), doc_(doc) {}

    // As the engine finds a top-level element: at the top, else one level down (a layout wrapped
    // in an outer element).
    const TiXmlElement* Top(const char* name) const {
        if (const TiXmlElement* top = doc_.FirstChildElement(name)) return top;
        // Searches only one level down; the first top-level element with such a child wins.
        for (const TiXmlElement* top = doc_.FirstChildElement(); top; top = top->NextSiblingElement())
            if (const TiXmlElement* inner = top->FirstChildElement(name)) return inner;
        return nullptr;
    }

    Picture Message();
    Picture SystemMenu();
    Picture Slots();
    Picture Settings();
    Picture Grid(const char* element, const char* title, const char* file);

    std::string data_, shownAs_;
    const TiXmlDocument& doc_;
};

// The message window's picture goes at the layout's x, y. The page text, prompt, face point and
// buttons are placed from the window's corner, and so is the name plate.
Picture Drawing::Message() {
    Sheet s(data_, "The message window, the name plate and the choices", shownAs_);
    const TiXmlElement* window = Top("messagewindow");
    const double wx = Int(window, "x"), wy = Int(window, "y");
    const Size windowSize = s.Image(Text(window, "file"), wx, wy, {800, 200});
    const TiXmlElement* font = Child(window, "font");
    // The font size defaults to 24 and is clamped to 1..255.
    const double size = std::clamp(Int(font, "size", 24), 1, 255);
    const double fx = wx + Int(font, "x"), fy = wy + Int(font, "y");
    s.Words(fx, fy, size, vgdemo::U8(u8"こんにちは。これはヴェストリガルで"));
    // The second line is 1.4 sizes lower. The frame below is width / 2 characters of `size`
    // pixels, so width 40 and size 24 give 480 pixels. Its height is the `height` attribute taken
    // as pixels, 100 by default.
    s.Words(fx, fy + size * 1.4, size, vgdemo::U8(u8"つくる、はじめてのゲームです。"));
    // `width` counts bytes: two for a full-width character.
    s.Mark(fx, fy, {Int(font, "width", 40) / 2 * size, double(Int(font, "height", 100))},
           "messagewindow/font" + Attrs(font, {"x", "y", "width", "height", "size"}) + ": the page text",
           At::InsideBottom);
    if (const TiXmlElement* prompt = Child(window, "prompt")) {
        const double px = wx + Int(prompt, "x"), py = wy + Int(prompt, "y");
        s.Mark(px, py, s.Image(Text(prompt, "file"), px, py, {24, 24}),
               "messagewindow/prompt" + Attrs(prompt, {"x", "y"}), At::Below);
    }
    // The face window has no picture of its own here, only a point at its offset.
    if (const TiXmlElement* face = Child(window, "facewindow"))
        s.Point(wx + Int(face, "x"), wy + Int(face, "y"),
                "messagewindow/facewindow" + Attrs(face, {"x", "y"}));
    // Each child of <button> is treated as a button drawn with its `normal` picture, except
    // <sound>, which is skipped.
    for (const TiXmlElement* b = Child(Child(window, "button"), nullptr); b; b = b->NextSiblingElement()) {
        if (std::strcmp(b->Value(), "sound") == 0) continue;
        const double bx = wx + Int(b, "x"), by = wy + Int(b, "y");
        s.Mark(bx, by, s.Image(Text(b, "normal"), bx, by, {60, 30}),
               std::string("messagewindow/button/") + b->Value() + Attrs(b, {"x", "y"}), At::Above);
    }
    // The window's own frame is marked after its parts, with its label below it.
    s.Mark(wx, wy, windowSize, "messagewindow" + Attrs(window, {"file", "x", "y"}), At::Below);

    // The plate is the <plate> of the top-level <name>, placed from the window's corner.
    const TiXmlElement* plate = Child(Top("name"), "plate");
    if (plate) {
        const double px = wx + Int(plate, "x"), py = wy + Int(plate, "y");
        const Size plateSize = s.Image(Text(plate, "default"), px, py, {160, 34});
        // A missing or zero `fontsize` falls back to the window's font size.
        const double nameSize = Int(plate, "fontsize") > 0 ? Int(plate, "fontsize") : size;
        s.Words(px + Int(plate, "textx"), py + Int(plate, "texty"), nameSize, vgdemo::U8(u8"ガイド"));
        s.Mark(px, py, plateSize,
               "name/plate" + Attrs(plate, {"x", "y"}) + " (from the window), default" +
                   Attrs(plate, {"textx", "texty"}) + ": the name");
    }

    const TiXmlElement* select = Top("select");
    // Without a <select> the sheet holds only the window and the plate.
    if (!select) return {"layout-message.png", s.Png()};
    const TiXmlElement* base = Child(select, "base");
    const TiXmlElement* bar = Child(select, "bar");
    const TiXmlElement* text = Child(select, "text");
    // The first choice's corner is the base's x, y plus topx, topy: x 240 with topx 40 gives 280.
    const double cx = Int(base, "x") + Int(base, "topx"), cy = Int(base, "y") + Int(base, "topy");
    if (const std::string under = Text(base, "file"); !under.empty())
        s.Mark(Int(base, "x"), Int(base, "y"), s.Image(under, Int(base, "x"), Int(base, "y")),
               "select/base file" + Attrs(base, {"x", "y"}));
    const char8_t* const choices[] = {u8"左の道", u8"右の道"};
    Size firstBar;
    // Two sample choices: the first drawn with the bar's `over` picture, as if pointed at, and the
    // second with `file`, offset by stepx and stepy.
    for (int i = 0; i < 2; ++i) {
        const double x = cx + i * Int(base, "stepx"), y = cy + i * Int(base, "stepy");
        const Size barSize = s.Image(Text(bar, i == 0 ? "over" : "file"), x, y, {300, 60});
        if (i == 0) firstBar = barSize;
        s.Words(x + Int(text, "x"), y + Int(text, "y"), std::clamp(Int(text, "size", 24), 1, 255),
                vgdemo::U8(choices[i]));
        s.Mark(x, y, barSize,
               i == 0
                   ? "select/base" + Attrs(base, {"x", "y", "topx", "topy"}) + ": the first choice (bar over)"
                   : "+" + Attrs(base, {"stepx", "stepy"}) + ": each next choice (bar file)",
               i == 0 ? At::Above : At::Below);
    }
    // The label sits 40 right of the first bar and 8 below it: a 300 x 60 bar at (280, 400) puts
    // it at (620, 468).
    s.Callout(cx + Int(text, "x"), cy + Int(text, "y"),
              "select/text" + Attrs(text, {"x", "y", "size"}) + " (from the bar)", cx + firstBar.w + 40,
              cy + firstBar.h + 8);
    return {"layout-message.png", s.Png()};
}

Picture Drawing::SystemMenu() {
    Sheet s(data_, "The system menu (dialog/systemmenu)", shownAs_);
    const TiXmlElement* panel = Child(Top("dialog"), "systemmenu");
    const double x = Int(panel, "x"), y = Int(panel, "y");
    const Size size = s.Image(Text(panel, "file"), x, y, {300, 360});
    // Every child of the panel is taken as a button, placed from the panel's corner, with its
    // label to the right.
    for (const TiXmlElement* b = Child(panel, nullptr); b; b = b->NextSiblingElement()) {
        const double bx = x + Int(b, "x"), by = y + Int(b, "y");
        s.Mark(bx, by, s.Image(Text(b, "normal"), bx, by, {200, 40}),
               std::string(b->Value()) + Attrs(b, {"x", "y"}) + " (from the panel)", At::Right);
    }
    s.Mark(x, y, size, "dialog/systemmenu" + Attrs(panel, {"file", "x", "y"}));
    return {"layout-systemmenu.png", s.Png()};
}

Picture Drawing::Slots() {
    Sheet s(data_, "The save screen (the load screen reads the same children from <load>)", shownAs_);
    const TiXmlElement* e = Top("save");
    const double x = Int(e, "x"), y = Int(e, "y");
    // The base's placeholder covers the whole screen when it cannot be read.
    s.Image(Text(Child(e, "base"), "file"), x, y, {kWidth, kHeight});
    // A missing or zero count becomes 1, and anything above 8 becomes 8.
    const int columns = std::clamp(Int(e, "column"), 1, 8), rows = std::clamp(Int(e, "row"), 1, 8);
    // Drawn from the last slot back to the first, so the first slot and its callouts are painted
    // over any neighbour they overlap.
    for (int r = rows - 1; r >= 0; --r) {
        for (int c = columns - 1; c >= 0; --c) {
            const double sx = x + Int(e, "itemx") + c * Int(e, "stepx"),
                         sy = y + Int(e, "itemy") + r * Int(e, "stepy");
            const bool first = r == 0 && c == 0;
            // Only the first slot shows the `data` picture of a filled save; every other slot
            // shows `empty`.
            const TiXmlElement* kind = Child(e, first ? "data" : "empty");
            const Size size = s.Image(Text(kind, "file"), sx, sy, {500, 150});
            if (first) {
                const TiXmlElement* thumb = Child(e, "thumbnail");
                const double tx = sx + Int(thumb, "x"), ty = sy + Int(thumb, "y");
                // A 137 x 77 gradient stands where the screenshot goes, at the thumbnail's offset
                // from the slot.
                s.Canvas()
                    .Linear(tx, ty, tx, ty + 77, {{0, 0xFF6F8FC0}, {1, 0xFF2A3A5C}})
                    .Rect(tx, ty, 137, 77)
                    .Fill();
                struct Line {
                    const char* element;
                    const char8_t* text;
                } lines[] = {{"datefont", u8"2026/12/15 04:45"},
                             {"titlefont", u8"ふたつめの道"},
                             {"messagefont", u8"こんにちは。これはヴェストリガルで"}};
                // The date, the title and the message, each at its offset from the slot with a
                // default size of 18.
                for (const Line& l : lines) {
                    const TiXmlElement* f = Child(e, l.element);
                    s.Words(sx + Int(f, "x"), sy + Int(f, "y"), std::clamp(Int(f, "size", 18), 1, 255),
                            vgdemo::U8(l.text), 0xFFFFFFFF);
                }
                const TiXmlElement* dust = Child(e, "dustbox");
                const double dx = sx + Int(dust, "x"), dy = sy + Int(dust, "y");
                const Size dustSize = s.Image(Text(dust, "file"), dx, dy, {40, 40});
                // The parts of a slot, from the slot's corner, labelled in the free space below it.
                const double lx = x + Int(e, "itemx") + Int(e, "stepx") + 20;
                double ly = y + Int(e, "itemy") + Int(e, "stepy") + 10;
                s.Callout(tx, ty, "thumbnail" + Attrs(thumb, {"x", "y"}) + ": the screenshot (137 x 77)", lx,
                          ly);
                for (const Line& l : lines) {
                    const TiXmlElement* f = Child(e, l.element);
                    s.Callout(sx + Int(f, "x"), sy + Int(f, "y"),
                              std::string(l.element) + Attrs(f, {"x", "y", "size"}), lx, ly += 30);
                }
                // The dustbox callout points at the centre of its picture or placeholder.
                s.Callout(dx + dustSize.w / 2, dy + dustSize.h / 2,
                          "dustbox" + Attrs(dust, {"x", "y"}) + ": deletes the save", lx, ly += 30);
                s.Canvas().Text(lx, ly + 52, kLabelSize, "(x, y from the slot's corner)", 0xFFC8D2E4);
                s.Mark(sx, sy, size,
                       "save" + Attrs(e, {"itemx", "itemy"}) + ": the first slot (data: it holds a save)");
            } else if (r + c == 1) {
                s.Mark(sx, sy, size,
                       c == 1 ? "+" + Attrs(e, {"stepx"}) + ": the next column (empty)"
                              : "+" + Attrs(e, {"stepy"}) + ": the next row (" +
                                    Attrs(e, {"column", "row"}).substr(1) + " a page)",
                       At::Inside);
            }
        }
    }
    // These buttons use their own x, y, not offsets from the screen's.
    for (const char* name : {"prev", "next", "back"}) {
        const TiXmlElement* b = Child(e, name);
        if (!b) continue;
        s.Mark(Int(b, "x"), Int(b, "y"), s.Image(Text(b, "file"), Int(b, "x"), Int(b, "y"), {120, 50}),
               name + Attrs(b, {"x", "y"}));
    }
    return {"layout-save.png", s.Png()};
}

Picture Drawing::Settings() {
    Sheet s(data_, "A settings page (mainconfig; the other pages read the same children)", shownAs_);
    const TiXmlElement* page = Top("mainconfig");
    const double x = Int(page, "x"), y = Int(page, "y");
    s.Image(Text(page, "base"), x, y, {kWidth, kHeight});
    // Each child is one of three kinds: a slider when it has <volume>, a single picture when it
    // has a `file` attribute, and otherwise a group of switches read from its own children.
    for (const TiXmlElement* c = Child(page, nullptr); c; c = c->NextSiblingElement()) {
        const std::string name = c->Value();
        if (const TiXmlElement* volume = Child(c, "volume")) {
            // A slider: the track, its knob at the middle, and the number.
            const double vx = x + Int(volume, "x"), vy = y + Int(volume, "y");
            const Size track = s.Image(Text(volume, "file"), vx, vy, {400, 20});
            cairo_surface_t* knob = nullptr;
            // The knob is loaded once just to learn its size (20 x 20 when unreadable). It is
            // destroyed at once, and Image loads it again to paint it.
            const Size knobSize = [&] {
                const std::string path = vgdemo::OnDisk(data_, Text(volume, "over"));
                knob = cairo_image_surface_create_from_png(path.c_str());
                const bool ok = cairo_surface_status(knob) == CAIRO_STATUS_SUCCESS;
                return ok ? Size{double(cairo_image_surface_get_width(knob)),
                                 double(cairo_image_surface_get_height(knob))}
                          : Size{20, 20};
            }();
            cairo_surface_destroy(knob);
            // Centred on the track: a 400 x 20 track with a 20 x 20 knob puts the knob 190 pixels
            // in.
            s.Image(Text(volume, "over"), vx + (track.w - knobSize.w) / 2, vy + (track.h - knobSize.h) / 2,
                    knobSize);
            s.Mark(vx, vy, track, name + "/volume" + Attrs(volume, {"x", "y"}) + ": track file, knob over");
            if (const TiXmlElement* value = Child(c, "value")) {
                // A sample value of 50 at the value's offset from the page.
                s.Words(x + Int(value, "x"), y + Int(value, "y"), std::clamp(Int(value, "size", 20), 1, 255),
                        "50");
                s.Point(x + Int(value, "x"), y + Int(value, "y"), name + "/value" + Attrs(value, {"x", "y"}),
                        At::Below);
            }
            continue;
        }
        if (c->Attribute("file")) {
            const double bx = x + Int(c, "x"), by = y + Int(c, "y");
            s.Mark(bx, by, s.Image(Text(c, "file"), bx, by), name + Attrs(c, {"x", "y"}));
            continue;
        }
        // A pair of switches: on / off (or the choices of skipmode and windowmode).
        for (const TiXmlElement* o = Child(c, nullptr); o; o = o->NextSiblingElement()) {
            const double bx = x + Int(o, "x"), by = y + Int(o, "y");
            s.Mark(bx, by, s.Image(Text(o, "file"), bx, by), name + "/" + o->Value() + Attrs(o, {"x", "y"}));
        }
    }
    // The page's own corner is marked as a point, since its base may fill the screen.
    s.Point(x, y, "mainconfig" + Attrs(page, {"base", "x", "y"}), At::Below);
    return {"layout-settings.png", s.Png()};
}

// A grid screen: cells from (x, y), stepx and stepy apart, column x row a page; next and prev.
Picture Drawing::Grid(const char* element, const char* title, const char* file) {
    // Lays out column x row cells from (x, y), stepx and stepy apart, and marks the first cell,
    // the next column and the next row, then the paging buttons.
    Sheet s(data_, title, shownAs_);
    const TiXmlElement* e = Top(element);
    const bool medals = std::strcmp(element, "medalmode") == 0;
    // The medal screen's cells are the medals of medalholder (their `on` pictures once won); the
    // gallery's the entries' thumbnails (thumbnail\empty.png while locked).
    std::vector<std::string> cells;
    // The first medal shows its `on` picture and the others their `off` pictures, in the holder's
    // order.
    if (medals) {
        for (const TiXmlElement* m = Child(Top("medalholder"), nullptr); m; m = m->NextSiblingElement())
            cells.push_back(Text(m, cells.empty() ? "on" : "off"));
    }
    const int columns = std::clamp(Int(e, "column"), 1, 8), rows = std::clamp(Int(e, "row"), 1, 8);
    if (!medals) cells.assign(size_t(columns * rows), "thumbnail\\empty.png");
    Size first{200, 150};
    // Cells go in reading order: with 4 columns, i = 5 is column 1 of row 1.
    for (int i = 0; i < columns * rows; ++i) {
        const int c = i % columns, r = i / columns;
        const double cx = Int(e, "x") + c * Int(e, "stepx"), cy = Int(e, "y") + r * Int(e, "stepy");
        // Past the medals the holder lists, the frames show where more would go.
        const Size size =
            size_t(i) < cells.size() ? s.Image(cells[size_t(i)], cx, cy, first) : s.Image("", cx, cy, first);
        // The first cell's size becomes the placeholder size for every later cell that cannot be
        // read.
        if (i == 0) first = size;
        if (i == 0)
            s.Mark(cx, cy, size,
                   std::string(element) + Attrs(e, {"x", "y"}) +
                       (medals ? ": medal00's cell (its on picture once won, off before)"
                               : ": the first cell (thumbnail\xEF\xBC\xBC" "empty.png while locked)"));
        else if (i == 1)
            s.Mark(cx, cy, size, "+" + Attrs(e, {"stepx"}), At::Below);
        else if (i == columns)
            s.Mark(cx, cy, size,
                   "+" + Attrs(e, {"stepy"}) + " (" + Attrs(e, {"column", "row"}).substr(1) + " a page)",
                   At::Below);
    }
    // Prev and next use their own x, y, not offsets from the grid.
    for (const char* name : {"prev", "next"}) {
        const TiXmlElement* b = Child(e, name);
        if (!b) continue;
        s.Mark(Int(b, "x"), Int(b, "y"), s.Image(Text(b, "file"), Int(b, "x"), Int(b, "y"), {80, 40}),
               name + Attrs(b, {"x", "y"}), At::Below);
    }
    return {file, s.Png()};
}

}  // namespace

// Parses `layout` and returns the sheets of the screens it describes, in a fixed order, each with
// its file name. `shownAs` appears in every sheet's caption.
std::vector<Picture> DrawLayoutPictures(const std::string& dataFolder, const std::string& layout,
                                        const std::string& shownAs) {
    TiXmlDocument doc;
    doc.Parse(layout.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // A parse error or a document without an element gives no sheets at all.
    if (doc.Error() || !doc.FirstChildElement()) return {};
    Drawing d(dataFolder, doc, shownAs);
    std::vector<Picture> out;
    // The message sheet is drawn even when the layout has no window, in which case every part
    // stands at (0, 0) with placeholder frames.
    out.push_back(d.Message());
    if (d.Top("dialog")) out.push_back(d.SystemMenu());
    if (d.Top("save")) out.push_back(d.Slots());
    if (d.Top("mainconfig")) out.push_back(d.Settings());
    if (d.Top("cgmode"))
        out.push_back(d.Grid("cgmode", "The gallery (cgmode) of GALLERYOPEN", "layout-gallery.png"));
    if (d.Top("medalmode"))
        out.push_back(d.Grid("medalmode", "The medal screen (medalmode) of MEDALOPEN", "layout-medals.png"));
    return out;
}

}  // namespace layoutmap
