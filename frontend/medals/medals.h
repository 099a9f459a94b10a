// The shooting game's 46 medals: their pictures, the banner of a medal just won and the medal
// gallery with one cell per medal.
//
// A medal is won through AwardMedal (shooting/stage_seams.h), which sets its flag and writes the
// system save; the banner is the seam it then calls. The banner rises from the bottom of the
// screen while it spins about its vertical axis and sheds sparkles, and after 240 frames fades
// out while speeding upwards. The gallery shows every medal (its picture once owned, the empty
// picture and a hint before), marks the new ones, turns them seen and saves when left.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/task/task.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "shooting/stage_seams.h"

class CSpriteButtonCtrl;

namespace tolvimar {

struct MedalPictures {
    std::string medal;  // the medal's own picture
    std::string hint;   // shown in the gallery while the medal is not owned
    std::string text;   // shown once it is owned
};

// The pictures of the 46 medals.
extern const std::array<MedalPictures, kMedalTableSize> g_MedalPictures;
// The pictures of medal n (0..45); a number outside the table gets empty names.
const MedalPictures& MedalPicturesOf(int medal);
// Every picture the medals and the gallery load, and the gallery's music (for the sample data).
std::vector<std::string> MedalFiles();

class CGetMedal : public Task {
public:
    static constexpr int32_t kTaskKind = 42;
    static constexpr float kTaskPriority = 10000.0f;
    static constexpr float kStartX = 512.0f, kStartY = 600.0f;
    static constexpr float kRiseSpeed = 8.0f;
    static constexpr float kRiseDamping = 0.952381f;
    static constexpr int32_t kFullFrames = 240;
    static constexpr int32_t kSpinFrames = 150;
    static constexpr int32_t kSparkleEvery = 4;

    // The banner of medal n, or null for a number outside the table.
    static CGetMedal* Show(int medal);
    void Update() override;
    void Draw() override;

    int32_t frame = 0;
    float x = kStartX, y = kStartY;
    float riseSpeed = kRiseSpeed;
    float alpha = 1.0f;
    CSurface picture;

private:
    explicit CGetMedal(int medal);
};

class CMedalHolder;

// One cell of the gallery.
class CMedal : public Task {
public:
    static constexpr int32_t kTaskKind = 43;
    static constexpr float kTaskPriority = 2200.0f;

    CMedal(CMedalHolder* gallery, const std::string& picturePath, const std::string& textPath, float x,
           float y, CSurface* newMarker, bool hitTest);
    void Update() override;
    void Draw() override;
    // Whether the mouse point lies strictly inside the cell's picture.
    bool HitTest(int mouseX, int mouseY) const;

    int32_t frame = 0;
    float x, y;
    float offsetX = 0, offsetY = 0;
    CMedalHolder* gallery;
    CSurface picture, text;
    uint8_t hitTestable;
    uint8_t centred = 0;
    float light = 0.0f;
    CSurface* newMarker;
    uint8_t selected = 0;
};

class CMedalHolder : public Task {
public:
    static constexpr int32_t kTaskKind = 42;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr int32_t kCells = kMedalTableSize;
    static constexpr int32_t kColumns = 12;
    static constexpr int32_t kAllOthersMedal = 45;
    static constexpr float kFadeSpeed = 0.02f;
    static constexpr const char* kMusic = "bgm\\menu2.ogg";

    CMedalHolder();
    ~CMedalHolder() override;
    void Update() override;
    void Draw() override;

    CMedal* Cell(int i) const;

    int32_t frame = 0;
    CSurface window;
    CSprite bar;
    CSurface newMarker, flash1, flash2, light;
    float originX = 15.0f, originY = 81.0f;
    uint8_t leaving = 0;
    TaskHandle cells[kCells];
    int32_t cursor = 0, previousCursor = 0;
    TaskHandle control;
};

void OpenMedalHolder();

}  // namespace tolvimar
