#include "media/sprite/sprite_motion.h"

#include "core/base/messages.h"
#include "media/anim/motion_eval.h"

CSpriteMotion::~CSpriteMotion() {
    Release();
}

bool CSpriteMotion::Load(bool bakeFlag, bool twoBufferFlag, const char* path) {
    int code = 0;
    std::string error;
    std::unique_ptr<CMotionData> loaded = LoadMotionData(path, code, &error);
    if (!loaded) {
        plat::ErrorLog("motion \"%s\": %s", path ? path : "", error.c_str());
        bake = bakeFlag ? 1 : 0;
        twoBuffer = twoBufferFlag ? 1 : 0;
        return false;
    }
    return Adopt(bakeFlag, twoBufferFlag, std::move(loaded));
}

bool CSpriteMotion::Adopt(bool bakeFlag, bool twoBufferFlag, std::unique_ptr<CMotionData> loaded) {
    bake = bakeFlag ? 1 : 0;
    twoBuffer = twoBufferFlag ? 1 : 0;
    if (!loaded) return false;
    // A motion frame lasts 60 / fps game frames; above 60 fps that is 0 and no frame can be shown.
    if (loaded->fps > 60) {
        plat::ErrorLog("motion refused: %d frames a second is above the game's 60", loaded->fps);
        return false;
    }
    Release();
    data = std::move(loaded);
    if (twoBuffer) {
        SetTiming(*data);
        AllocFrames(*data);
        spare = std::move(data);
    } else {
        Activate();
        SetTiming(*data);
        AllocFrames(*data);
    }
    SetFrame(0);
    return true;
}

void CSpriteMotion::Release() {
    data.reset();
    baked = 0;
    drawOrder.clear();
    drawOrder.shrink_to_fit();
    spare.reset();
}

void CSpriteMotion::SetTiming(const CMotionData& d) {
    fps = d.fps == 0 ? 60 : d.fps;
    ticks = fps > 60 ? 1 : 60 / fps;
    startFrame = 0;
    currentFrame = 0;
    loopStart = 0;
    endFrame = ticks * d.frameCount;
    divisor = d.divisor == 0 ? 1 : d.divisor;
}

void CSpriteMotion::AllocFrames(const CMotionData& d) {
    if (!drawOrderFlag) return;
    drawOrder.clear();
    if (d.parts.empty()) return;
    if (!MotionFitsFrameTables(d)) {
        ShowFatalError("Motion Error..");
        return;
    }
    drawOrder.resize(static_cast<size_t>(d.frameCount) + 2);
    for (int f = 0; f <= d.frameCount; ++f) SortPartsForFrame(drawOrder[static_cast<size_t>(f)], d, f);
}

void CSpriteMotion::SetFrame(int t) {
    currentFrame = t;
    if (loop && t > endFrame) {
        if (loopStart == startFrame) {
            currentFrame = endFrame == 0 ? 0 : t % endFrame;
        } else {
            int64_t distance = static_cast<int64_t>(endFrame) - loopStart;
            if (distance == 0) distance = 1;
            currentFrame = static_cast<int32_t>(loopStart + (static_cast<int64_t>(t) - endFrame) % distance);
        }
    }
    if (currentFrame < startFrame) currentFrame = startFrame;
    if (currentFrame > endFrame) currentFrame = endFrame;
}

void CSpriteMotion::Activate() {
    if (!bake) {
        // Without baking, a two-buffer motion plays its unbaked data, evaluated at each draw.
        if (twoBuffer && !data && spare) data = std::move(spare);
        return;
    }
    if (twoBuffer) {
        if (!spare || baked) return;
        std::unique_ptr<CMotionData> result = BakeMotionFrame(*spare, true);
        if (!result) return;
        data = std::move(result);
    } else {
        if (!data || baked) return;
        std::unique_ptr<CMotionData> result = BakeMotionFrame(*data, true);
        if (!result) return;
        data = std::move(result);
    }
    baked = 1;
    ++bakeCount;
}

void CSpriteMotion::Deactivate() {
    if (!baked && twoBuffer && data && !spare) {
        spare = std::move(data);
        return;
    }
    data.reset();
    baked = 0;
}
