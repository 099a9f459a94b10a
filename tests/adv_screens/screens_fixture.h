// The adventure screens on a headless game: a tiny system layout, solid-colour pictures made
// here, the engine started on an empty scenario, and the message window the factory makes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "adv/screens/adv_text.h"
#include "tests/support/adv_harness.h"

namespace vgtest {

constexpr uint32_t kFrameColor = 0xC00000;  // the window frame picture
constexpr uint32_t kFaceColor = 0x00C000;   // the face picture
constexpr uint32_t kNameColor = 0x0000FF;   // the name picture

// Window at (40, 300), 200 x 60; face at +10, +5 (20 x 20); name picture at the plate (+0, -30).
constexpr int kWindowX = 40, kWindowY = 300;

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the layout (the given text, or the default one) and starts the engine.
    void Start(const std::string& layout = std::string(), const std::string& scenario = "\r\n");
    // The message window (made by the factory unless the engine already made one).
    CAdvText& Window();
    // Clears the game's screen, draws the window alone and reads a pixel (0xRRGGBB).
    void DrawWindowAlone();
    uint32_t Pixel(int x, int y) const;
    // One update of the window with the given input word held (pressed this frame).
    void UpdateWith(uint32_t inputWord, uint32_t previous = 0);
    // The pointer moved to (x, y), two frames, the left button down for one frame and up again
    // (the frame after the release is the caller's).
    void Click(int x, int y);

    AdvHarness h;
    CAdvText* window_ = nullptr;
};

std::string DefaultLayout();
// A PNG of one colour in the data folder (name relative to it, '/' separators).
void WriteSolidPicture(const std::string& name, uint32_t rgb, int w, int h);
// The small pictures the dialog tests name (system menu, confirmations): a dialog button whose
// picture does not load is left out of its dialog.
void WriteDialogPictures();

}  // namespace vgtest
