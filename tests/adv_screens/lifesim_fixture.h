// Data for the life-simulation widgets in a harness's data folder: solid pictures of known sizes
// and colours (so a pixel tells which part was drawn where) and short sounds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/folders.h"
#include "platform/plat.h"
#include "tests/adv_screens/picture_fixture.h"
#include "tests/support/adv_harness.h"
#include "tests/support/audio_encode.h"
#include "tests/support/test_support.h"

namespace lifesim {

constexpr int kFrameW = 320, kFrameH = 50;  // a life bar's frame picture
constexpr int kGaugeW = 40, kGaugeH = 4;
constexpr int kDigitW = 6, kDigitH = 8;
constexpr uint32_t kFrameColour = 0x403020, kGaugeColour = 0x20C040, kDigitColour = 0xE0E0E0;
constexpr uint32_t kPanelColour = 0x204080;

inline void Png(vgtest::AdvHarness& h, const std::string& name, int w, int ht, uint32_t rgb) {
    h.WriteDataFile(name, "-");  // makes the folders
    vgtest::WritePngFile(plat::ToDiskPath(g_DataFolder + name),
                         std::vector<uint32_t>(size_t(w * ht), 0xFF000000u | rgb), w, ht);
}

inline void Wav(vgtest::AdvHarness& h, const std::string& name) {
    auto wav = audiotest::MakeWav(1, 44100, 16, std::vector<int>(11025, 1000));
    h.WriteDataFile(name, std::string(wav.begin(), wav.end()));
}

// Frame "frame.png", gauge, digits "gb", "q", "g" and "r", the tick and rise sounds, the money
// panels and their calendar card.
inline void WriteFiles(vgtest::AdvHarness& h) {
    Png(h, "frame.png", kFrameW, kFrameH, kFrameColour);
    Png(h, "Parts\\lifebar\\status_bar.png", kGaugeW, kGaugeH, kGaugeColour);
    for (const char* folder : {"gb", "q", "g", "r"})
        for (int d = 0; d < 10; ++d)
            Png(h, std::string("Parts\\figure\\") + folder + "\\" + char('0' + d) + ".png", kDigitW, kDigitH,
                kDigitColour);
    Wav(h, "Parts\\lifebar\\po.wav");
    Wav(h, "Parts\\money\\up.wav");
    Png(h, "Parts\\money\\status_money_nocalendar.png", 300, 150, kPanelColour);
    Png(h, "Parts\\money\\status_money2.png", 300, 80, kPanelColour);
    Png(h, "Parts\\money\\status_money_calendar.png", 64, 96, 0x808080);
    for (int d = 1; d <= 31; ++d) {
        char name[40];
        std::snprintf(name, sizeof name, "Parts\\money\\day_%02d.png", d);
        Png(h, name, 16, 16, uint32_t(d) << 16);
    }
}

// The screens fixture with these files written; Begin starts the engine on a script.
class WidgetTest : public vgtest::PictureScreensTest {
protected:
    void SetUp() override {
        PictureScreensTest::SetUp();
        if (HasFatalFailure()) return;
        WriteFiles(h);
    }
    void Begin(const std::string& script = "WAIT 10000\n") {
        Start(std::string(), vgtest::AdvHarness::Crlf(script));
    }
};

}  // namespace lifesim
