// The weekly schedule of the life-simulation scenes: five command groups offer their activity
// levels as icon buttons with tip texts; five picks fill five slots from the left, cancel takes
// the last back, Clear empties them and OK confirms. Each pick writes its slot's activity code
// into the game record, where the scenario's wait finds the five codes once the planner has
// finished. A sparkle burst marks every pick and the OK button.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adv/script/screen_seams.h"
#include "core/input/input.h"
#include "core/task/task.h"
#include "media/button/plain_button.h"
#include "media/sound/sound.h"
#include "media/sprite.h"
#include "media/surface.h"

// One activity: its icon (and the icon's "_over" picture), the picture shown in a filled slot,
// the tip text and the code the scenario receives. A record without an icon is empty.
struct ScheduleCommand {
    ScheduleCommand() = default;
    ScheduleCommand(std::string icon, std::string schedulePicture, std::string tip, int32_t code);
    std::string icon, overIcon, schedulePicture, tip;
    int32_t code = 0;
};

class CSchedule : public Task, public ISchedule {
public:
    static constexpr int32_t kKind = 62;
    static constexpr float kPriority = 3190.0f;
    static constexpr int kGroups = 5;
    static constexpr int kLevels = 5;
    static constexpr int kSlots = 5;
    static constexpr int kButtonSlots = 10;
    static constexpr int32_t kCountdown = 60;

    // The number of levels offered in each group (above 5 counts as 5; 0 or less offers none).
    CSchedule(int levels0, int levels1, int levels2, int levels3, int levels4);
    ~CSchedule() override;

    void OpenGroup(int group);
    void Update() override;
    void Draw() override;
    bool IsDone() const override { return finished; }

    // The activity record of a group's level (group x 5 + level).
    static const ScheduleCommand& Record(int group, int level);

    CSurface inputPanel, commandFrame, cursor, title, message;
    std::array<std::unique_ptr<CSurface>, kSlots> chosenIcons, chosenPictures;
    std::array<std::unique_ptr<CPlainButton>, kButtonSlots> groupButtons, levelButtons;
    CPlainButton okButton, clearButton;
    int32_t frame = 0, titleDrop = 100, slideOffset = 1000, fade = 255;
    bool done = false;
    int32_t countdown = 0;
    bool finished = false;
    int32_t filled = 0, cursorX = 208, cursorY = 120, slotStep = 126, bounce = 0;
    int32_t originX = 192, originY = 450, groupStep = 113;
    float pulse = 0;
    int32_t currentGroup = -1;
    std::array<int32_t, kGroups> levels{};
    CSystemSound cancelSound;
    // OK and Clear, once OK was clicked: no hover and no click any more.
    bool confirmButtonsDisabled = false;

    // Keyboard and pads: a focus on one button, a row (OK and Clear above, the groups, the open
    // group's levels below) and a place in it, moved by the directions. It is shown (the button
    // lit, a level's tip up) while the player is on the keys (CKeyFocus): the press that shows it
    // acts on nothing, the mouse moving or clicking hides it; while shown, only the focused button
    // answers, so decide works it.
    enum FocusRow : int32_t { kFocusConfirm = 0, kFocusGroups = 1, kFocusLevels = 2 };
    int32_t focusRow = kFocusGroups, focusIndex = 0;
    bool focusShown = false;
    // The focused button, null when the focus stands on nothing.
    CPlainButton* Focused();

    // The tip texts of the 25 activities: the built-in ones, each replaced by the game's own
    // from the schedule table when it gives one.
    std::array<std::string, kGroups * kLevels> tips;

private:
    // True when this update's presses only showed the focus.
    bool Steer();
    void SettleFocus();
    void FocusRowStart(int32_t row);
    bool RowHas(int32_t row, int32_t index);
    void Pick(int level);
    void SetMessage(bool allFilled);
    void Confirm();
    void ClearSlots();
    // What the planner took from others and gives back when it goes before OK (cleared away by
    // a load, say): the choice buttons' suspension and the interpreter's run flag.
    TaskHandle suspendedChoice_;
    bool stoppedInterpreter_ = false;
    CKeyFocus keyFocus_;
};

// The schedule table of a game ("Parts\schedule\schedule.csv"): one activity a line, its
// group (0 .. 4) and level (0 .. 4), then the lines of its tip text, fields separated by commas
// or tabs; empty lines and lines starting with "#" are skipped. A line naming an activity the
// planner does not have, or with a number field holding something else, is skipped and told
// (the problems, at most ten word for word, then their count). A tip keeps at most 255 bytes.
std::vector<std::string> ParseScheduleTable(
    const std::string& text, std::array<std::string, CSchedule::kGroups * CSchedule::kLevels>& tips);

// The sparkle burst: 32 particles over a rectangle, flying out from its centre (slower the larger
// the spread), fading and shrinking over 100 frames, drawn additively. The task itself only
// spawns them and goes after 8 frames.
class CClickEffect2 : public Task {
public:
    static constexpr int32_t kKind = 20;
    static constexpr float kPriority = 1105.0f;
    static constexpr int kParticles = 32;
    // A null sprite draws nothing. Random values come from CMain's visual generator.
    CClickEffect2(float left, float top, CSprite* sprite, float width, float height, float spread);
    void Update() override;
    void Draw() override {}
    int32_t frame = 0;
};

class CClickEffectSub2 : public Task {
public:
    static constexpr int32_t kKind = 20;
    static constexpr float kPriority = 11000.0f;
    static constexpr int32_t kLife = 100;
    CClickEffectSub2(CSprite* sprite, float x, float y, float vx, float vy);
    void Update() override;
    void Draw() override;

    CSprite* sprite = nullptr;
    float x = 0, y = 0, vx = 0, vy = 0;
    float alpha = 1.0f, scaleX = 3.0f, scaleY = 3.0f, shrink = 3.0f, life = 100.0f;
    int32_t frame = 0;
};
