// The picture viewers the galleries and the medal screen open over their grid (kind 46): each
// shows the pictures of one entry one after another and deletes itself when it ends, so its owner
// only looks for a task of kind 46.
//   CGallerySystemSub   cross-fades between pictures drawn at (0, 0) over a black veil;
//   CGallerySystem2Sub  also zooms (held up/down or the wheel) and pans a picture larger than the
//                       screen with the mouse; modal while it is up;
//   CMedalSystemSub     the cross-fading viewer of one medal picture; modal while it is up, and
//                       its end cross-fades back over the screen.
// Keys: left steps back (wrapping to the last picture), right, decide or P steps forward (past
// the last picture the viewer ends), cancel ends it with the system "cancel" sound. The press
// that ends a viewer is spent: the screen beneath never takes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/task/task.h"
#include "media/sprite.h"

class CGallerySystemSub : public Task {
public:
    static constexpr int32_t kKind = 46;
    static constexpr float kPriority = 40000.0f;
    static constexpr float kFadeStep = 0.05f;
    static constexpr int kVeilAlpha = 127;  // of 255

    CGallerySystemSub();
    ~CGallerySystemSub() override;
    // Appends a picture of the data folder; the first one is loaded at once. Any number of
    // pictures may be added.
    void AddImage(const std::string& path);
    void Update() override;
    void Draw() override;

    // The picture size as drawn at scale 1 (1 x 1 for no picture or anything but a picture).
    static int Width(const CSprite* s) { return s && s->loaded ? s->GetWidth() : 1; }
    static int Height(const CSprite* s) { return s && s->loaded ? s->GetHeight() : 1; }

    int32_t frameCounter = 0;
    std::vector<std::string> images;
    int32_t current = 0, previous = 0;
    std::unique_ptr<CSprite> picture, outgoing;
    float alpha = 0.0f, outgoingAlpha = 0.0f;

protected:
    // Steps 1-4 of an update: the frame count and the keys. False when the viewer has ended (it
    // deleted itself: the caller returns at once).
    bool StepKeys();
    // The current picture becomes the outgoing one at full alpha and the new current one loads.
    void SwapPictures();
    void StepFades();
    static std::unique_ptr<CSprite> LoadPicture(const std::string& path);
    static void DrawVeil();
    // The scenario's button group (the screen's way back) takes no press while the viewer is up;
    // a group that was already held stays held when the viewer goes.
    void HoldStoryButtons();
    void ReleaseStoryButtons();

private:
    TaskHandle suspendedControl_;
};

class CGallerySystem2Sub : public CGallerySystemSub {
public:
    static constexpr float kZoomDamping = 1.0f / 1.1f;
    static constexpr float kZoomStep = 0.01f;
    static constexpr float kMinScale = 0.3f, kMaxScale = 3.0f;

    // Sets CMain's modal flag and suspends the scenario's button group while the viewer is up.
    CGallerySystem2Sub();
    ~CGallerySystem2Sub() override;
    void Update() override;
    void Draw() override;

    float x = 0.0f, y = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float speedX = 0.0f, speedY = 0.0f;
    float outgoingX = 0.0f, outgoingY = 0.0f;
    float outgoingScaleX = 1.0f, outgoingScaleY = 1.0f;
};

class CMedalSystemSub : public CGallerySystemSub {
public:
    static constexpr int kTransitionFrames = 30;
    static constexpr float kTransitionPriority = 11000.0f;

    // Sets CMain's modal flag and suspends the scenario's button group while the viewer is up.
    CMedalSystemSub();
    // Clears the modal flag and starts a 30-frame cross-fade from a capture of the screen.
    ~CMedalSystemSub() override;
};
