// What a skeleton sprite (kind 3) asks of the skeletal-animation wrapper. The wrapper implements
// this interface and installs its factory in g_SpriteSkeletonFactory; while none is installed a
// skeleton sprite fails to load.
#pragma once

#include <cstdint>

class CSurface;

class ISpriteSkeleton {
public:
    virtual ~ISpriteSkeleton() = default;
    // Reads the atlas (full path) and its skeleton at the scale; false when either fails.
    virtual bool Load(const char* atlasPath, float scale) = 0;
    // Position (screen pixels), scales and angle (degrees) for the next advance and draw.
    virtual void Place(int32_t x, int32_t y, float scaleX, float scaleY, float angle) = 0;
    // Sets the animation time (in the wrapper's units) or advances by a number of steps.
    virtual void SetTime(float time) = 0;
    virtual void Advance(float steps) = 0;
    // The rate of the animation clock (1 normal speed): multiplies every later advance and time.
    virtual void SetTimeScale(float scale) = 0;
    virtual void Draw(float alpha, int blendKind) = 0;
    virtual void SetSkin(const char* name) = 0;
    virtual void SetAnimation(const char* name, bool loop, int track) = 0;
    virtual void AddAnimation(const char* name, bool loop, int track, float delay) = 0;
    // Axis-aligned bounds of the bounding-box attachments of the last step; false when none.
    virtual bool GetBounds(float& minX, float& minY, float& maxX, float& maxY) const = 0;
    // The first attachment triangle under the screen point: remembers its page picture and
    // position for GetHitPage. False when none (and for skeletons without triangles).
    virtual bool HitTestRegion(int32_t x, int32_t y) { return false; }
    // The page picture and position of the last hit-region test; nullptr when none.
    virtual CSurface* GetHitPage(int32_t& hitX, int32_t& hitY) = 0;
};

extern ISpriteSkeleton* (*g_SpriteSkeletonFactory)();
