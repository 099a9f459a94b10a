// The drawable that nearly every screen uses. One sprite holds one of three kinds of picture, chosen
// by the extension of the name it is loaded from: a plain picture or movie (kind 1), a sprite
// profile naming source pictures and part-animation motions (kind 2), or a skeleton (kind 3, drawn
// through the skeleton seam of media/sprite/sprite_skeleton.h).
//
// Draw arguments used throughout: t is the game frame (60 a second), x and y are screen pixels,
// alpha is 0..1, the scales are 1 for the natural size, the angle is in degrees and the blend kind
// is the engine's numbering (0 normal, 1 additive, 2 subtractive, 7 multiply...).
#pragma once

#include <cstdint>

#include "media/sprite/sprite_motion.h"

class CSurface;
class ISpriteSkeleton;

class CSprite {
public:
    static constexpr int kMotionSlots = 100;
    static constexpr int kSurfaceSlots = 30;
    static constexpr int kMaxHitBoxes = 10;
    enum Kind : int32_t { kNone = 0, kImage = 1, kProfile = 2, kSkeleton = 3 };

    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Loads by extension from the data folder: "png", "gim", "mpg", "jpg", "avi", "ogv", "mp4" make
    // a picture or movie sprite (loop and right-half alpha are for movies); "atlas" a skeleton;
    // anything else a profile whose motions are baked when `bake` is set and, with `twoBuffer`,
    // hold per-frame data only while current. False (after the loader's message box) when the
    // file, the profile or the skeleton cannot be loaded; the sprite is then not loaded.
    bool Load(bool bake, bool twoBuffer, bool loop, bool rightHalfAlpha, const char* name);
    // Deletes every motion, surface and the skeleton; the kind becomes 0 (`loaded` stays).
    void ReleaseAll();
    // Loads a picture of the data folder into a surface slot (emptied first). False leaves it empty.
    bool LoadSurface(int slot, bool loop, bool rightHalfAlpha, const char* name);
    // Loads a motion file (full path) into a motion slot; the slot keeps the motion even when its
    // load failed (it then draws nothing).
    bool LoadMotion(int slot, bool bake, const char* path);
    // Makes a held motion current; other numbers and empty slots are ignored.
    void SetMotion(int index);
    // True when the sprite is no skeleton, has a current motion and t lies beyond its end frame.
    bool IsPastMotionEnd(int t) const;

    // Advances to frame t without drawing: a profile sprite rebuilds its hit boxes and applies the
    // loop points of its current motion; a skeleton is placed and advanced.
    void Step(float x, float y, int t, float scaleX, float scaleY, float angle);
    // The loading overlay's step: frame 1 for a profile sprite, a fixed advance for a skeleton.
    void StepFixed(float x, float y);
    // Projects (x, y, z) with the camera and steps a profile or skeleton sprite there.
    void Step3D(float x, float y, int t, float z);

    void Draw(int t, int x, int y, float alpha, float scaleX, float scaleY, float angle, int blendKind);
    // Draw with the position given as floats (truncated).
    void DrawAt(int t, float x, float y, float alpha, float scaleX, float scaleY, float angle, int blendKind);
    // Draws at the camera projection of (x, y, z); profile and skeleton sprites are scaled by the
    // projection, picture sprites are drawn at their own size. Nothing when the depth is not positive.
    void Draw3D(float x, float y, int t, float z, float alpha, float scaleX, float scaleY, float angle,
                int blendKind);

    // Skeleton sprites only: whether the segment meets the bounds of the skeleton's last step.
    bool HitSegment(float x1, float y1, float x2, float y2) const;
    void SetSkin(const char* name);
    void SetAnimation(const char* name, bool loop, int track);
    void AddAnimation(const char* name, bool loop, int track, float delay);
    // Multiplies another picture into the sprite's own image (picture sprites: slot 0 at (x, y);
    // skeletons: their hit page picture).
    void PasteImage(CSurface& other, int x, int y);

    // The picture's size for a picture sprite; 1 x 1 for every other kind.
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    CSpriteMotion* GetMotion(int index) const;
    CSpriteMotion* GetCurrentMotion() const { return GetMotion(currentMotion); }

    // The part-animation player: draws the motion (or, with `prepass`, only collects hit boxes and
    // loop points) at its current frame. Angle in radians.
    void DrawMotion(CSpriteMotion& motion, int blendKind, int x, int y, float alpha, float scaleX,
                    float scaleY, float angle, bool prepass);

    CSpriteMotion* motions[kMotionSlots] = {};
    int32_t currentMotion = 0;
    int32_t activeMotion = -1;  // two-buffer mode: the motion whose per-frame data is built
    uint8_t centred = 0;        // picture sprites: drawn centred on the position
    int32_t kind = kNone;
    int32_t lastLoadedMotion = 0;
    CSurface* surfaces[kSurfaceSlots] = {};
    ISpriteSkeleton* skeleton = nullptr;
    uint8_t loaded = 0;
    uint8_t twoBuffer = 0;
    int32_t hitBoxCount = 0;
    SpriteHitBox hitBoxes[kMaxHitBoxes];

private:
    void StepMotion(int t);
};

// The kind a name loads as (CSprite::Kind): by the lower-cased extension of its file-name part.
int32_t SpriteKindOfName(const char* name);

// Walks a sprite's files ahead of use and reports what cannot be read like the loader does.
// Only "png" and "gim" names count as pictures; every other name is read as a profile.
bool PreloadSprite(const char* name);
bool PreloadSpriteFiles(const char* name);
