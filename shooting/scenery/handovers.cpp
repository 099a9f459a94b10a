/*
 * Runs the hand-over tasks. The title and map waits count frames, then create their successor and
 * delete themselves. The thank-you screen fades in, starts fading to black at frame 540 and hands
 * over to the title at 600. The world map loads its pictures and the player's resources, resumes
 * an optional script preload coroutine each frame, raises the target stage's picture near the
 * walk's end, and starts the stage through the shooting seam. One frame counter drives the walk,
 * fade and end, and pending file preloads hold it just before the fade.
 */
#include "shooting/scenery/handovers.h"

#include <algorithm>
#include <cstdio>

#include "core/app/cmain.h"
#include "core/file/file_preload.h"
#include "core/lua/lua_host.h"
#include "core/save/game_data.h"
#include "media/sound/sound_objects.h"
#include "media/sprite.h"
#include "shooting/scenery/overlays.h"
#include "shooting/world.h"
#include "shooting/world_seams.h"

namespace tolvimar {

namespace {

constexpr float kFadeSpeed = 0.02f;

void FadeInFromBlack() {
    if (!g_Main) return;
    g_Main->fadeValue = -1.0f;
    g_Main->FadeToClear(kFadeSpeed);
}

void PlayMusic(const char* name, bool loop) {
    // Without sound objects, the music is skipped.
    if (CSoundObjects* s = MainSounds()) s->bgm.Play(name, loop, 0);
}

void DrawPicture(CSurface& s, float x, float y) {
    if (s.loaded) s.Draw(x, y, 1.0f, kBlendNormal);
}

}  // namespace

// ---- the title and map hand-overs ----

CTitleSave::CTitleSave(bool keep) : keepMusic(keep ? 1 : 0) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
}

void CTitleSave::Update() {
    // Because the count is pre-incremented, the successor is created on the fifth update, and the
    // equality test fires exactly once.
    if (++frame != kWaitFrames) return;
    CreateTitle(keepMusic != 0);
    delete this;
}

CFullmap::CFullmap(int32_t s) : stage(s) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
}

void CFullmap::Update() {
    if (++frame != CTitleSave::kWaitFrames) return;
    // The map screen is built only after the wait, so its loading starts once the caller is gone.
    new CFullmap2(stage);
    delete this;
}

// ---- the thank-you screen ----

CThankYou::CThankYou() {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    FadeInFromBlack();
    picture.Load(false, false, true, kPictureFile);
    PlayMusic(kMusicFile, false);
}

void CThankYou::Update() {
    ++frame;
    if (frame == kFadeFrame && g_Main) g_Main->FadeToBlack(kFadeSpeed);
    if (frame < kEndFrame) return;
    new CTitleSave(false);
    delete this;
}

void CThankYou::Draw() {
    DrawPicture(picture, 0.0f, 0.0f);
}

// ---- the world map ----

const std::array<MapPoint, CFullmap2::kPoints> CFullmap2::kRoute = {{{0, 2200},
                                                                     {460, 1509},
                                                                     {838, 1521},
                                                                     {1400, 1383},
                                                                     {1181, 1278},
                                                                     {583, 1077},
                                                                     {860, 1050},
                                                                     {1170, 450},
                                                                     {1619, 429},
                                                                     {368, 635},
                                                                     {837, 436}}};

// Defaults to the file cache's counter; a null pointer counts as nothing pending.
int (*CFullmap2::pendingPreloads)() = CountPendingPreloads;

std::string PreloadFunctionName(int32_t stage, bool ex) {
    std::string name;
    // Example: stage 3 in EX mode gives PreloadStage3Ex; stage 0 or 13 falls back to
    // PreloadStage1.
    if (stage >= 2 && stage <= 7)
        name = "PreloadStage" + std::to_string(stage);
    else if (stage == 8)
        name = "PreloadStageEx";
    else if (stage == 9)
        name = "PreloadStageHell";
    else if (stage == 10)
        name = "PreloadEnding";
    else if (stage == 11)
        name = "PreloadStaffRoll";
    else if (stage == 12)
        name = "PreloadCongratulations";
    else
        name = "PreloadStage1";
    return ex ? name + "Ex" : name;
}

CFullmap2::CFullmap2(int32_t s) : stage(s) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    SetLoadingFlag(true);
    CShootingWorld* world = g_ShootingWorld;
    if (world && world->Lua()) world->Lua()->CollectGarbage();
    // The walk leads from the point before the stage to the stage's own; stages from 10 on (and
    // numbers below 1, which scripts can reach) walk to stage 1.
    const int c = stage >= 1 && stage < 10 ? stage : 1;
    // Example: stage 3 walks from point 2 (838, 1521) to point 3 (1400, 1383), and stage 10 walks
    // from point 0 to point 1.
    start = kRoute[c - 1];
    end = kRoute[c];
    if (world) {
        world->PreloadResources();
        world->LoadPlayerResources();
    }
    map.Load(false, false, true, "stage\\fullmap\\map4.png");
    // Slots 0 and 10 stay unloaded; Draw only reads slots 1 to 9.
    for (int k = 1; k <= kStagePictures; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "stage\\fullmap\\%02d.png", k);
        stagePictures[k].Load(false, false, true, name);
    }
    flag.Load(false, false, true, "stage\\fullmap\\flag.png");
    FadeInFromBlack();
    // A stage may have nothing to preload: a missing preload function is no error.
    const bool ex = g_GameData && g_GameData->GetExMode() != 0;
    const std::string preloadFunction = PreloadFunctionName(stage, ex);
    if (world && world->Lua() && world->Lua()->IsScriptFunction(preloadFunction))
        preload.reset(CScriptCoroutine::Create(world->Lua(), preloadFunction.c_str()));
    PlayMusic(kMusicFile, true);
    walkFrame = 0;
    SetLoadingFlag(false);
}

CFullmap2::~CFullmap2() = default;

void CFullmap2::Update() {
    ++frame;
    ++walkFrame;
    // The preload waits without being resumed until the world's scripts are loaded.
    if (preload && g_ShootingWorld && g_ShootingWorld->scriptsLoaded) {
        // The handle tells whether the script deleted this map while it ran; if so, no member may
        // be touched afterwards.
        TaskHandle self = Handle();
        CScriptCoroutine* thread = preload.get();
        const bool yielded = thread->Resume();
        if (!self) return;
        // A coroutine that finishes instead of yielding is dropped and never resumed again.
        if (!yielded) preload.reset();
    }
    const int pending = pendingPreloads ? pendingPreloads() : 0;
    const CInput* in = g_Main ? &g_Main->input : nullptr;
    const uint32_t held = in ? in->inputWord & (inputbit::kDecide | inputbit::kCancel) : 0;
    // Holding decide or cancel adds 8 extra frames per update, but only while nothing is pending
    // and before frame 490.
    if (pending == 0 && frame < kFastForwardLimit && held) frame += kFastForwardStep;
    if (frame == kFadeFrame) {
        // Pending preloads pin the frame at 249, so the fade and the end wait until the files are
        // in.
        if (pending > 0)
            frame = kFadeFrame - 1;
        else if (g_Main)
            g_Main->FadeToBlack(kFadeSpeed);
    }
    // A fresh press ends the map at once, even mid-walk; otherwise it ends once the frame passes
    // 300.
    const bool pressed = in && (in->IsPushedCancel() || in->IsPushedDecideAny());
    if (frame <= kLastFrame && !pressed) return;
    // Without the seam, no stage starts, but the map is still deleted.
    if (g_ShootingSeams.createStage) g_ShootingSeams.createStage(stage, false);
    delete this;
}

float CFullmap2::WalkProgress(int32_t f) {
    const int32_t t = std::min(f, kWalkFrames);
    // Sums 240, 239 and so on over 28920: t 240 gives 1, and t 120 gives 120 × 361 / 2 = 21660,
    // about 0.75, so the figure starts fast and slows down.
    return static_cast<float>(t * (2 * kWalkFrames + 1 - t) / 2) / kWalkSum;
}

float CFullmap2::RiseScale(int32_t f) {
    // q runs from 0 to 2 over frames 200 to 250; 2.5q − q² peaks at 1.5625 when q is 1.25 (frame
    // 231) and settles at 1 when q is 2.
    const float q = static_cast<float>(std::min(f - kRiseFrame, 50)) * 0.04f;
    return 2.5f * q - q * q;
}

float CFullmap2::CurrentX() const {
    return static_cast<float>(start.x) + static_cast<float>(end.x - start.x) * WalkProgress(frame);
}

float CFullmap2::CurrentY() const {
    return static_cast<float>(start.y) + static_cast<float>(end.y - start.y) * WalkProgress(frame);
}

float CFullmap2::ViewX() const {
    // Keeps the figure near x 512 within the map limits; for example, figure x 1400 gives -888.
    return std::clamp(512.0f - CurrentX(), -1024.0f, 0.0f);
}

float CFullmap2::ViewY() const {
    // Keeps the figure near y 256; for example, figure y 1521 gives -1265, inside -1470..1472.
    return std::clamp(256.0f - CurrentY(), -1470.0f, 1472.0f);
}

void CFullmap2::Draw() {
    const float vx = ViewX(), vy = ViewY();
    const float cx = CurrentX(), cy = CurrentY();
    DrawPicture(map, vx, vy);
    if (stage < 10) {
        // Each stage already passed shows its picture raised by 0.8333 of its own height above its
        // point.
        for (int k = 1; k < stage && k <= kStagePictures; ++k) {
            CSurface& p = stagePictures[k];
            DrawPicture(p, static_cast<float>(kRoute[k].x) + vx,
                        static_cast<float>(kRoute[k].y) + vy - static_cast<float>(p.height) * kPictureLift);
        }
        // The rise starts after frame 200; the picture's bottom stays fixed while its top follows
        // RiseScale, so it springs past full height and settles.
        if (std::min(frame, kWalkFrames) > kRiseFrame && stage >= 1) {
            CSurface& p = stagePictures[stage];
            if (p.loaded) {
                const float h = static_cast<float>(p.height);
                const float bottom = static_cast<float>(end.y) + vy - h * kPictureLift + h;
                const float left = static_cast<float>(end.x) + vx;
                const plat::Rect dst{static_cast<int>(left), static_cast<int>(bottom - RiseScale(frame) * h),
                                     static_cast<int>(left + static_cast<float>(p.width)),
                                     static_cast<int>(bottom)};
                p.DrawRect(1.0f, dst, plat::Rect{0, 0, p.width, p.height}, kBlendNormal);
            }
        }
        // Flags are drawn after all pictures so they sit on top, shifted left by a third of the
        // flag's width from each point.
        for (int k = 1; k < stage && k <= kStagePictures; ++k)
            DrawPicture(flag, static_cast<float>(kRoute[k].x) + vx - static_cast<float>(flag.width / 3),
                        static_cast<float>(kRoute[k].y) + vy - static_cast<float>(flag.height));
    }
    if (g_ShootingWorld) {
        if (CSprite* figure = g_ShootingWorld->PlayerSprite()) {
            figure->SetMotion(0);
            // The figure is mirrored while it stands right of its destination, that is, while it
            // walks left.
            figure->DrawAt(walkFrame, vx + cx, vy + cy, 1.0f, cx > static_cast<float>(end.x) ? -1.0f : 1.0f,
                           1.0f, 0.0f, kBlendNormal);
        }
    }
    // The loading sprite shows only while file preloads are pending.
    if (pendingPreloads && pendingPreloads() > 0 && g_Main) g_Main->DrawLoadingSprite();
}

}  // namespace tolvimar
