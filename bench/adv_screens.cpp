// One frame of the message window with a full page typed: a 1280x720 target, a name text and a
// page of 160 full-width characters at size 24, drawn whole (the page's runs laid out once, as in
// play). Reference: clearing the same target.
#include <benchmark/benchmark.h>

#include <string>

#include "adv/screens/adv_text.h"
#include "adv/screens/screen_hooks.h"
#include "core/task/task.h"
#include "platform/gfx/image.h"
#include "platform/text/font.h"

namespace {

struct WindowFrame {
    int target = -1;
    CAdvText* window = nullptr;
    WindowFrame() {
        plat::RegisterPrivateFont("\\usr\\share\\fonts\\opentype\\ipafont-gothic\\ipag.ttf");
        InitTaskSystem();
        g_AdvScreenHooks.isStorySequence = [] { return true; };  // the window draws without an engine
        target = plat::CreateTarget(1280, 720, false);
        window = new CAdvText();
        window->SetFontName("IPAGothic");
        window->messageText.areaWidth = 1100;
        window->messageText.ApplyFontSet();
        window->nameText.fontFace = "IPAGothic";
        window->nameText.ApplyFont();
        window->windowX = 40;
        window->windowY = 500;
        window->textX = 40;
        window->textY = 40;
        window->slideOffset = 0;
        window->state = CAdvText::kOpen;
        std::string page;
        for (int i = 0; i < 160; ++i) page += "吾";
        window->SetNameText("ナナ", 0xFFFFFF);
        window->SetPageText(0xFFFFFF, page);
        window->SkipToPageEnd();
    }
};

WindowFrame& TheFrame() {
    static WindowFrame f;
    return f;
}

void BM_ClearTarget(benchmark::State& state) {
    WindowFrame& f = TheFrame();
    plat::SetRenderTarget(f.target);
    for (auto _ : state) plat::ClearTarget();
}
BENCHMARK(BM_ClearTarget)->Unit(benchmark::kMillisecond);

void BM_MessageWindowFullPageFrame(benchmark::State& state) {
    WindowFrame& f = TheFrame();
    plat::SetRenderTarget(f.target);
    for (auto _ : state) {
        plat::ClearTarget();
        f.window->Draw();
    }
}
BENCHMARK(BM_MessageWindowFullPageFrame)->Unit(benchmark::kMillisecond);

}  // namespace
