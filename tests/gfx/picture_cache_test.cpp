// Decoded pictures: the loads of one file share its pixels and read it once, pixels no load holds
// are freed, every load or copy past the cap is refused before its pixels are made, and a write into
// a shared picture goes to a copy of that load alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/combine.h"
#include "platform/plat_test.h"
#include "tests/gfx/gfx_test_util.h"
#include "tests/support/test_support.h"
#include "tests/support/watching_source.h"

namespace {

constexpr int kSide = 64;
constexpr int64_t kPictureBytes = int64_t(kSide) * kSide * 4;

// A kSide x kSide BMP whose every pixel tells where it is, tinted by `seed` so files differ.
std::vector<uint8_t> PictureFile(uint32_t seed) {
    std::vector<uint32_t> px;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            px.push_back(0xFF000000u | seed << 16 | uint32_t(y << 8) | uint32_t(x));
    return plat::gfx::EncodeBmp24(px.data(), kSide, kSide, kSide);
}

// Counts the times a file is opened.
class CountingSource : public vgtest::WatchingFileSource {
public:
    using WatchingFileSource::WatchingFileSource;
    int opens = 0;

protected:
    void Asked(const std::string&, bool open) override { opens += open; }
};

struct PictureCacheTest : ::testing::Test {
    plat::MemoryFileSource files;
    CountingSource source{files};
    int64_t before = 0;  // bytes alive before the test

    void SetUp() override {
        for (uint32_t i = 0; i < 4; ++i) files.Add("pic\\" + std::to_string(i) + ".bmp", PictureFile(i));
        plat::SetFileSource(&source);
        before = plat::DecodedPictureBytes();
    }
    void TearDown() override {
        plat::test::SetDecodedPictureCap(0);
        plat::SetFileSource(nullptr);
        plat::DeleteAllImages();
    }
    int64_t Added() const { return plat::DecodedPictureBytes() - before; }
};

TEST_F(PictureCacheTest, LoadsOfOneFileShareItsPixelsAndReadItOnce) {
    const int a = plat::LoadImage("pic\\1.bmp");
    ASSERT_GT(a, 0);
    EXPECT_EQ(Added(), kPictureBytes);
    EXPECT_EQ(source.opens, 1);
    // The same file named in another case and with '/': nothing read, nothing more decoded.
    const int b = plat::LoadImage("PIC/1.BMP");
    const int soft = plat::LoadSoftImage("pic\\1.bmp");
    ASSERT_GT(b, 0);
    ASSERT_GT(soft, 0);
    EXPECT_EQ(source.opens, 1);
    EXPECT_EQ(Added(), kPictureBytes);
    EXPECT_EQ(plat::gfx::LookupSurface(a)->pixels, plat::gfx::LookupSurface(b)->pixels);
    EXPECT_EQ(gfxtest::Pixel(b, 5, 7), 0xFF010705u);
    int r = 0, g = 0, bl = 0, al = 0;
    EXPECT_TRUE(plat::GetSoftPixel(soft, 5, 7, &r, &g, &bl, &al));
    EXPECT_EQ((std::vector<int>{r, g, bl, al}), (std::vector<int>{1, 7, 5, 255}));
    // Another file is its own picture.
    const int other = plat::LoadImage("pic\\2.bmp");
    EXPECT_EQ(Added(), 2 * kPictureBytes);
    EXPECT_EQ(gfxtest::Pixel(other, 5, 7), 0xFF020705u);

    // The pixels live while any load holds them, and are freed with the last.
    plat::DeleteImage(other);
    plat::DeleteImage(a);
    plat::DeleteImage(b);
    EXPECT_EQ(Added(), kPictureBytes);
    plat::DeleteSoftImage(soft);
    EXPECT_EQ(Added(), 0);
    // A later load reads and decodes the file again.
    const int again = plat::LoadImage("pic\\1.bmp");
    EXPECT_EQ(source.opens, 3);
    EXPECT_EQ(Added(), kPictureBytes);

    // A file changed while a load holds its old picture gives its new pixels to the next load.
    files.Add("pic\\1.bmp", PictureFile(9));
    const int changed = plat::LoadImage("pic\\1.bmp");
    EXPECT_EQ(gfxtest::Pixel(changed, 5, 7), 0xFF090705u);
    EXPECT_EQ(gfxtest::Pixel(again, 5, 7), 0xFF010705u);
    EXPECT_EQ(Added(), 2 * kPictureBytes);
}

TEST_F(PictureCacheTest, ALoadPastTheCapIsRefusedBeforeItsPixelsAreMade) {
    plat::test::SetDecodedPictureCap(before + 2 * kPictureBytes + kPictureBytes / 2);
    const int zero = plat::LoadImage("pic\\0.bmp");
    const int one = plat::LoadImage("pic\\1.bmp");
    ASSERT_GT(zero, 0);
    ASSERT_GT(one, 0);
    EXPECT_FALSE(plat::LastImageLoadHadNoRoom());
    // Every kind of load of a third picture is refused, and tells why.
    const std::vector<uint8_t> third = PictureFile(2);
    const std::vector<std::pair<const char*, std::function<int()>>> loads = {
        {"image", [] { return plat::LoadImage("pic\\2.bmp"); }},
        {"soft image", [] { return plat::LoadSoftImage("pic\\2.bmp"); }},
        {"rule image", [] { return plat::LoadRuleImage("pic\\2.bmp"); }},
        {"image from memory", [&] { return plat::LoadImageFromMemory(third.data(), third.size()); }},
        {"soft image from memory", [&] { return plat::LoadSoftImageFromMemory(third.data(), third.size()); }},
    };
    for (const auto& [what, load] : loads) {
        SCOPED_TRACE(what);
        EXPECT_EQ(load(), -1);
        EXPECT_TRUE(plat::LastImageLoadHadNoRoom());
        EXPECT_EQ(Added(), 2 * kPictureBytes);
    }
    // A missing file is no refusal; a picture already loaded takes no room.
    EXPECT_EQ(plat::LoadImage("pic\\missing.bmp"), -1);
    EXPECT_FALSE(plat::LastImageLoadHadNoRoom());
    EXPECT_GT(plat::LoadImage("pic\\1.bmp"), 0);
    EXPECT_EQ(Added(), 2 * kPictureBytes);
    // Room that comes back is taken again.
    plat::DeleteImage(zero);
    EXPECT_GT(plat::LoadImage("pic\\2.bmp"), 0);
    EXPECT_EQ(Added(), 2 * kPictureBytes);
}

TEST_F(PictureCacheTest, AWriteIntoASharedPictureGoesToACopyOfThatLoadAlone) {
    // Every way the engine writes into a loaded picture, each into the first of two loads.
    const int paint = gfxtest::MakeImage(2, 2, std::vector<uint32_t>(4, 0xFF000000u));
    const struct {
        const char* what;
        std::function<bool(int)> write;
    } writers[] = {
        {"a draw onto it",
         [](int img) {
             const int saved = plat::GetRenderTarget();
             if (plat::SetRenderTarget(img) != 0) return false;
             plat::ClearTarget();
             plat::SetRenderTarget(saved);
             return true;
         }},
        {"a multiplied paste", [&](int img) { return plat::MultiplyImageInto(img, 0, 0, paint) == 0; }},
        {"a blended paste", [&](int img) { return plat::ImageBlendMultiply(img, 0, 0, paint, 255) == 0; }},
        {"a filter into itself", [](int img) { return plat::FilterMono(img, img, 0, 0) == 0; }},
        {"a reduction into it", [](int img) { return plat::FilterReduce(img, img, 2) == 0; }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.what);
        const int written = plat::LoadImage("pic\\3.bmp");
        const int view = plat::DeriveImage(written, 0, 0, 4, 4);  // a view of the written load
        const int kept = plat::LoadImage("pic\\3.bmp");
        ASSERT_GT(view, 0);
        const std::vector<uint32_t> file = gfxtest::Pixels(kept);
        ASSERT_TRUE(writer.write(written));
        EXPECT_NE(gfxtest::Pixels(written), file);
        EXPECT_NE(gfxtest::Pixel(written, 1, 1), file[kSide + 1]);
        EXPECT_EQ(gfxtest::Pixel(view, 1, 1), gfxtest::Pixel(written, 1, 1));
        EXPECT_EQ(gfxtest::Pixels(kept), file);
        EXPECT_EQ(Added(), 2 * kPictureBytes);
        // The next load is the file's, shared with the load not written.
        const int next = plat::LoadImage("pic\\3.bmp");
        EXPECT_EQ(gfxtest::Pixels(next), file);
        EXPECT_EQ(Added(), 2 * kPictureBytes);
        for (int img : {written, view, kept, next}) plat::DeleteImage(img);
        EXPECT_EQ(Added(), 0);
    }

    // A load no other holds takes its pixels over: no copy, and the next load reads the file again.
    const int alone = plat::LoadImage("pic\\3.bmp");
    ASSERT_TRUE(writers[0].write(alone));
    EXPECT_EQ(Added(), kPictureBytes);
    EXPECT_EQ(gfxtest::Pixel(plat::LoadImage("pic\\3.bmp"), 1, 1), 0xFF030101u);
    EXPECT_EQ(Added(), 2 * kPictureBytes);
}

TEST_F(PictureCacheTest, ACopyPastTheCapIsRefusedAndNothingIsWritten) {
    plat::test::SetDecodedPictureCap(before + kPictureBytes + kPictureBytes / 2);
    const int a = plat::LoadImage("pic\\1.bmp");
    const int b = plat::LoadImage("pic\\1.bmp");
    ASSERT_GT(b, 0);
    const std::vector<uint32_t> file = gfxtest::Pixels(b);
    const int paint = gfxtest::MakeImage(1, 1, {0xFF000000u});
    EXPECT_EQ(plat::SetRenderTarget(a), -1);
    EXPECT_EQ(plat::MultiplyImageInto(a, 0, 0, paint), -1);
    EXPECT_EQ(plat::FilterMono(b, a, 0, 0), -1);
    EXPECT_EQ(gfxtest::Pixels(a), file);
    EXPECT_EQ(gfxtest::Pixels(b), file);
    EXPECT_EQ(Added(), kPictureBytes);
}

TEST(DecoderRoom, EachDecoderRefusesAPictureLargerThanItsRoomBeforeDecoding) {
    // palette_trns.png goes to libpng, rgb_opaque.png to our own reader.
    for (const char* name :
         {"palette_trns.png", "rgb_opaque.png", "pal8.bmp", "rle8.bmp", "solid.jpg", "rgba.tif"}) {
        SCOPED_TRACE(name);
        const std::string bytes = vgtest::ReadBytes(vgtest::DataPath(std::string("gfx/") + name));
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
        const auto whole = plat::gfx::DecodeImage(b, bytes.size());
        ASSERT_TRUE(whole.ok()) << whole.error;
        const int64_t pixels = int64_t(whole.value.width) * whole.value.height;
        EXPECT_TRUE(plat::gfx::DecodeImage(b, bytes.size(), pixels).ok());
        EXPECT_EQ(plat::gfx::DecodeImage(b, bytes.size(), pixels - 1).error, plat::gfx::kNoRoomForPicture);
    }
}

}  // namespace
