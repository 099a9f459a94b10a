// Skeleton sprites: a skeletal animation (an ".atlas" with its page pictures and the ".json"
// skeleton of the same name) posed from a sprite's position, scale and angle, switched between
// animations with a 0.4 s cross-fade, drawn as textured triangles, and hit-tested per triangle
// so pictures can be pasted onto its pages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/raster.h"
#include "platform/skel/skel.h"

class CSurface;

class CSpine {
public:
    CSpine();
    virtual ~CSpine();
    CSpine(const CSpine&) = delete;
    CSpine& operator=(const CSpine&) = delete;

    // Reads the atlas (pages through CreatePageTexture, the file through ReadSkeletonFile) and
    // the skeleton JSON of the same path with ".atlas" turned into ".json". A file that cannot
    // be read or is damaged is reported in the fatal-error box and leaves the skeleton empty:
    // every other operation then does nothing. The result is true.
    bool Load(const std::string& atlasPath, float scale);
    // Switches the track to the animation, cross-fading from the previous names over 0.4 s;
    // setting the current name again restarts it without shifting the names.
    void SetAnimation(const std::string& name, int track, bool loop);
    // Queues the animation after `delay` seconds (see AnimationState::AddAnimation); the names
    // always shift.
    void AddAnimation(const std::string& name, int track, bool loop, float delay);
    // A changed name sets that skin when the skeleton has it (no skin for an empty name) and
    // returns the slots to their setup pose.
    void SetSkin(const std::string& name);
    // Poses the root from position, scales and angle, advances the animations by
    // stateStep x delta x timeScale seconds and updates the bounds.
    void Advance(float delta);
    // The same, with the animation clock set to stateStep x time x timeScale seconds.
    void SetTime(float time);
    // Draws the attachments in draw order: slot blend additive as kind 1, multiply as kind 7,
    // else `kind`; alpha 0..1.
    void Draw(float alpha, int kind);
    // The first attachment triangle (in draw order) under the point: remembers its page and the
    // page pixel of the triangle's second vertex in hitPage / hitX / hitY.
    bool HitTestRegion(int x, int y);
    // Frees the animation state, skeleton, data, bounds and atlas with its page pictures.
    void Release();

    bool IsLoaded() const { return skeleton != nullptr; }

    float timeScale = 1.0f;
    int positionX = 500;
    int positionY = 500;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float angle = 0.0f;  // degrees; the root turns by its negation (clockwise on screen)
    std::string currentName, previousName, earlierName;
    float stateStep = 0.01f;
    std::string skinName;

    std::unique_ptr<plat::skel::Atlas> atlas;
    std::unique_ptr<plat::skel::SkeletonData> data;
    std::unique_ptr<plat::skel::Skeleton> skeleton;
    std::unique_ptr<plat::skel::MixTable> mixes;
    std::unique_ptr<plat::skel::AnimationState> state;
    std::unique_ptr<plat::skel::Bounds> bounds;
    plat::skel::Bone* rootBone = nullptr;

    CSurface* hitPage = nullptr;
    int hitX = 0;
    int hitY = 0;

private:
    void PoseRoot();
    void AfterClock();
    void SetMixes();
    void ForEachSlot(const std::function<void(const plat::skel::SlotTriangles&)>& fn);

    std::vector<plat::Vertex> vertices_;  // room for 400 vertices per slot
    plat::skel::TriangleBuilder builder_;
};

// Every ".atlas" of the path (any letter case) turned into ".json".
std::string SkeletonJsonPath(const std::string& atlasPath);

// True when the point lies strictly inside the triangle: the three edge cross products are all
// positive or all negative (a point on an edge is outside).
bool PointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3);

// The runtime's hooks: a page picture becomes a CSurface loaded from the path as it stands; a
// file is read whole through CFile.
void CreatePageTexture(plat::skel::AtlasPage& page);
void ReleasePageTexture(plat::skel::AtlasPage& page);
plat::Result<std::vector<uint8_t>> ReadSkeletonFile(const std::string& path);
