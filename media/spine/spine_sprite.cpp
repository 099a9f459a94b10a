/*
 * Adapts CSpine to the sprite's ISpriteSkeleton interface. Each call forwards to a single owned
 * CSpine, reordering the loop and track arguments and mapping Place onto its public pose fields.
 * Those fields take effect at the next SetTime or Advance.
 */
#include "media/spine/spine_sprite.h"

#include "media/spine/spine.h"

namespace {

class SpineSpriteSkeleton final : public ISpriteSkeleton {
public:
    bool Load(const char* atlasPath, float scale) override {
        // CSpine::Load reports true even when reading fails, so success is judged by IsLoaded.
        spine_.Load(atlasPath, scale);
        return spine_.IsLoaded();
    }
    void Place(int32_t x, int32_t y, float scaleX, float scaleY, float angle) override {
        spine_.positionX = x;
        spine_.positionY = y;
        spine_.scaleX = scaleX;
        spine_.scaleY = scaleY;
        spine_.angle = angle;
    }
    void SetTime(float time) override { spine_.SetTime(time); }
    void Advance(float steps) override { spine_.Advance(steps); }
    void SetTimeScale(float scale) override { spine_.timeScale = scale; }
    void Draw(float alpha, int blendKind) override { spine_.Draw(alpha, blendKind); }
    void SetSkin(const char* name) override { spine_.SetSkin(name); }
    void SetAnimation(const char* name, bool loop, int track) override {
        spine_.SetAnimation(name, track, loop);
    }
    void AddAnimation(const char* name, bool loop, int track, float delay) override {
        spine_.AddAnimation(name, track, loop, delay);
    }
    bool GetBounds(float& minX, float& minY, float& maxX, float& maxY) const override {
        // False before the first step and whenever the last pose had no bounding polygons.
        // CSprite::HitSegment then reports no hit.
        if (!spine_.bounds || spine_.bounds->polygons.empty()) return false;
        minX = spine_.bounds->minX;
        minY = spine_.bounds->minY;
        maxX = spine_.bounds->maxX;
        maxY = spine_.bounds->maxY;
        return true;
    }
    bool HitTestRegion(int32_t x, int32_t y) override { return spine_.HitTestRegion(x, y); }
    // The page and pixel come from the last successful HitTestRegion. The page is null if none has
    // hit yet.
    CSurface* GetHitPage(int32_t& hitX, int32_t& hitY) override {
        hitX = spine_.hitX;
        hitY = spine_.hitY;
        return spine_.hitPage;
    }

private:
    CSpine spine_;
};

}  // namespace

ISpriteSkeleton* CreateSpineSkeleton() {
    return new SpineSpriteSkeleton();
}
