// The cloud layers scroll over the sky, their copies side by side: a cloud cut by the picture's
// edge shows on screen as a straight line through it, and so does the column where two copies
// meet when a cloud crosses it. Every cloud picture fades out before each of its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "tests/support/test_support.h"
#include "tools/shootingdata/sample_art.h"

namespace {

int AlphaAt(const plat::gfx::DecodedImage& image, int x, int y) {
    return static_cast<int>(image.pixels[static_cast<size_t>(y) * image.width + x] >> 24);
}

TEST(CloudLayers, FadeOutBeforeEveryEdge) {
    const std::string own = std::string(VG_SOURCE_DIR) + "/demo/data/demo/shooting/";
    const std::vector<uint8_t> sample = vgshooting::DrawPicture("system\\back3.png");
    const struct {
        const char* name;
        std::string bytes;
    } layers[] = {{"the demo's first stage", vgtest::ReadBytes(own + "clouds1.png")},
                  {"the demo's second stage", vgtest::ReadBytes(own + "clouds2.png")},
                  {"the sample's", std::string(sample.begin(), sample.end())}};
    for (const auto& layer : layers) {
        SCOPED_TRACE(layer.name);
        auto decoded =
            plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(layer.bytes.data()), layer.bytes.size());
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        const plat::gfx::DecodedImage& image = decoded.value;
        int opaque = 0, topAndBottom = 0, sides = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) opaque += AlphaAt(image, x, y) > 128;
        for (int x = 0; x < image.width; ++x)
            topAndBottom =
                std::max({topAndBottom, AlphaAt(image, x, 0), AlphaAt(image, x, image.height - 1)});
        for (int y = 0; y < image.height; ++y)
            sides = std::max({sides, AlphaAt(image, 0, y), AlphaAt(image, image.width - 1, y)});
        EXPECT_GT(opaque, image.width * image.height / 20) << "the layer has clouds";
        EXPECT_LE(topAndBottom, 8) << "a cloud is cut at the top or bottom";
        EXPECT_LE(sides, 8) << "a cloud is cut at the side";
    }
}

}  // namespace
