// Text layout (per-glyph widths, as the layout engine measures) and drawing of a 4,000-character
// Japanese page with IPAGothic at 14 px into a 1280x720 target.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/draw_threads.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "platform/text/encoding.h"
#include "platform/text/font.h"

namespace {

// Built once by ThePage and shared by both benchmarks: a 14 px font, a 1280x720 target and the
// assembled page text.
struct Page {
    int font = -1;
    int target = -1;
    std::string text;
    Page() {
        plat::RegisterPrivateFont("\\usr\\share\\fonts\\opentype\\ipafont-gothic\\ipag.ttf");
        font = plat::CreateFont("IPAGothic", 14, 4, plat::kFontTypeAntialiasedEdge);
        target = plat::CreateTarget(1280, 720, true);
        const std::string pieces[] = {
            "吾輩は猫である。", "名前はまだ無い。", "どこで生れたかとんと見当がつかぬ。",
            "ABC abc 123 ",     "「ソ表能」",       "ｱｲｳｴｵ"};
        int chars = 0;
        // Steps two bytes wherever IsSjisLead marks a lead byte and one otherwise, counting each
        // step as a character, and every eighth piece adds a newline. The loop stops at the first
        // piece that brings the count to 4000, so the count can end a little over 4000.
        for (int i = 0; chars < 4000; ++i) {
            const std::string& p = pieces[i % 6];
            text += p;
            for (size_t k = 0; k < p.size(); k += plat::IsSjisLead(static_cast<uint8_t>(p[k])) ? 2 : 1)
                ++chars;
            if (i % 8 == 7) text += "\n", ++chars;
        }
    }
};

Page& ThePage() {
    static Page p;
    return p;
}

void BM_TextLayout4000(benchmark::State& state) {
    Page& p = ThePage();
    for (auto _ : state) {
        int x = 0;
        // Measures one character at a time, taking two bytes after a lead byte; the sum goes to
        // DoNotOptimize so the loop is kept.
        for (size_t i = 0; i < p.text.size();) {
            int len = plat::IsSjisLead(static_cast<uint8_t>(p.text[i])) ? 2 : 1;
            x += plat::GetTextWidth(p.text.data() + i, len, p.font);
            i += len;
        }
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_TextLayout4000)->Unit(benchmark::kMicrosecond);

void BM_TextDraw4000(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    Page& p = ThePage();
    plat::SetRenderTarget(p.target);
    plat::SetBlendMode(plat::BlendMode::Alpha, 255);
    for (auto _ : state) {
        // Each iteration clears the target, draws the whole page from the top left, and ends the
        // frame, so that work queued on the drawing threads is counted too.
        plat::ClearTarget();
        plat::DrawText(0, 0, p.text, 0xFFFFFF, p.font, 0x000000);
        vgbench::EndFrame();
    }
}
BENCHMARK(BM_TextDraw4000)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMicrosecond);

}  // namespace
