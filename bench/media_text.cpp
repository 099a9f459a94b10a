// A 400-character marked-up message page at size 28 in a 1280x720 target: layout, drawing the
// whole page (edge and shadow on), and one typewriter frame (reveal count grows by one step per
// frame; every frame redraws what is shown so far) averaged over the page.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/draw_threads.h"
#include "core/util/sjis.h"
#include "media/surface.h"
#include "media/text/text.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "platform/text/font.h"

namespace {

struct Page {
    CText text;
    CTextCueSink quiet;  // cues go nowhere
    int target = -1;
    std::string source;
    int chars = 0;
    Page() {
        plat::RegisterPrivateFont("\\usr\\share\\fonts\\opentype\\ipafont-gothic\\ipag.ttf");
        SetTextCueSink(&quiet);
        text.fontFace = "IPAGothic";
        text.areaWidth = 1100;
        text.edge = 1;
        text.shadow = 1;
        text.ApplyFontSet();
        target = plat::CreateTarget(1280, 720, false);
        const std::string pieces[] = {
            "「吾輩は<RUBY text=\"ねこ\">猫</RUBY>である。名前はまだ無い」",
            "<SE file=\"se\\door.ogg\">どこで生れたかとんと<FONT size=2 color=#FF8040>見当</FONT>がつかぬ。",
            "何でも薄暗いじめじめした所で<WAIT "
            "time=2>ニャーニャー</WAIT>泣いていた事だけは記憶している。<BR>",
            "<SHAKE time=20 power=4>吾輩はここで始めて人間というものを見た。</SHAKE><WAIT time=5/>",
        };
        for (int i = 0; chars < 400; ++i) {
            const std::string& p = pieces[i % 4];
            source += p;
            bool inTag = false;
            for (size_t k = 0; k < p.size(); k += SjisCharLen(p, k)) {
                if (p[k] == '<') inTag = true;
                if (!inTag) ++chars;
                if (p[k] == '>') inTag = false;
            }
        }
        text.SetText(source);
    }
    int LastReveal() const { return text.runs.empty() ? 0 : text.runs.back().reveal; }
};

Page& ThePage() {
    static Page p;
    return p;
}

void BM_Page400CharsLayout(benchmark::State& state) {
    Page& p = ThePage();
    for (auto _ : state) {
        p.text.SetText(p.source);
        benchmark::DoNotOptimize(p.text.runs.data());
    }
    state.counters["chars"] = p.chars;
    state.counters["runs"] = static_cast<double>(p.text.runs.size());
}
BENCHMARK(BM_Page400CharsLayout)->Unit(benchmark::kMicrosecond);

void BM_Page400CharsDraw(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    Page& p = ThePage();
    plat::SetRenderTarget(p.target);
    for (auto _ : state) {
        plat::ClearTarget();
        p.text.DrawRuns(80, 500, 1 << 30);
        vgbench::EndFrame();
    }
}
BENCHMARK(BM_Page400CharsDraw)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMicrosecond);

// One frame of the typewriter at every step of the page in turn: the mean cost of a frame.
void BM_Page400CharsTypewriterFrame(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    Page& p = ThePage();
    plat::SetRenderTarget(p.target);
    const int last = p.LastReveal();
    int count = 0;
    for (auto _ : state) {
        plat::ClearTarget();
        p.text.DrawRuns(80, 500, count);
        vgbench::EndFrame();
        count = count >= last ? 0 : count + 1;
    }
}
BENCHMARK(BM_Page400CharsTypewriterFrame)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMicrosecond);

// The plain typewriter (no markup) over the same characters, one frame per step.
void BM_Page400CharsPlainTypewriterFrame(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    Page& p = ThePage();
    CText plain;
    plain.fontFace = "IPAGothic";
    plain.edge = 1;
    plain.ApplyFont();
    std::string flat;
    for (const TextRun& r : p.text.runs)
        if (r.kind == kRunGlyph && r.font == p.text.font) flat += r.text;
    plain.SetText(flat);
    plat::SetRenderTarget(p.target);
    int count = 0;
    for (auto _ : state) {
        plat::ClearTarget();
        plain.DrawProgressive(80, 500, count, 1.0f);
        vgbench::EndFrame();
        count += 1;
        if (plain.readPosition >= plain.textLength && count > plain.progress) {
            plain.SetText(flat);
            count = 0;
        }
    }
}
BENCHMARK(BM_Page400CharsPlainTypewriterFrame)
    ->Apply(vgbench::OneAndFourThreads)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The clear of the 1280x720 target every frame above includes, to subtract.
void BM_ClearOnly(benchmark::State& state) {
    vgbench::DrawThreads threads(state);
    Page& p = ThePage();
    plat::SetRenderTarget(p.target);
    for (auto _ : state) {
        plat::ClearTarget();
        vgbench::EndFrame();
    }
}
BENCHMARK(BM_ClearOnly)->Apply(vgbench::OneAndFourThreads)->Unit(benchmark::kMicrosecond);

}  // namespace
