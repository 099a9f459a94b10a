/*
 * A scenario picture layer task: it loads an image, movie, profile or skeleton sprite, cross-fades
 * to a new picture on change, fades the whole layer in or out, and offsets its position, scale and
 * angle through eased tracks or keyframe paths. Each track keeps a base value plus an offset:
 * starting a track moves the base to the target and lets the offset ease back to 0. Update
 * advances the frame, the fades, the cross-fade counters and the three tracks, then steps the
 * sprite. Draw applies the screen and layer tint through a tint cache shared by all layers, adds
 * any shake, draws the old picture under the new one, and draws an optional animated character
 * first. The factory is installed during static initialisation.
 */
#include "adv/screens/layers/adv_layer.h"

#include "adv/screens/layers/adv_layer_sub.h"
#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/util/text.h"
#include "media/layer/keyframe_curve.h"
#include "media/sprite.h"
#include "media/sprite/sprite_skeleton.h"
#include "media/surface.h"
#include "platform/gfx/filters.h"
#include "platform/gfx/raster.h"
#include "platform/video/movie.h"

void GetAdvScreenColour(float rgb[3]) {
    for (int i = 0; i < 3; ++i)
        rgb[i] = g_GameData ? g_GameData->GetFloat(gameblock::kScreenColour + 4 * size_t(i)) : 1.0f;
}

namespace {

// The draw brightness last given to the renderer, shared by every layer.
float g_tintCache[3] = {1.0f, 1.0f, 1.0f};

int SurfaceImage(const CSprite* s) {
    // The result is -1 unless the sprite is an image whose first surface exists.
    if (!s || s->kind != CSprite::kImage || !s->surfaces[0]) return -1;
    return s->surfaces[0]->CurrentImage();
}

// Whether a draw at this alpha can change a pixel: the blend kinds that weigh the source by the
// alpha (normal, additive, subtractive, alpha, multiply) change nothing once it is 0 on the
// renderer's 0..255 scale. The kinds that keep the renderer's mode may not weigh at all.
bool ChangesPixels(int kind, float alpha) {
    const bool weighed = kind == kBlendNormal || kind == kBlendAdd || kind == kBlendSub ||
                         kind == kBlendAlpha || kind == kBlendMultiply;
    return !weighed || AlphaToBlend(alpha) > 0;
}

void PauseMovie(const CSprite* s) {
    // Only a movie surface is paused; still images are left alone.
    if (s && s->kind == CSprite::kImage && s->surfaces[0] && s->surfaces[0]->movie)
        plat::MoviePause(s->surfaces[0]->CurrentImage());
}

}  // namespace

AdvLayerNameMarks ReadAdvLayerNameMarks(bool loop, bool alpha, int32_t loopNumber, const std::string& name) {
    AdvLayerNameMarks m;
    m.loop = loop ? 1 : 0;
    // The passed loop number is kept unless the name carries a number to replace it.
    m.loopNumber = loopNumber;
    const size_t at = name.find("(L");
    if (at == std::string::npos) {
        // Without "(L" in the name, the loop argument is overridden and looping is off.
        m.loop = 0;
    } else {
        m.loop = 1;
        const long s = static_cast<long>(at) + 2;
        const size_t close = name.find(')');
        // The first ")" of the whole name: it may come before "(L", or be missing.
        const long e = close == std::string::npos ? -1 : static_cast<long>(close);
        if (e - s >= 1) {
            long long n = 0;
            bool negative = false;
            long i = s;
            // A single leading sign is accepted. Parsing stops at the first non-digit, so "(Lx)"
            // reads 0.
            if (i < e && (name[i] == '-' || name[i] == '+')) negative = name[i++] == '-';
            for (; i < e && name[i] >= '0' && name[i] <= '9'; ++i)
                n = std::min(n * 10 + (name[i] - '0'), 2147483648LL);
            n = negative ? -n : std::min(n, 2147483647LL);
            m.loopNumber = static_cast<int32_t>(n);
        }
        // Any nonzero loop number turns the plain loop flag off. "bg(L).png" reads no number, so
        // with a passed number of 0 it loops.
        if (m.loopNumber != 0) m.loop = 0;
    }
    m.alpha = alpha ? 1 : 0;
    // "(A)" can only turn alpha on; a name without it keeps the passed flag.
    if (name.find("(A)") != std::string::npos) m.alpha = 1;
    return m;
}

CAdvLayer::CAdvLayer() {
    Init();
}

CAdvLayer::CAdvLayer(bool loopFlag, bool alpha, int32_t number, const std::string& name) {
    Init();
    if (!name.empty()) LoadPicture(loopFlag, alpha, number, name);
}

void CAdvLayer::Init() {
    kind = kTaskKind;
    // Base priority; the factory adds the slot number to it.
    SetPriority(3000.0f);
}

CAdvLayer::~CAdvLayer() {
    for (Path* p : {&movePath, &zoomPath, &anglePath})
        for (int32_t& row : p->rows) {
            // Each allocated curve row is freed, and -1 marks the row empty.
            if (row >= 0) FreeCurve(row);
            row = -1;
        }
    delete sprite;
    delete oldSprite;
    delete character;
}

bool CAdvLayer::LoadPicture(bool loopFlag, bool alpha, int32_t number, const std::string& name) {
    // Any current picture is replaced without a cross-fade. The method returns true whatever the
    // sprite load does.
    delete sprite;
    sprite = new CSprite();
    const AdvLayerNameMarks m = ReadAdvLayerNameMarks(loopFlag, alpha, number, name);
    loop = m.loop;
    loopNumber = m.loopNumber;
    alphaFlag = m.alpha;
    sprite->Load(false, false, loop != 0, alphaFlag != 0, name.c_str());
    fileName = name;
    // The lowercased name is what ChangePicture compares against.
    ToLowerSjis(fileName);
    return true;
}

bool CAdvLayer::ChangePicture(int kindOfChange, const std::string& name) {
    std::string lower = name;
    ToLowerSjis(lower);
    // A skeleton with the same name, compared without case, is kept as it is. An image with the
    // same name is reloaded.
    if (lower == fileName && IsSkeleton()) return true;
    // A previous picture still cross-fading is dropped at once, so only one old picture is ever
    // held.
    delete oldSprite;
    oldSprite = nullptr;
    if (sprite) {
        PauseMovie(sprite);
        oldSprite = sprite;
        sprite = nullptr;
    }
    // The loop argument has no effect here, because ReadAdvLayerNameMarks sets loop from the name
    // in both branches.
    LoadPicture(true, false, 0, name);
    frame = 0;
    changeKind = kindOfChange;
    // Only change kind 3 starts the cross-fade counters. With any other kind, the old picture is
    // held but is drawn only while a counter is still running.
    if (kindOfChange == 3) {
        newCount = kNewPictureLength;
        oldCount = kOldPictureLength;
    }
    return true;
}

bool CAdvLayer::LoadAnimatedCharacter(const std::string& name) {
    delete character;
    character = new CAdvLayerSub();
    // The previous character is deleted first; the load result is returned.
    return character->Load(0, name);
}

IAdvLayerCharacter* CAdvLayer::Character() {
    return character;
}

bool CAdvLayer::IsSkeleton() const {
    return sprite && sprite->kind == CSprite::kSkeleton;
}

bool CAdvLayer::IsPictureReady() const {
    if (!sprite) return false;
    if (sprite->kind == CSprite::kSkeleton) return true;
    if ((sprite->kind == CSprite::kImage || sprite->kind == CSprite::kProfile) && sprite->surfaces[0])
        return plat::MovieState(sprite->surfaces[0]->CurrentImage()) == 1;
    return false;
}

void CAdvLayer::StartFadeIn(float frames) {
    fadeFrom = 0.0f, fadeTo = 1.0f;
    // fadeRemaining counts down by 1 on each update, starting from the given frame count.
    fadeTotal = fadeRemaining = frames;
}

void CAdvLayer::StartFadeOut(float frames) {
    // A finished fade to 0 deletes the layer in Update; the movie is paused now.
    PauseMovie(sprite);
    fadeFrom = 1.0f, fadeTo = 0.0f;
    fadeTotal = fadeRemaining = frames;
}

namespace {

// Steps 1-3 of a track start over n axes: base and offset are the layer's fields.
void StartTrack(CAdvLayer::Track& t, int axes, const float to[2], float* base[2], float* offset[2],
                int frames, int easing, bool moveTrack) {
    // With fewer than 2 frames there is no easing: the offset is zeroed and the base takes the
    // target. The move track still takes one idle step because its current equals total; the other
    // tracks start past their end.
    t.total = frames;
    if (frames < 2) {
        t.easing = 0;
        for (int a = 0; a < axes; ++a) {
            *offset[a] = 0.0f;
            *base[a] = to[a];
            if (!moveTrack) t.s[a] = 0.0f;
        }
        t.current = moveTrack ? frames : frames + 1;
        return;
    }
    for (int a = 0; a < axes; ++a) {
        // The base jumps to the target and the offset carries the remaining distance. Example:
        // base 100, offset 0, target 300 gives d -200, base 300 and offset -200. The track then
        // eases s -200 toward e 0, using c 100 as the midpoint control for kinds 4 and 5.
        const float d = *base[a] + *offset[a] - to[a];
        *base[a] = to[a];
        t.s[a] = *offset[a] = d;
        t.c[a] = -d * 0.5f;
        t.e[a] = 0.0f;
    }
    t.current = 0;
    t.easing = easing;
}

}  // namespace

void CAdvLayer::StartMove(float x, float y, int frames, int easing) {
    const float to[2] = {x, y};
    float* base[2] = {&baseX, &baseY};
    float* off[2] = {&moveX, &moveY};
    StartTrack(moveTrack, 2, to, base, off, frames, easing, true);
}

void CAdvLayer::StartZoom(float sx, float sy, int frames, int easing) {
    const float to[2] = {sx, sy};
    float* base[2] = {&scaleX, &scaleY};
    float* off[2] = {&scaleOffsetX, &scaleOffsetY};
    StartTrack(scaleTrack, 2, to, base, off, frames, easing, false);
}

void CAdvLayer::StartAngle(float degrees, int frames, int easing) {
    const float to[2] = {degrees, 0};
    float* base[2] = {&angle, nullptr};
    float* off[2] = {&angleOffset, nullptr};
    StartTrack(angleTrack, 1, to, base, off, frames, easing, false);
}

void CAdvLayer::StartReturnMove(int frames) {
    // Easing 7 becomes kind 2 for the move track in StepTrack. The offset eases to 0 while the
    // base stays put, so the picture returns to its base.
    moveTrack.s[0] = moveX, moveTrack.s[1] = moveY;
    moveTrack.e[0] = moveTrack.e[1] = 0.0f;
    moveTrack.current = 0;
    moveTrack.total = frames;
    moveTrack.easing = 7;
}

void CAdvLayer::FinishMove() {
    // The offset is folded into the base and the track is ended, so the picture stays exactly
    // where it stood.
    baseX += moveX, baseY += moveY;
    moveX = moveY = 0.0f;
    moveTrack.easing = 0;
    moveTrack.current = moveTrack.total;
}

int CAdvLayer::PictureWidth() const {
    // Non-image sprites report 1, so FitToScreen never divides by 0.
    return sprite && sprite->kind == CSprite::kImage ? sprite->GetWidth() : 1;
}
int CAdvLayer::PictureHeight() const {
    return sprite && sprite->kind == CSprite::kImage ? sprite->GetHeight() : 1;
}

void CAdvLayer::FitToScreen() {
    if (!g_Main) return;
    // Each axis is scaled on its own, so the picture's aspect ratio is not kept.
    scaleX = static_cast<float>(g_Main->screenWidth) / static_cast<float>(PictureWidth());
    scaleY = static_cast<float>(g_Main->screenHeight) / static_cast<float>(PictureHeight());
}

void CAdvLayer::PushMovePoint(float frames, float x, float y) {
    movePath.points.push_back({frames, {x, y}});
}
void CAdvLayer::PushZoomPoint(float frames, float sx, float sy) {
    zoomPath.points.push_back({frames, {sx, sy}});
}
void CAdvLayer::PushAnglePoint(float frames, float degrees) {
    anglePath.points.push_back({frames, {degrees, 0}});
}

void CAdvLayer::PlayPath(Path& path, Track& track, int axes, const float from[2], float* base[2],
                         bool truncate, bool loopPath) {
    if (path.points.empty()) return;  // the commands always push a first point
    const PathPoint& last = path.points.back();
    float end[2] = {};
    // Move and angle paths work in whole units, while zoom keeps fractions.
    for (int a = 0; a < axes; ++a) end[a] = truncate ? std::trunc(last.v[a]) : last.v[a];
    const int n = static_cast<int>(path.points.size());
    for (int a = 0; a < axes; ++a) {
        if (path.rows[a] >= 0) FreeCurve(path.rows[a]);
        // Curve rows are reallocated on every play, sized to the point count.
        path.rows[a] = AllocCurve(n);
    }
    float time = 0.0f;
    float largest = 0.0f;
    for (int i = 0; i < n; ++i) {
        // Key times are cumulative: each point's frames count from the previous point.
        time += path.points[size_t(i)].frames;
        largest = i == 0 ? std::trunc(time) : std::max(largest, std::trunc(time));
        for (int a = 0; a < axes; ++a) {
            CurveRow* row = CurveAt(path.rows[a]);
            if (!row) continue;
            // Values are stored relative to the end point, and the first key starts from where the
            // picture stands now, not from its pushed value. Example: from 250, points (30, 400)
            // and (30, 100) give end 100 and keys 150 at time 0, 300 at 30 and 0 at 60.
            float v = (i == 0 ? from[a] : path.points[size_t(i)].v[a]) - end[a];
            if (truncate) v = std::trunc(v);
            row->keys[i].time = time;
            row->keys[i].value = v;
        }
    }
    for (int a = 0; a < axes; ++a) {
        CurveRow* row = CurveAt(path.rows[a]);
        if (!row) continue;
        row->startTime = row->keys[0].time;
        row->period = row->keys[n - 1].time;
        PrepareCurve(path.rows[a]);
    }
    // In that example, total is 60 - 1 = 59.
    track.total = static_cast<int32_t>(largest) - 1;
    track.current = 0;
    track.easing = 9;
    path.loop = loopPath ? 1 : 0;
    // The base takes the end point, so the curve's offset, which ends at 0, leaves the picture at
    // that end.
    for (int a = 0; a < axes; ++a) *base[a] = end[a];
}

void CAdvLayer::PlayMovePath(bool loopPath) {
    const float from[2] = {baseX + moveX, baseY + moveY};
    float* base[2] = {&baseX, &baseY};
    PlayPath(movePath, moveTrack, 2, from, base, true, loopPath);
}

void CAdvLayer::PlayZoomPath(bool loopPath) {
    const float from[2] = {scaleX + scaleOffsetX, scaleY + scaleOffsetY};
    float* base[2] = {&scaleX, &scaleY};
    PlayPath(zoomPath, scaleTrack, 2, from, base, false, loopPath);
}

void CAdvLayer::PlayAnglePath(bool loopPath) {
    const float from[2] = {angle + angleOffset, 0};
    float* base[2] = {&angle, nullptr};
    PlayPath(anglePath, angleTrack, 1, from, base, true, loopPath);
}

CAdvLayer::Path& CAdvLayer::PathOf(PathKind kind) {
    return kind == PathKind::kMove ? movePath : kind == PathKind::kZoom ? zoomPath : anglePath;
}

void CAdvLayer::ClearPath(PathKind kind) {
    PathOf(kind).points.clear();
}

void CAdvLayer::PushPathPoint(PathKind kind, float frames, float a, float b) {
    // An angle path keeps its second value at 0.
    PathOf(kind).points.push_back({frames, {a, kind == PathKind::kAngle ? 0.0f : b}});
}

void CAdvLayer::SetPathCurve(PathKind kind, int32_t curveKind) {
    PathOf(kind).curveKind = curveKind;
}

void CAdvLayer::PlayPath(PathKind kind, bool loopPath) {
    switch (kind) {
        case PathKind::kMove:
            PlayMovePath(loopPath);
            break;
        case PathKind::kZoom:
            PlayZoomPath(loopPath);
            break;
        case PathKind::kAngle:
            PlayAnglePath(loopPath);
            break;
    }
}

void CAdvLayer::StepTrack(Track& t, Path& path, int axes, bool isMove, float* out[2],
                          void (CAdvLayer::*replay)(bool)) {
    // A finished track does nothing, including no increase of its current frame.
    if (t.current > t.total) return;
    int kind = t.easing;
    // For the move track, return easings 7 and 8 run as kinds 2 and 3. On other tracks they fall
    // to default and only advance the frame.
    if (isMove && (kind == 7 || kind == 8)) kind -= 5;
    const int c = t.current, b = t.total;
    switch (kind) {
        case 1:
            for (int a = 0; a < axes; ++a)
                *out[a] = t.s[a] + (t.e[a] - t.s[a]) * static_cast<float>(c) / static_cast<float>(b);
            break;
        case 2:
        case 3: {
            // Kind 2 sums the steps b, b-1, ..., b-c+1 and slows down toward the end; kind 3 sums
            // 1..c and speeds up. For b 4, kind 2 gives 4, 7, 9, 10 out of 10, and kind 3 gives 1,
            // 3, 6, 10. 64-bit arithmetic keeps long tracks from overflowing.
            const int64_t m = kind == 2 ? (2LL * b - c + 1) * c / 2 : (int64_t(c) + 1) * c / 2;
            const int64_t u = (int64_t(b) + 1) * b / 2;
            for (int a = 0; a < axes; ++a)
                *out[a] = t.s[a] + (t.e[a] - t.s[a]) * static_cast<float>(m) / static_cast<float>(u);
            break;
        }
        case 4:
        case 5: {
            const float ratio = isMove ? static_cast<float>(c) / static_cast<float>(b)
                                       : static_cast<float>(static_cast<double>(c) / static_cast<double>(b));
            for (int a = 0; a < axes; ++a) {
                const float S = t.s[a], C = t.c[a], E = t.e[a];
                if (kind == 4) {
                    const float u = 1.0f - ratio;
                    *out[a] = u * u * S + 2.0f * u * ratio * C + ratio * ratio * E;
                } else {
                    const float v = 2.0f * ratio;
                    const float A = E + (E - C) * (v - 2.0f);
                    const float B = C + (C - S) * (v - 1.0f);
                    *out[a] = A + (A - B) * (v - 2.0f) / 2.0f;
                }
            }
            break;
        }
        case 9:
            if (c == b) {
                if (path.loop) {
                    // Played again from where the picture stands now; the new run starts next update.
                    (this->*replay)(true);
                    return;
                }
                // A path that does not loop ends with zero offsets, leaving the picture on its
                // base.
                for (int a = 0; a < axes; ++a) *out[a] = 0.0f;
            } else {
                for (int a = 0; a < axes; ++a)
                    *out[a] = EvaluateCurve(path.rows[a], path.curveKind, static_cast<float>(c));
            }
            break;
        default:
            break;
    }
    t.current = c + 1;
}

void CAdvLayer::Update() {
    // While the app is modal, every layer freezes, including its frame and fades.
    if (g_Main && g_Main->modal) return;
    ++frame;
    if (character) character->Update();
    // A profile that does not loop holds its last motion frame: the frame goes back when the next
    // one would pass the motion's end, unless the shooting world is active.
    if (loop == 0 && sprite && sprite->kind == CSprite::kProfile && !IsShootingWorldActive() &&
        sprite->IsPastMotionEnd(frame + 1))
        --frame;

    fadeAlpha = 1.0f;
    if (fadeRemaining > 0.0f) {
        const float old = fadeRemaining;
        fadeRemaining -= 1.0f;
        const int whole = static_cast<int>(fadeTotal);
        // The alpha moves in whole frames from fadeFrom. Fading in over 10 frames gives 0, 0.1,
        // ..., then exactly fadeTo on the last update. With a total below 1, the alpha stays 1
        // until the end.
        if (whole != 0)
            fadeAlpha = static_cast<float>(static_cast<int>(fadeTotal - old)) * (fadeTo - fadeFrom) /
                            static_cast<float>(whole) +
                        fadeFrom;
        if (fadeRemaining <= 0.0f) {
            fadeAlpha = fadeTo;
            if (fadeTo == 0.0f) {
                delete this;
                // The task is already deleted, so nothing below may touch a member.
                return;
            }
        }
    }
    if (shakeFrames > 0) --shakeFrames;
    if (newCount >= 0) {
        const int h = kNewPictureLength / 2;
        // The new picture stays hidden while its count is above half its length, then rises
        // linearly to the fade alpha as the count reaches 0. The count stops at -1.
        fadeAlpha =
            newCount > h ? 0.0f : fadeAlpha * static_cast<float>(h - newCount) / static_cast<float>(h);
        --newCount;
    }
    if (oldCount > 0) {
        const int h = kOldPictureLength / 2;
        // The old picture stays fully shown during the first half, then falls to 1/h at count 1
        // and is deleted at that step.
        oldAlpha = oldCount > h ? 1.0f : 1.0f - static_cast<float>(h - oldCount) / static_cast<float>(h);
        if (oldCount-- == 1) {
            delete oldSprite;
            oldSprite = nullptr;
        }
    }
    {
        float* out[2] = {&moveX, &moveY};
        // The tracks write only the offsets; the bases change only when a track is started.
        StepTrack(moveTrack, movePath, 2, true, out, &CAdvLayer::PlayMovePath);
    }
    {
        float* out[2] = {&scaleOffsetX, &scaleOffsetY};
        StepTrack(scaleTrack, zoomPath, 2, false, out, &CAdvLayer::PlayZoomPath);
    }
    {
        float* out[2] = {&angleOffset, nullptr};
        StepTrack(angleTrack, anglePath, 1, false, out, &CAdvLayer::PlayAnglePath);
    }
    // Scroll decays on each update, and GetScreenX and GetScreenY set it again while picture
    // viewing is on.
    scrollX *= kScrollDecay;
    scrollY *= kScrollDecay;
    if (sprite && sprite->loaded)
        sprite->Step(static_cast<float>(GetScreenX()), static_cast<float>(GetScreenY()), frame,
                     scaleX + scaleOffsetX, scaleY + scaleOffsetY, angle + angleOffset);
}

int CAdvLayer::GetScreenX() {
    const int w = PictureWidth();
    float x = standX + baseX + moveX;
    // Anchor 1 centres the picture on its stand point, using integer half the width.
    if (anchor == 1) x -= static_cast<float>(w / 2);
    if (g_Main && g_Main->shakeFrames > 0) x += g_Main->shakeX;
    if (pictureViewing > 0 && g_Main && g_Main->screenWidth > 0) {
        const float sw = static_cast<float>(g_Main->screenWidth);
        const float wide = static_cast<float>(w) * (scaleX + scaleOffsetX);
        if (wide > sw) {
            const float m = std::clamp(static_cast<float>(g_Main->input.mouseX), 0.0f, sw);
            // The scroll is chosen so that the mouse at the left shows the left edge and at the
            // right shows the right edge, whatever the stand and base values. Example: a width of
            // 1920 on a 1280 screen with the mouse at 640 puts the picture's left edge at about
            // -320.
            scrollX = -(wide - sw) * (m / sw) - x;
        }
    }
    // Only x is truncated before the scroll is added; y is cut just by the final cast.
    return static_cast<int>(std::trunc(x) + scrollX);
}

int CAdvLayer::GetScreenY() {
    const int h = PictureHeight();
    float y = standY + baseY + moveY;
    if (g_Main && g_Main->shakeFrames > 0) y += g_Main->shakeY;
    if (pictureViewing > 0 && g_Main && g_Main->screenHeight > 0) {
        const float sh = static_cast<float>(g_Main->screenHeight);
        const float tall = static_cast<float>(h) * (scaleY + scaleOffsetY);
        if (tall > sh) {
            const float m = std::clamp(static_cast<float>(g_Main->input.mouseY), 0.0f, sh);
            scrollY = -(tall - sh) * (m / sh) - y;
        }
    }
    return static_cast<int>(y + scrollY);
}

void CAdvLayer::DrawCharacter() {
    // The character of the reference layer, when that slot holds a layer that carries one.
    const CAdvLayerSub* ref = nullptr;
    const CAdvScript* engine = AdvEngine();
    if (character->referenceLayer >= 0 && engine) {
        const auto* layer =
            dynamic_cast<const CAdvLayer*>(engine->layers[size_t(character->referenceLayer)].GetTask());
        if (layer) ref = layer->character;
    }
    const int x0 = ref ? ref->GetX() : 0;
    const int y0 = ref ? ref->GetY() : 0;
    // The reference's GetScaleOffsetY and GetAngle become the two extra draw arguments; without a
    // reference they are 1 and 0.
    const float addX = ref ? ref->GetScaleOffsetY() : 1.0f;
    const float addY = ref ? ref->GetAngle() : 0.0f;
    // The picture's vertical scroll with the mouse: a 960-pixel character over the screen height.
    float scroll = 0.0f;
    if (g_Main && g_Main->screenHeight != 0) {
        const float sh = static_cast<float>(g_Main->screenHeight);
        const float m = static_cast<float>(std::clamp(g_Main->input.mouseY, 0, 720));
        // The mouse is clamped to 0..720 while the ratio uses the real height. On a 720-high
        // screen, the mouse at 360 gives a scroll of -120.
        scroll = -(m / sh) * (960.0f - sh);
    }
    // The character is drawn 16 pixels above the scrolled reference position.
    const int y = static_cast<int>(scroll + static_cast<float>(y0)) - 16;
    character->Draw(x0, y, addX, addY);
}

void CAdvLayer::Draw() {
    if (character) DrawCharacter();
    if (!sprite) return;
    float rgb[3];
    GetAdvScreenColour(rgb);
    rgb[0] *= red, rgb[1] *= green, rgb[2] *= blue;
    // The renderer tint is changed only when the product differs from the cached one. Example: a
    // screen colour of 0.5 with red 1 sends 127.
    if (rgb[0] != g_tintCache[0] || rgb[1] != g_tintCache[1] || rgb[2] != g_tintCache[2]) {
        for (int i = 0; i < 3; ++i) g_tintCache[i] = rgb[i];
        plat::SetTint(static_cast<int>(255.0f * rgb[0]), static_cast<int>(255.0f * rgb[1]),
                      static_cast<int>(255.0f * rgb[2]));
    }
    float x = static_cast<float>(GetScreenX());
    const float y = static_cast<float>(GetScreenY());
    const float sx = scaleX + scaleOffsetX, sy = scaleY + scaleOffsetY, a = angle + angleOffset;
    if (shakeFrames > 0 && g_Main) {
        const int amp = shakeAmplitude;
        for (int i = 0; i < 2; ++i) {
            const uint32_t r = g_Main->random.Next();
            // Each shaking draw uses two random numbers, even with an amplitude of 0, and the
            // shake moves x only. Amplitude 4 adds -4..3 twice, so -8..6 in all.
            if (amp > 0) x += static_cast<float>(static_cast<int64_t>(r % (2u * uint32_t(amp))) - amp);
        }
    }
    if (newCount > 0 || oldCount > 0) {
        // The old picture is drawn first, beneath the new one.
        if (oldSprite && ChangesPixels(blendKind, oldAlpha * alpha))
            oldSprite->DrawAt(frame, x, y, oldAlpha * alpha, sx, sy, a, blendKind);
    }
    sprite->SetMotion(motion);
    // The new picture of a cross-fade stays invisible for its first half: no draw at all then.
    if (ChangesPixels(blendKind, fadeAlpha * alpha))
        sprite->DrawAt(frame, x, y, fadeAlpha * alpha, sx, sy, a, blendKind);
    // The tint is reset to white after each layer, so later draws start untinted.
    if (g_tintCache[0] != 1.0f || g_tintCache[1] != 1.0f || g_tintCache[2] != 1.0f) {
        g_tintCache[0] = g_tintCache[1] = g_tintCache[2] = 1.0f;
        plat::SetTint(255, 255, 255);
    }
}

void CAdvLayer::SetPosition(float x, float y) {
    // Stopping the move track leaves moveX and moveY at their last values, added to the new base.
    moveTrack.easing = 0;
    baseX = x, baseY = y;
}

void CAdvLayer::SetMotion(int32_t n) {
    motion = n;
    // A new motion restarts from frame 0.
    frame = 0;
}

void CAdvLayer::SetColour(float r, float g, float b) {
    red = r, green = g, blue = b;
}

void CAdvLayer::SetShake(int32_t frames, int32_t amplitude) {
    shakeFrames = frames;
    shakeAmplitude = amplitude;
}

void CAdvLayer::ApplyPlaySpeed() {
    const int img = SurfaceImage(sprite);
    // Movies take the speed through the renderer and skeletons through their time scale; still
    // images ignore it.
    if (img >= 0 && sprite->surfaces[0]->movie) plat::MovieSetSpeed(img, playSpeed);
    if (IsSkeleton() && sprite->skeleton) sprite->skeleton->SetTimeScale(playSpeed);
}

void CAdvLayer::SetPlaySpeed(float speed) {
    playSpeed = speed;
    ApplyPlaySpeed();
}

void CAdvLayer::SetSkin(const std::string& name) {
    if (!sprite) return;
    sprite->SetSkin(name.c_str());
    skinName = name;
}

void CAdvLayer::SetAnimation(const std::string& name, bool loopAnimation) {
    if (!sprite) return;
    sprite->SetAnimation(name.c_str(), loopAnimation, 0);
    // Only a looping animation's name is remembered.
    if (loopAnimation) animationName = name;
}

void CAdvLayer::AddAnimation(const std::string& name, bool loopAnimation, float delay) {
    if (!sprite) return;
    sprite->AddAnimation(name.c_str(), loopAnimation, 0, delay);
    if (loopAnimation) animationName = name;
}

bool CAdvLayer::HitTestRegion(int x, int y) const {
    if (!IsSkeleton() || !sprite->skeleton) return false;
    return sprite->skeleton->HitTestRegion(x, y);
}

bool CAdvLayer::PasteImageBlend(int x, int y, const std::string& file, float strength) {
    CSurface other;
    if (!other.Load(false, false, true, file)) return false;
    const int img = SurfaceImage(sprite);
    if (img < 0) return false;
    // The renderer keeps the blend inside the layer picture.
    return plat::ImageBlendMultiply(img, x, y, other.CurrentImage(), static_cast<int>(strength * 255.0f)) ==
           0;
}

bool CAdvLayer::PasteImage(int x, int y, const std::string& file) {
    // Only image and skeleton sprites accept a paste.
    if (!sprite || (sprite->kind != CSprite::kImage && sprite->kind != CSprite::kSkeleton)) return false;
    CSurface other;
    if (!other.Load(false, false, true, file)) return false;
    sprite->PasteImage(other, x, y);
    return true;
}

void RegisterAdvLayerFactory() {
    g_AdvScreenFactories.createLayer = [](int slot) -> Task* {
        CAdvLayer* layer = new CAdvLayer();
        // Each slot gets its own priority: slot 2 gets 3002.
        if (layer) layer->SetPriority(3000.0f + static_cast<float>(slot));
        return layer;
    };
}

// Running the registration inside this constant's initialiser installs the factory during static
// initialisation, with no explicit call.
extern "C" const int vg_adv_layer_factory_installed = (RegisterAdvLayerFactory(), 1);
