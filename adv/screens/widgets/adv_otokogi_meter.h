// CAdvOtokogiMeter, the level meter (widget slot 23): a picture beside the message window showing
// a level from 0 to 2. Up to 1 a bar picture fills from the bottom; above 1 the bar stays full and
// fire rises above it. It slides in diagonally by its own size with an explosion and a shake,
// bobs and sparkles while shown, hides and shows with the message window, and slides out when
// closed. The level lives in the game record.
#pragma once

#include <array>
#include <cstdint>

#include "adv/screens/screen_hooks.h"
#include "adv/screens/widgets/heroine_values.h"
#include "adv/script/screen_seams.h"
#include "core/task/task.h"
#include "media/sound/sound.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "platform/types.h"

class CAdvOtokogiMeter : public Task, public IAdvMeter, public IAdvCompanionMeter {
public:
    static constexpr int32_t kKind = 57;
    static constexpr float kPriority = 4120.0f;
    static constexpr int32_t kLevelFrames = 240;
    enum Sound { kSoundOn, kSoundOff, kSoundUp, kSoundDown, kSoundCount };

    // Opening, with the level of the game record, from the layout's `otokogi` element.
    CAdvOtokogiMeter();
    void Update() override;
    void Draw() override;

    void Open() override;
    void Show() override;
    void Hide() override;
    void Close() override;
    void SetLevel(float level) override;
    int32_t GetState() const override { return state; }
    float GetLevel() const override { return level; }
    void StoreState() override;
    void RestartShowing() override;
    // The message window opens or closes: the same rules as Show and Hide.
    void Appear() override { Show(); }
    void Leave() override { Hide(); }

    // The meter picture's size: its picture's when it is a plain picture, else 1 x 1.
    int32_t Width() const { return sprite.GetWidth(); }
    int32_t Height() const { return sprite.GetHeight(); }
    // The level drawn now: the moving level while a move runs, else the level.
    float DrawnLevel() const { return levelCounter > 0 ? shownLevel : level; }

    CSprite sprite;
    CSurface bar;
    std::array<CSystemSound, kSoundCount> sounds;
    float level = 0, shownLevel = 0, levelFrom = 0, levelTo = 0;
    int32_t levelCounter = 0;
    int32_t frameCounter = 0, stateCounter = 0, slideCounter = 0;
    float x = 0, y = 0;
    float slideX = 256.0f, slideY = 0;
    int32_t state = kOpening;
    float drawnX = 0, drawnY = 0;
    CHeroineValues heroines;

private:
    void ComputeDrawnPosition();
    void Sparkle();
    // The bar picture's src part to dst (same size but for truncation), both cut to the rows and
    // columns that lie in the picture.
    void DrawBarPart(float alpha, plat::Rect dst, plat::Rect src, int kind);
};
