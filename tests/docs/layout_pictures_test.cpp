// The guide's pictures of where the layout's elements land are drawn from the example game's
// layout: each one the drawing gives is committed as drawn and shown by the guide, so a change of
// the example's layout (or of the drawing) without new pictures fails here.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/layoutmap/layout_map.h"

namespace {

std::string FromSource(const std::string& relative) {
    return std::string(VG_SOURCE_DIR) + "/" + relative;
}

// A PNG's decoded pixels, 0xAARRGGBB row by row (no pixels when the bytes are no PNG). Pictures
// are compared by these, not by their bytes, which change with the compressor's version.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const Decoded&) const = default;
    uint32_t At(int x, int y) const {
        return pixels.empty() ? 0 : pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

Decoded DecodePng(const std::vector<uint8_t>& png) {
    struct Reader {
        const std::vector<uint8_t>* bytes;
        size_t at = 0;
    } reader{&png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* out, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(out, r->bytes->data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    Decoded d;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        d.width = cairo_image_surface_get_width(s);
        d.height = cairo_image_surface_get_height(s);
        d.pixels.resize(size_t(d.width) * size_t(d.height));
        for (int y = 0; y < d.height; ++y) {
            const unsigned char* row =
                cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
            std::memcpy(&d.pixels[size_t(y) * size_t(d.width)], row, size_t(d.width) * 4);
        }
    }
    cairo_surface_destroy(s);
    return d;
}

uint32_t PixelOf(const std::vector<uint8_t>& png, int x, int y) {
    return DecodePng(png).At(x, y);
}

TEST(LayoutPictures, TheGuideShowsEachScreenAsTheExamplesLayoutPlacesIt) {
    const std::string data = FromSource("docs/example/steps/6-extras/data");
    const auto pictures = layoutmap::DrawLayoutPictures(data, vgtest::ReadBytes(data + "/system.xml"),
                                                        "the example game's data/system.xml");
    const std::string guide = vgtest::ReadBytes(FromSource("docs/guide.md"));
    std::string names;
    for (const auto& p : pictures) {
        names += p.name + " ";
        const std::string committed = vgtest::ReadBytes(FromSource("docs/" + p.name));
        const Decoded shown = DecodePng(std::vector<uint8_t>(committed.begin(), committed.end()));
        ASSERT_FALSE(shown.pixels.empty()) << "docs/" << p.name << " is no PNG";
        EXPECT_TRUE(shown == DecodePng(p.png))
            << "docs/" << p.name << " is not the picture of the example's layout: run "
            << "build/tools/vglayoutmap docs/example/steps/6-extras/data docs";
        EXPECT_NE(guide.find("](" + p.name + ")"), std::string::npos) << "the guide does not show " << p.name;
    }
    // The example lays out every screen the drawing knows.
    EXPECT_EQ(
        names,
        "layout-message.png layout-systemmenu.png layout-save.png layout-settings.png layout-gallery.png "
        "layout-medals.png ");
}

// A layout that names no picture the data folder holds still shows where each element lands
// (as frames), and no layout gives no pictures.
TEST(LayoutPictures, MissingPicturesAreFramesAndABrokenLayoutGivesNone) {
    const auto pictures = layoutmap::DrawLayoutPictures(
        FromSource("docs/example/data"),
        "<messagewindow file=\"parts\\nowhere.png\" x=\"10\" y=\"20\"><font x=\"5\" y=\"5\" size=\"20\"/>"
        "</messagewindow>",
        "a test layout");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].name, "layout-message.png");
    // The window's frame stands at its place, (10, 20) to (810, 220), over the empty screen.
    const uint32_t screen = PixelOf(pictures[0].png, 900, 100);
    EXPECT_EQ(screen, 0xFF1B2333u);
    EXPECT_NE(PixelOf(pictures[0].png, 10, 100), screen);
    EXPECT_EQ(PixelOf(pictures[0].png, 5, 100), screen);
    EXPECT_TRUE(layoutmap::DrawLayoutPictures(FromSource("docs/example/data"), "<not xml", "x").empty());
}

}  // namespace
