// One frame of the message window with a full page typed, on a 1280x720 headless application:
// a name text and a page of 160 full-width characters at size 24, drawn whole (the page's runs
// laid out once, as in play). The first measures the texts alone on a cleared target; the second
// a whole frame of the open window as the game runs it: the window's update, then its frame
// picture (1200 x 200, translucent), the face picture, the name plate, the name, the page and the
// prompt. Reference: clearing the same target. The goal is a window frame under 1 ms on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adv/screens/adv_text.h"
#include "adv/screens/screen_hooks.h"
#include "bench/draw_threads.h"
#include "bench/headless_app.h"
#include "core/base/folders.h"
#include "core/task/task.h"
#include "platform/display/frame_dump.h"
#include "platform/gfx/image.h"
#include "platform/text/font.h"

namespace {

constexpr int kW = 1280, kH = 720;

void WritePicture(const std::filesystem::path& path, int w, int h, uint32_t argb) {
    std::vector<uint32_t> px(size_t(w) * size_t(h), argb);
    plat::gfx::Surface s{px.data(), w, h, w, true};
    const std::vector<uint8_t> png = plat::detail::EncodePng(s);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// An open window showing the whole page of 160 characters under the name.
CAdvText* OpenWindowWithPage(bool framed) {
    auto* window = new CAdvText();
    window->SetFontName("IPAGothic");
    window->messageText.ApplyFontSet();
    window->nameText.fontFace = "IPAGothic";
    window->nameText.ApplyFont();
    window->textX = 40;
    window->textY = 40;
    if (framed) {
        window->namePlateY = -44;
        window->nameTextX = 16;
        window->nameTextY = 8;
        window->namePlateSprite.Load(false, false, true, false, "plate.png");
        window->SetPromptImage("prompt.png");
        window->SetFaceSprite("face.png");
    } else {
        window->SetWindowImage("");
    }
    window->Open();
    for (int i = 0; i < 30; ++i) window->Update();
    std::string page;
    for (int i = 0; i < 160; ++i) page += "吾";
    window->SetNameText("ナナ", 0xFFFFFF);
    window->SetPageText(0xFFFFFF, page);
    window->SkipToPageEnd();
    window->Update();
    window->Draw();  // the page's runs are laid out once
    return window;
}

struct WindowFrame {
    vgbench::HeadlessApp app{kW, kH};
    CAdvText* bare = nullptr;
    CAdvText* framed = nullptr;
    WindowFrame() {
        const std::filesystem::path data = app.folder() / "data";
        std::filesystem::create_directories(data);
        g_DataFolder = data.string() + "\\";
        WritePicture(data / "frame.png", 1200, 200, 0xC0203050u);
        WritePicture(data / "face.png", 160, 160, 0xFFD0A080u);
        WritePicture(data / "plate.png", 240, 40, 0xE0406080u);
        WritePicture(data / "prompt.png", 24, 24, 0xFFFFFFFFu);
        std::ofstream(data / "system.xml")
            << "<system><messagewindow file=\"frame.png\" x=\"40\" y=\"500\" alpha=\"90\" width=\"1100\" "
               "height=\"160\"><facewindow x=\"20\" y=\"-150\"/></messagewindow></system>";
        app.main().settingFilePath = g_DataFolder + "system.xml";
        plat::RegisterPrivateFont("\\usr\\share\\fonts\\opentype\\ipafont-gothic\\ipag.ttf");
        if (!g_TaskHeap) InitTaskSystem();
        g_AdvScreenHooks.isStorySequence = [] { return true; };  // the window draws without an engine
        plat::SetRenderTarget(app.surface());
        bare = OpenWindowWithPage(false);
        framed = OpenWindowWithPage(true);
    }
};

WindowFrame& TheFrame() {
    static WindowFrame f;
    return f;
}

void BM_ClearTarget(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    WindowFrame& f = TheFrame();
    plat::SetRenderTarget(f.app.surface());
    for (auto _ : state) {
        plat::ClearTarget();
        vgbench::EndFrame();
    }
}
BENCHMARK(BM_ClearTarget)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

// The name and the page alone (no frame, face, plate or prompt).
void BM_MessageWindowFullPageFrame(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    WindowFrame& f = TheFrame();
    plat::SetRenderTarget(f.app.surface());
    for (auto _ : state) {
        plat::ClearTarget();
        f.bare->Draw();
        vgbench::EndFrame();
    }
}
BENCHMARK(BM_MessageWindowFullPageFrame)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

// The open window's whole frame: update, then everything it draws.
void BM_MessageWindowOpenFrame(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    WindowFrame& f = TheFrame();
    plat::SetRenderTarget(f.app.surface());
    if (f.framed->state != CAdvText::kOpen || !f.framed->IsPageFinished()) {
        state.SkipWithError("the window is not open with its page shown");
        return;
    }
    for (auto _ : state) {
        plat::ClearTarget();
        f.framed->Update();
        f.framed->Draw();
        vgbench::EndFrame();
    }
}
BENCHMARK(BM_MessageWindowOpenFrame)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMillisecond);

}  // namespace
