#include "adv/screens/widgets/heroine_values.h"

#include <cmath>

#include "adv/screens/effects/small_effects.h"
#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "media/media_objects.h"

double ReadHeroineVariable(const char* name) {
    CAdvScript* engine = AdvEngine();
    return engine ? engine->GetVariable(name) : 0.0;
}

void CHeroineValues::Start() {
    for (size_t i = 0; i < values.size(); ++i) values[i] = float(ReadHeroineVariable(kVariables[i]) * 0.02);
    boxTimers = {};
    starTimers = {};
    boxes = {};
}

void CHeroineValues::CountDown() {
    for (int32_t& t : boxTimers)
        if (t > 0) --t;
    for (int32_t& t : starTimers)
        if (t > 0) --t;
}

void CHeroineValues::Watch() {
    for (size_t i = 0; i < values.size(); ++i) {
        float v = float(ReadHeroineVariable(kVariables[i]) * 0.025);
        if (v != values[i]) {
            boxTimers[i / 2] = kBoxFrames;
            starTimers[i] = kStarFrames;
        }
        values[i] = v > 1.0f ? 1.0f : v;
    }
}

int32_t CHeroineValues::BoxSlide(int32_t t) {
    // 1830 = 60 x 61 / 2, the sum of the steps of a 60-frame slide; the products are halved in
    // integers, the share of 240 pixels is taken in floating point and truncated.
    if (t > 260) {
        const int32_t m = ((t - 199) * (320 - t)) / 2;
        return int32_t(std::trunc(240.0 - double(m) * kSlideWidth / 1830.0));
    }
    if (t > 0 && t < 60) {
        const int32_t m = ((61 - t) * (60 - t)) / 2;
        return int32_t(std::trunc(double(m) * kSlideWidth / 1830.0));
    }
    return 0;
}

void CHeroineValues::PlaceBoxesAndStars(float left, int32_t frameCounter, int32_t w, int32_t h) {
    const bool starFrame = frameCounter % 4 == 0;
    for (int heroine : {1, 0}) {
        Point& box = boxes[size_t(heroine)];
        box.y = kBoxY;
        box.x = int32_t(std::trunc(left - 64.0f));
        if (boxTimers[size_t(heroine)] > 0) box.x += BoxSlide(boxTimers[size_t(heroine)]);
        if (starFrame) SpawnStars(heroine, w, h);
    }
}

void CHeroineValues::SpawnStars(int heroine, int32_t w, int32_t h) {
    if (!g_Main || !g_Main->media) return;
    CSprite* star = &g_Main->media->materials.Star();
    const Point& box = boxes[size_t(heroine)];
    const uint32_t halfW = uint32_t(w / 2), halfH = uint32_t(h / 2);
    // A random term is 0 (and draws nothing) where its half is 0.
    auto term = [](uint32_t half) { return half ? int32_t(g_Main->random.Next() % half) : 0; };
    // The second value falls from the right half of the box, the first from the left half.
    if (starTimers[size_t(heroine * 2 + 1)] > 0) {
        const int32_t sx = box.x + int32_t(halfW) + term(halfW);
        const int32_t sy = box.y + term(halfH);
        new CStarEffect2(star, float(sx), float(sy));
    }
    if (starTimers[size_t(heroine * 2)] > 0) {
        const int32_t sx = box.x + term(halfW);
        const int32_t sy = box.y + term(halfH);
        new CStarEffect2(star, float(sx), float(sy));
    }
}
