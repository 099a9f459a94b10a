// Opening the save/load screen over 30 pages of saved slots (1 x 3 panels a page, 90 slots, each
// with its thumbnail) on a 1280x720 headless application: the screen's construction (the layout
// read, the heads of the current page's three slot files read, their thumbnails loaded) and the
// first frame drawn, then the screen deleted. Reference: one frame of the same application with nothing
// on it. The goal is the screen open within 2 frames (33 ms) on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adv/screens/slots/data_selector.h"
#include "bench/headless_app.h"
#include "core/base/folders.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "platform/display/frame_dump.h"
#include "platform/gfx/image.h"
#include "platform/plat.h"

namespace {

constexpr int kW = 1280, kH = 720, kPages = 30, kPerPage = 3;

void WritePicture(const std::filesystem::path& path, int w, int h, uint32_t argb) {
    std::vector<uint32_t> px(size_t(w) * size_t(h), argb);
    plat::gfx::Surface s{px.data(), w, h, w, true};
    const std::vector<uint8_t> png = plat::detail::EncodePng(s);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

struct SlotScreenBench {
    vgbench::HeadlessApp app{kW, kH};
    bool ok = false;
    SlotScreenBench() {
        const std::filesystem::path data = app.folder() / "data";
        std::filesystem::create_directories(data);
        g_DataFolder = data.string() + "\\";
        WritePicture(data / "base.png", kW, kH, 0xF0101828u);
        WritePicture(data / "panel.png", 1000, 180, 0xE0203868u);
        WritePicture(data / "empty.png", 1000, 180, 0xC0181C28u);
        std::ofstream(data / "system.xml")
            << "<system><load x=\"0\" y=\"0\" itemx=\"140\" itemy=\"60\" stepx=\"0\" stepy=\"200\" column=\"1\" "
               "row=\"3\" pagemax=\"30\"><base file=\"base.png\"/><data file=\"panel.png\"/>"
               "<empty file=\"empty.png\"/><thumbnail x=\"10\" y=\"10\"/>"
               "<datefont x=\"160\" y=\"10\" size=\"16\" color=\"#FFFFFF\"/>"
               "<titlefont x=\"160\" y=\"34\" size=\"18\" color=\"#FFFFFF\"/>"
               "<messagefont x=\"160\" y=\"62\" width=\"800\" height=\"80\" size=\"18\" color=\"#FFFFFF\"/>"
               "</load></system>";
        app.main().settingFilePath = g_DataFolder + "system.xml";
        // Slot 1 written by the game (with its thumbnail from a screenshot), copied to the others.
        g_GameData->SetSceneTitle("scene");
        if (!app.ok() || !TakeScreenshot() || !g_GameData->SaveSlotWithoutReplay(1)) return;
        const std::string folder = plat::ToDiskPath(g_SaveFolder);
        for (int n = 2; n <= kPages * kPerPage; ++n) {
            std::filesystem::copy_file(folder + CGameData::SlotFileName(1), folder + CGameData::SlotFileName(n));
            std::filesystem::copy_file(folder + "slot001.jpg", folder + CGameData::SlotFileName(n).substr(0, 7) + ".jpg");
        }
        g_GlobalConfig->gameDataPage = kPages / 2;
        ok = true;
    }
};

SlotScreenBench& Bench() {
    static SlotScreenBench b;
    return b;
}

void BM_EmptyFrame(benchmark::State& state) {
    SlotScreenBench& b = Bench();
    for (auto _ : state) b.app.main().Frame(true);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

void BM_SlotScreenOpensWithItsFirstFrame(benchmark::State& state) {
    SlotScreenBench& b = Bench();
    if (!b.ok) {
        state.SkipWithError("the slots could not be written");
        return;
    }
    for (auto _ : state) {
        auto* screen = new CGameDataSelector("load");
        b.app.main().Frame(true);
        if (!screen->Panel(kPages / 2 * kPerPage + 1) || !screen->Panel(kPages / 2 * kPerPage + 1)->hasData) {
            state.SkipWithError("the page's slots were not shown");
            break;
        }
        state.PauseTiming();
        delete screen;
        b.app.main().Frame(true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SlotScreenOpensWithItsFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
