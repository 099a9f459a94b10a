// Message text with markup from untrusted bytes: the layout ends, makes at most one run per
// byte, only known run kinds, and the three ways of drawing (with every cue firing) stay inside
// the text's own data.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/text/text.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "platform/text/font.h"

namespace {

struct Setup {
    CText text;
    int target = -1;
    Setup() {
        plat::RegisterPrivateFont("\\usr\\share\\fonts\\opentype\\ipafont-gothic\\ipag.ttf");
        text.fontFace = "IPAGothic";
        text.fontSize = 16;
        text.edge = 1;
        text.shadow = 1;
        text.ApplyFontSet();
        target = plat::CreateTarget(128, 64, false);
        plat::SetRenderTarget(target);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup s;
    CText& t = s.text;
    std::string src(reinterpret_cast<const char*>(data), size);
    t.step = size > 0 ? static_cast<int>(data[0] % 5) - 1 : 3;  // -1 to 3: none, zero and small steps
    t.SetText(src);
    if (t.runs.size() > size) std::abort();
    for (const TextRun& r : t.runs)
        if (r.kind < 1 || r.kind > 14) std::abort();
    // Reveal positions go up to INT_MAX (a legal "<WAIT time=2147483647>"): drawing that far
    // reaches every run.
    t.DrawRuns(0, 0, INT_MAX);
    for (const TextRun& r : t.runs)
        if (r.kind > 2) std::abort();  // every cue has fired
    for (int count : {0, 10, 1000, INT_MAX}) t.DrawProgressive(0, 0, count, 1.0f);
    if (t.currentLine > CText::kLineStrings) std::abort();
    t.Draw(0, 0, 0.5f);
    return 0;
}
