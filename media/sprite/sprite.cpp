/*
 * Loads and runs CSprite. The extension of a name picks one of three paths: a picture or movie in
 * surface slot 0, a skeleton made through g_SpriteSkeletonFactory, or a profile. A profile's
 * [Source] and [Motion] entries fill the surface and motion slots through WalkProfile. Step
 * advances the state without drawing. For profile sprites that means running the part-animation
 * player as a prepass, whose hit boxes and loop start are cached per frame in the motion. Draw
 * renders from that state, and the 3D variants first project through the camera.
 * PreloadSpriteFiles walks the same profile entries but only prepares each file.
 */
#include "media/sprite.h"

#include <algorithm>
#include <string>

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/file/file_preload.h"
#include "core/util/paths.h"
#include "core/util/sjis.h"
#include "core/util/text.h"
#include "media/sprite/sprite_profile.h"
#include "media/sprite/sprite_skeleton.h"
#include "media/surface.h"
#include "platform/gfx/combine.h"
#include "platform/text/encoding.h"

// Set by the media layer. While it is null every skeleton load fails, with the "Unable to read
// skeleton file" message.
ISpriteSkeleton* (*g_SpriteSkeletonFactory)() = nullptr;

namespace {

// Degrees to radians as sprites convert them (3.14 / 180 in single precision).
constexpr float kSpriteDegreesToRadians = 0.017444445f;

// A path as a person can paste it: the disk path of a path of the data folder.
std::string ForPerson(const std::string& path) {
    return plat::Utf8ToSjis(plat::ToDiskPath(path));
}

enum class NameKind { kImage, kSkeleton, kProfile };

// The kind a name loads as: by the lower-cased text after the last "." of its file-name part.
NameKind KindOfName(const char* name, bool preload) {
    std::string ext = GetExtension(GetFileNamePart(name));
    ToLowerSjis(ext);
    if (ext == "png" || ext == "gim") return NameKind::kImage;
    // In preload mode, movie and atlas names fall through to the profile kind.
    if (!preload && (ext == "mpg" || ext == "jpg" || ext == "avi" || ext == "ogv" || ext == "mp4")) {
        return NameKind::kImage;
    }
    if (!preload && ext == "atlas") return NameKind::kSkeleton;
    return NameKind::kProfile;
}

// The folder part of a path, up to and including its last "\" or "/"; "" without one.
std::string FolderOf(const std::string& path) {
    // Advances by whole Shift-JIS characters so a trail byte equal to a slash is not taken as a
    // separator. For example "a\b\c.txt" gives "a\b\".
    size_t cut = std::string::npos;
    for (size_t i = 0; i < path.size();) {
        if (path[i] == '\\' || path[i] == '/') cut = i;
        i += SjisCharLen(path, i);
    }
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The [Source] and [Motion] entries of the open profile: the resolved names handed to `source`
// (relative to the data folder) and `motion` (full paths). False after a "SizeOver" box.
template <class SourceFn, class MotionFn>
bool WalkProfile(const char* name, const std::string& fullPath, SourceFn&& source, MotionFn&& motion) {
    // Keys "1" to "N" fill slots 0 to N-1. A count equal to the slot total is already refused, so
    // at most 29 sources and 99 motions are accepted.
    const int32_t sources = GetProfileKeyCount("Source");
    if (sources >= CSprite::kSurfaceSlots) {
        ShowFatalError("CSprite:\"%s\" Image SizeOver.", ForPerson(fullPath).c_str());
        return false;
    }
    // Sources are resolved against the folder of the data-relative name, motions against the
    // folder of the full path.
    const std::string nameFolder = FolderOf(name);
    for (int32_t i = 1; i <= sources; ++i) {
        source(i - 1,
               ResolveProfileFileName(nameFolder, GetProfileString("Source", std::to_string(i).c_str())));
    }
    const int32_t motions = GetProfileKeyCount("Motion");
    if (motions >= CSprite::kMotionSlots) {
        ShowFatalError("CSprite:\"%s\" Motion SizeOver.", ForPerson(fullPath).c_str());
        return false;
    }
    const std::string pathFolder = FolderOf(fullPath);
    for (int32_t i = 1; i <= motions; ++i) {
        motion(i - 1,
               ResolveProfileFileName(pathFolder, GetProfileString("Motion", std::to_string(i).c_str())));
    }
    return true;
}

// Used only for the error message when no skeleton can be made. Only the last ".atlas", in any
// case, is replaced.
std::string SkeletonJsonPath(std::string path) {
    std::string lower = path;
    ToLowerSjis(lower);
    const size_t at = lower.rfind(".atlas");
    if (at != std::string::npos) path.replace(at, 6, ".json");
    return path;
}

// Every "\M\" and "\L\" of the path becomes "\S\" (the small-pictures variant).
std::string SmallPicturePath(std::string path) {
    ReplaceString(path, "\\M\\", "\\S\\", true);
    ReplaceString(path, "\\L\\", "\\S\\", true);
    return path;
}

// Defined further down in this file.
bool SmallPicturesWanted();

}  // namespace

CSprite::CSprite() = default;

CSprite::~CSprite() {
    ReleaseAll();
}

void CSprite::ReleaseAll() {
    // Deleting a null slot does nothing, so empty slots need no check.
    for (CSpriteMotion*& m : motions) {
        delete m;
        m = nullptr;
    }
    for (CSurface*& s : surfaces) {
        delete s;
        s = nullptr;
    }
    delete skeleton;
    skeleton = nullptr;
    kind = kNone;
}

bool CSprite::LoadSurface(int slot, bool loop, bool rightHalfAlpha, const char* name) {
    if (slot < 0 || slot >= kSurfaceSlots || !name) return false;
    // The old picture is freed before the new one loads, so a failed load leaves the slot empty
    // rather than keeping the old picture.
    delete surfaces[slot];
    surfaces[slot] = new CSurface();
    if (!surfaces[slot]->Load(rightHalfAlpha, loop, true, name)) {
        delete surfaces[slot];
        surfaces[slot] = nullptr;
        return false;
    }
    return true;
}

bool CSprite::LoadMotion(int slot, bool bake, const char* path) {
    if (slot < 0 || slot >= kMotionSlots || !path) return false;
    delete motions[slot];
    motions[slot] = new CSpriteMotion();
    // twoBuffer must already be set, because the motion takes it at load time.
    return motions[slot]->Load(bake, twoBuffer != 0, path);
}

bool CSprite::Load(bool bake, bool twoBufferFlag, bool loop, bool rightHalfAlpha, const char* name) {
    if (!name) return false;
    // Set before the profile walk, because LoadMotion reads it.
    twoBuffer = twoBufferFlag ? 1 : 0;
    activeMotion = -1;
    if (!StaysInsideFolder(name)) {
        ShowFatalError("CSprite:\"%s\" is outside the data folder and is not read", name);
        return false;
    }
    const std::string fullPath = g_DataFolder + name;
    switch (KindOfName(name, false)) {
        case NameKind::kImage: {
            // A picture that cannot be loaded is a failed load (the surface has shown its box).
            if (!LoadSurface(0, loop, rightHalfAlpha, name)) return false;
            kind = kImage;
            loaded = 1;
            const int32_t w = surfaces[0]->width, h = surfaces[0]->height;
            hitBoxCount = 1;
            // The default hit box spans a third of the picture on each side of the position. For
            // example, 90 × 60 gives {-30, -20, 30, 20}.
            hitBoxes[0] = SpriteHitBox{-(w / 3), -(h / 3), w / 3, h / 3};
            return true;
        }
        case NameKind::kSkeleton: {
            // When small pictures are wanted, the atlas is read from the "\S\" variant of its
            // folder.
            const std::string atlas = SmallPicturesWanted() ? SmallPicturePath(fullPath) : fullPath;
            delete skeleton;
            skeleton = g_SpriteSkeletonFactory ? g_SpriteSkeletonFactory() : nullptr;
            if (!skeleton) {
                ShowFatalError(
                    "%s\n", ("Unable to read skeleton file: " + ForPerson(SkeletonJsonPath(atlas))).c_str());
                return false;
            }
            if (!skeleton->Load(atlas.c_str(), 1.0f)) {
                delete skeleton;
                skeleton = nullptr;
                return false;
            }
            kind = kSkeleton;
            loaded = 1;
            return true;
        }
        case NameKind::kProfile:
            break;
    }
    if (!OpenProfile(fullPath.c_str())) {
        ShowFatalError("CSprite:\"%s\" Profile ReadError.", ForPerson(fullPath).c_str());
        return false;
    }
    const bool ok = WalkProfile(
        name, fullPath,
        [&](int slot, const std::string& source) {
            if (!LoadSurface(slot, true, false, source.c_str())) {
                ShowFatalError("Sprite:\"%s\" Image ReadError.", ForPerson(g_DataFolder + source).c_str());
            }
        },
        [&](int slot, const std::string& path) {
            if (!LoadMotion(slot, bake, path.c_str())) {
                ShowFatalError("CSprite:\"%s\" Motion ReadError.", ForPerson(path).c_str());
            }
            // Recorded even when the motion failed to load. After the walk it holds the index of
            // the last [Motion] entry.
            lastLoadedMotion = slot;
        });
    // The profile is closed on every path, also after a refusal.
    CloseProfile();
    if (!ok) return false;
    kind = kProfile;
    // Does nothing when slot 0 is empty. In two-buffer mode it activates motion 0.
    SetMotion(0);
    loaded = 1;
    return true;
}

CSpriteMotion* CSprite::GetMotion(int index) const {
    return index >= 0 && index < kMotionSlots ? motions[index] : nullptr;
}

void CSprite::SetMotion(int index) {
    if (!GetMotion(index)) return;
    currentMotion = index;
    // Only a change of motion swaps which one holds per-frame data. Setting the active index again
    // does not reactivate it.
    if (twoBuffer && index != activeMotion) {
        if (CSpriteMotion* old = GetMotion(activeMotion)) old->Deactivate();
        motions[index]->Activate();
        activeMotion = index;
    }
}

bool CSprite::IsPastMotionEnd(int t) const {
    const CSpriteMotion* m = GetCurrentMotion();
    return kind != kSkeleton && m && t > m->endFrame;
}

namespace {

// The sprite's picture slots that hold a picture, a bit each (a part of an empty slot is skipped).
uint32_t PictureSlots(const CSprite& s) {
    static_assert(CSprite::kSurfaceSlots <= 32);
    uint32_t bits = 0;
    // Bit i is set when surface slot i holds a picture. For example, slots 0 and 2 give 5. The
    // value is part of the step cache key, so a change of pictures misses the cache.
    for (int i = 0; i < CSprite::kSurfaceSlots; ++i) bits |= uint32_t{s.surfaces[i] != nullptr} << i;
    return bits;
}

}  // namespace

// Runs the player as a prepass for frame t, which collects hit boxes and may set the loop start. A
// result cached in m->steps under the same data, clamped frame, picture bits and draw-order flag
// is reused instead.
void CSprite::StepMotion(int t) {
    CSpriteMotion* m = GetCurrentMotion();
    if (!m) return;
    m->SetFrame(t);
    const CMotionData* data = m->Active();
    if (!data) return;
    if (m->currentFrame < 0) {  // the player places nothing
        DrawMotion(*m, 0, 0, 0, 1.0f, 1.0f, 1.0f, 0.0f, true);
        return;
    }
    // The shown frame as the player takes it.
    const int frame = std::min(m->ShownFrame(), data->frameCount);
    const uint32_t pictures = PictureSlots(*this);
    if (const MotionSteps::Step* kept = m->steps.Find(data, frame, pictures, m->drawOrderFlag)) {
        hitBoxCount = kept->count;
        std::copy_n(m->steps.Boxes(*kept), kept->count, hitBoxes);
        if (kept->marksLoopStart) m->loopStart = m->currentFrame;
        return;
    }
    // The step only ever sets the loop start to the current frame: from a value it cannot have
    // been, a step that sets it is seen.
    const int32_t loopStart = m->loopStart;
    // XOR with 1 always differs from the current frame: frame 6 gives 7, frame 7 gives 6.
    m->loopStart = m->currentFrame ^ 1;
    DrawMotion(*m, 0, 0, 0, 1.0f, 1.0f, 1.0f, 0.0f, true);
    const bool marks = m->loopStart == m->currentFrame;
    // If the prepass did not mark the loop, the loop start is restored. The outcome is cached so a
    // later cache hit can repeat it.
    if (!marks) m->loopStart = loopStart;
    m->steps.Keep(data, data->frameCount, frame, pictures, m->drawOrderFlag, hitBoxes, hitBoxCount, marks);
}

void CSprite::Step(float x, float y, int t, float scaleX, float scaleY, float angle) {
    // Only kinds 2 and 3 step. A picture sprite has nothing to advance.
    if (kind == kProfile) {
        StepMotion(t);
    } else if (kind == kSkeleton && skeleton) {
        skeleton->Place(static_cast<int32_t>(x), static_cast<int32_t>(y), scaleX, scaleY, angle);
        // In the shooting world the skeleton is set to an absolute time of t × 10, so it follows
        // the frame number. Elsewhere it advances one step per call, whatever t is.
        if (IsShootingWorldActive()) {
            skeleton->SetTime(static_cast<float>(t) * 10.0f);
        } else {
            skeleton->Advance(1.0f);
        }
    }
}

void CSprite::StepFixed(float x, float y) {
    if (kind == kProfile) {
        StepMotion(1);
    } else if (kind == kSkeleton && skeleton) {
        skeleton->Place(static_cast<int32_t>(x), static_cast<int32_t>(y), 1.0f, 1.0f, 0.0f);
        if (IsShootingWorldActive()) {
            skeleton->SetTime(10.0f);
        } else {
            // Ten steps, the same amount the shooting world reaches by SetTime(10) at frame 1.
            skeleton->Advance(10.0f);
        }
    }
}

void CSprite::Step3D(float x, float y, int t, float z) {
    if (!loaded) return;
    if (kind == kProfile) {
        // A profile sprite's step places nothing: only whether the point is in front of the camera
        // counts.
        if (InFrontOfCamera(z)) StepMotion(t);
        return;
    }
    int px = 0, py = 0;
    float s = 1.0f;
    // Nothing happens when the point cannot be projected.
    if (!ProjectToScreen(x, y, z, &px, &py, &s)) return;
    if (kind == kProfile || kind == kSkeleton)
        Step(static_cast<float>(px), static_cast<float>(py), t, s, s, 0.0f);
}

void CSprite::Draw(int t, int x, int y, float alpha, float scaleX, float scaleY, float angle, int blendKind) {
    if (!loaded) return;
    if (kind == kImage) {
        CSurface* s = surfaces[0];
        if (!s) return;
        const int32_t w = s->width, h = s->height;
        // Scaled size is truncated. For example, a 100-wide picture at scaleX 1.5 gives dw 150,
        // and centred drawing shifts x left by 75.
        const int32_t dw = static_cast<int32_t>(static_cast<float>(w) * scaleX);
        const int32_t dh = static_cast<int32_t>(static_cast<float>(h) * scaleY);
        if (centred) {
            x -= dw / 2;
            y -= dh / 2;
        }
        const plat::Rect src{0, 0, w, h};
        if (angle == 0) {
            s->DrawRect(alpha, plat::Rect{x, y, x + dw, y + dh}, src, blendKind);
        } else {
            // Rotates about the scaled rectangle's centre. Only scaleX is passed here.
            s->DrawRotatedSub(static_cast<float>(x + dw / 2), static_cast<float>(y + dh / 2), src,
                              angle * kSpriteDegreesToRadians, static_cast<float>(dw / 2),
                              static_cast<float>(dh / 2), scaleX, alpha, blendKind);
        }
    } else if (kind == kProfile) {
        CSpriteMotion* m = GetCurrentMotion();
        if (!m) return;
        // The frame must be set before DrawMotion reads the current frame.
        m->SetFrame(t);
        // Sprites take degrees; the part-animation player works in radians.
        DrawMotion(*m, blendKind, x, y, alpha, scaleX, scaleY, angle * kSpriteDegreesToRadians, false);
    } else if (kind == kSkeleton && skeleton) {
        // The skeleton ignores t, x and y here. It draws at the pose of its last Step.
        skeleton->Draw(alpha, blendKind);
    }
}

void CSprite::DrawAt(int t, float x, float y, float alpha, float scaleX, float scaleY, float angle,
                     int blendKind) {
    Draw(t, static_cast<int>(x), static_cast<int>(y), alpha, scaleX, scaleY, angle, blendKind);
}

void CSprite::Draw3D(float x, float y, int t, float z, float alpha, float scaleX, float scaleY, float angle,
                     int blendKind) {
    if (!loaded) return;
    int px = 0, py = 0;
    float s = 1.0f;
    if (!ProjectToScreen(x, y, z, &px, &py, &s)) return;
    if (kind == kImage) {
        CSurface* surf = surfaces[0];
        if (!surf) return;
        // Picture sprites are centred on the projected point at their own scaled size. The
        // projection scale s is not applied to them.
        const int32_t dw = ClampToScreenRange(static_cast<float>(surf->width) * scaleX);
        const int32_t dh = ClampToScreenRange(static_cast<float>(surf->height) * scaleY);
        const int32_t left = px - dw / 2, top = py - dh / 2;
        surf->DrawRect(alpha, plat::Rect{left, top, left + dw, top + dh},
                       plat::Rect{0, 0, surf->width, surf->height}, blendKind);
    } else if (kind == kProfile || kind == kSkeleton) {
        DrawAt(t, static_cast<float>(px), static_cast<float>(py), alpha, s * scaleX, s * scaleY, angle,
               blendKind);
    }
}

bool CSprite::HitSegment(float x1, float y1, float x2, float y2) const {
    if (kind != kSkeleton || !skeleton) return false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (!skeleton->GetBounds(minX, minY, maxX, maxY)) return false;
    // Rejects a segment whose two ends both lie on or beyond the same side of the box.
    if ((x1 <= minX && x2 <= minX) || (y1 <= minY && y2 <= minY) || (x1 >= maxX && x2 >= maxX) ||
        (y1 >= maxY && y2 >= maxY)) {
        return false;
    }
    const auto inside = [](float v, float lo, float hi) { return v > lo && v < hi; };
    // A vertical segment (or a point) here lies strictly between the x bounds and reaches into the
    // y range: it meets the box. The slope below would be infinite.
    if (x1 == x2) return true;
    const float m = (y2 - y1) / (x2 - x1);
    // Tests where the line through the two points crosses x = minX and x = maxX, strictly inside
    // the y range. For example, the box 0..10 × 0..10 with the segment (-5, 5) to (15, 5) gives y
    // = 5 at x = 0, a hit.
    if (inside((minX - x1) * m + y1, minY, maxY) || inside((maxX - x1) * m + y1, minY, maxY)) return true;
    if (m == 0) return false;  // (its y lies on or outside the bounds, or the test above held)
    // Otherwise tests where it crosses y = minY and y = maxY, strictly inside the x range.
    return inside((minY - y1) / m + x1, minX, maxX) || inside((maxY - y1) / m + x1, minX, maxX);
}

void CSprite::SetSkin(const char* name) {
    if (kind == kSkeleton && skeleton) skeleton->SetSkin(name);
}

void CSprite::SetAnimation(const char* name, bool loop, int track) {
    if (kind == kSkeleton && skeleton) skeleton->SetAnimation(name, loop, track);
}

void CSprite::AddAnimation(const char* name, bool loop, int track, float delay) {
    if (kind == kSkeleton && skeleton) skeleton->AddAnimation(name, loop, track, delay);
}

void CSprite::PasteImage(CSurface& other, int x, int y) {
    CSurface* own = nullptr;
    int32_t px = x, py = y;
    if (kind == kImage) {
        own = surfaces[0];
    } else if (kind == kSkeleton && skeleton) {
        int32_t hx = 0, hy = 0;
        own = skeleton->GetHitPage(hx, hy);
        // For a skeleton, the paste lands at the hit pixel minus (x, y). A hit at (512, 300) with
        // x = 10, y = 20 pastes at (502, 280). It needs a successful HitTestRegion first, or the
        // page is null and nothing happens.
        px = hx - x;
        py = hy - y;
    }
    // Does nothing when either side has no picture loaded.
    if (!own || own->CurrentImage() < 0 || other.CurrentImage() < 0) return;
    plat::MultiplyImageInto(own->CurrentImage(), px, py, other.CurrentImage());
}

int32_t CSprite::GetWidth() const {
    return kind == kImage && surfaces[0] ? surfaces[0]->width : 1;
}

int32_t CSprite::GetHeight() const {
    return kind == kImage && surfaces[0] ? surfaces[0]->height : 1;
}

namespace {

bool SmallPicturesWanted() {
    // False before the main object exists.
    return g_Main && g_Main->smallPictures;
}

}  // namespace

int32_t SpriteKindOfName(const char* name) {
    // A null name gives kNone, not a profile.
    if (!name) return CSprite::kNone;
    switch (KindOfName(name, false)) {
        case NameKind::kImage:
            return CSprite::kImage;
        case NameKind::kSkeleton:
            return CSprite::kSkeleton;
        case NameKind::kProfile:
            break;
    }
    return CSprite::kProfile;
}

bool PreloadSprite(const char* name) {
    return PreloadSpriteFiles(name);
}

bool PreloadSpriteFiles(const char* name) {
    if (!name) return false;
    const std::string fullPath = g_DataFolder + name;
    // A picture name is prepared as given, relative to the data folder. A profile is prepared by
    // its full path and then each of its sources and motions.
    if (KindOfName(name, true) == NameKind::kImage) {
        PrepareSpriteDataPath(name);
        return true;
    }
    PrepareSpriteDataPath(fullPath.c_str());
    if (!OpenProfile(fullPath.c_str())) {
        ShowFatalError("CSprite:\"%s\" Profile ReadError.", ForPerson(fullPath).c_str());
        return false;
    }
    const bool ok = WalkProfile(
        name, fullPath, [](int, const std::string& source) { PrepareSpriteDataPath(source.c_str()); },
        [](int, const std::string& path) { PrepareSpriteDataPath(path.c_str()); });
    CloseProfile();
    // Only a profile that cannot be opened or that exceeds a slot limit makes this false. The
    // results of preparing each file are not checked.
    return ok;
}
