// Lays frame dumps out on one contact sheet: each picture scaled into a cell of a grid with its
// caption under it.
//
//   vgcontactsheet <out.png> <columns> <cell width> <caption>=<picture.png> ...
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/democommon/canvas.h"
#include "tools/democommon/demo_files.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: vgcontactsheet <out.png> <columns> <cell width> <caption>=<picture.png> ...\n");
        return 2;
    }
    // Columns are floored at 1 and the cell width at 64, so a zero, negative or non-numeric
    // argument (atoi gives 0) still yields a usable grid.
    const int columns = std::max(1, std::atoi(argv[2])), cellW = std::max(64, std::atoi(argv[3]));
    // Cells keep a 16:9 shape: a 320-wide cell is 180 high, with 28 pixels under it for the
    // caption and a 12-pixel gap between cells and at the edges.
    const int cellH = cellW * 9 / 16, captionH = 28, gap = 12;
    // Rows round up: 7 pictures in 3 columns give (7 + 2) / 3 = 3 rows, and the last row holds a
    // single cell.
    const int count = argc - 4, rows = (count + columns - 1) / columns;
    vgdemo::Canvas sheet(gap + columns * (cellW + gap), gap + rows * (cellH + captionH + gap));
    sheet.Clear(0xFF181C24);
    for (int i = 0; i < count; ++i) {
        const std::string arg = argv[4 + i];
        // An argument without '=' serves as both the caption and the file path.
        const size_t eq = arg.find('=');
        const std::string caption = eq == std::string::npos ? arg : arg.substr(0, eq);
        const std::string file = eq == std::string::npos ? arg : arg.substr(eq + 1);
        // Cells fill row by row: with 3 columns, i = 4 lands in column 1 of row 1.
        const double x = gap + (i % columns) * (cellW + gap),
                     y = gap + (i / columns) * (cellH + captionH + gap);
        cairo_surface_t* picture = cairo_image_surface_create_from_png(file.c_str());
        // One unreadable picture ends the whole run with status 1 before the sheet is written, and
        // the failed surface is still destroyed.
        if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "vgcontactsheet: cannot read %s\n", file.c_str());
            cairo_surface_destroy(picture);
            return 1;
        }
        const int w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
        // The tighter of the two ratios makes the whole picture fit, and the offsets centre it: a
        // 640x480 dump in a 320x180 cell scales by 0.375 to 240x180 and sits 40 pixels in from the
        // left.
        const double scale = std::min(double(cellW) / w, double(cellH) / h);
        cairo_t* cr = sheet.Cr();
        // The save and restore keep this cell's translation and scale away from the next cell and
        // from the frame and caption, which are drawn in sheet coordinates.
        cairo_save(cr);
        cairo_translate(cr, x + (cellW - w * scale) / 2, y + (cellH - h * scale) / 2);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(picture);
        // The half-pixel offsets put the 1-pixel frame on pixel centres just outside the cell.
        sheet.Colour(0xFF505868).Rect(x - 0.5, y - 0.5, cellW + 1, cellH + 1).Stroke(1);
        sheet.Text(x + cellW / 2.0, y + cellH + 20, 16, caption, 0xFFE0E4EC, vgdemo::Align::Centre);
    }
    if (!vgdemo::Save(argv[1], sheet.Png())) {
        std::fprintf(stderr, "vgcontactsheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
