/*
 * Sets up adventure-screen tests: it writes solid-colour PNGs into the data folder, supplies a
 * default system layout, and starts the harness on it. SetUp registers the IPA Gothic font file
 * and TearDown unregisters it. Start writes the frame, face, name and prompt pictures and the
 * layout before starting the scenario. The helpers that follow draw, read pixels and feed input
 * through the harness's main state. Window caches the text window it finds in window_.
 */
#include "tests/adv_screens/screens_fixture.h"

#include <vector>

#include "adv/screens/screen_hooks.h"
#include "core/base/folders.h"
#include "media/media_objects.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "platform/plat.h"
#include "platform/plat_test_display.h"
#include "platform/text/font.h"
#include "tests/media_text/text_fixture.h"
#include "tests/support/skel_fixture.h"

namespace vgtest {

namespace {
void WriteSolid(const std::string& path, uint32_t rgb, int w, int h) {
    // The alpha byte is forced to 0xFF, so every pixel is opaque and rgb only sets the colour; for
    // example, 200 x 60 gives 12000 pixels.
    std::vector<uint32_t> px(size_t(w * h), 0xFF000000u | rgb);
    ASSERT_TRUE(WritePngFile(path, px, w, h));
}
}  // namespace

void WriteSolidPicture(const std::string& name, uint32_t rgb, int w, int h) {
    WriteSolid(plat::ToDiskPath(g_DataFolder) + name, rgb, w, h);
}

// Every dialog picture is the same 40 x 20 colour, since the tests only need each one to load.
void WriteDialogPictures() {
    for (const char* name : {"close", "title", "save", "load", "config", "exit", "menu", "q", "y", "n", "c",
                             "yes", "no", "yeso", "noo", "dlg"})
        WriteSolidPicture(std::string(name) + ".png", 0x506070, 40, 20);
}

std::string DefaultLayout() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<system>\n"
           "  <messagewindow file=\"win.png\" x=\"40\" y=\"300\" alpha=\"100\" width=\"400\" "
           "height=\"100\">\n"
           "    <facewindow x=\"10\" y=\"5\"/>\n"
           "  </messagewindow>\n"
           "</system>\n";
}

void ScreensTest::SetUp() {
    ASSERT_EQ(plat::RegisterPrivateFont(kIpaGothicFile), 0);
}

void ScreensTest::TearDown() {
    plat::UnregisterPrivateFont(kIpaGothicFile);
}

void ScreensTest::Start(const std::string& layout, const std::string& scenario) {
    const std::string data = plat::ToDiskPath(g_DataFolder);
    WriteSolid(data + "win.png", kFrameColor, 200, 60);
    WriteSolid(data + "face.png", kFaceColor, 20, 20);
    WriteSolid(data + "name.png", kNameColor, 30, 20);
    WriteSolid(data + "prompt.png", 0xFFFFFF, 8, 8);
    // An empty layout string selects DefaultLayout.
    h.WriteDataFile("system.xml", layout.empty() ? DefaultLayout() : layout);
    h.main().settingFilePath = g_DataFolder + "system.xml";
    ASSERT_TRUE(h.Start(scenario));
}

CAdvText& ScreensTest::Window() {
    if (!window_) {
        // The window the engine already made is preferred; the factory makes one only when none
        // exists. The fonts are applied once, on the first call.
        window_ = dynamic_cast<CAdvText*>(AdvTextWindow());
        if (!window_) window_ = static_cast<CAdvText*>(g_AdvScreenFactories.createTextWindow());
        window_->SetFontName("IPAGothic");
        window_->messageText.ApplyFont();
        window_->nameText.fontFace = "IPAGothic";
        window_->nameText.ApplyFont();
    }
    return *window_;
}

void ScreensTest::DrawWindowAlone() {
    plat::SetRenderTarget(h.main().mainSurface);
    plat::SetClearColor(0, 0, 0);
    plat::ClearTarget();
    plat::SetTint(255, 255, 255);
    g_BlendMode = -1;
    Window().Draw();
}

uint32_t ScreensTest::Pixel(int x, int y) const {
    const auto* s = plat::gfx::LookupSurface(h.main().mainSurface);
    // The alpha byte is masked off so results compare directly with 0xRRGGBB constants such as
    // kFrameColor.
    return s->pixels[y * s->stride + x] & 0xFFFFFF;
}

void ScreensTest::UpdateWith(uint32_t inputWord, uint32_t previous) {
    h.main().input.prevInputWord = previous;
    h.main().input.inputWord = inputWord;
    Window().Update();
}

// The button stays down for exactly one frame; the release is set but no frame is run after it.
void ScreensTest::Click(int x, int y) {
    plat::test::SetMouse(x, y, 0);
    h.RunFrames(2);
    plat::test::SetMouse(x, y, 1);
    h.RunFrames(1);
    plat::test::SetMouse(x, y, 0);
}

}  // namespace vgtest
