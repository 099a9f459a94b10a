// CAdvSelect, the choice menu of the picture choices: a button group that slides in from the left
// edge over an optional black veil, waits for the player's decision, keeps the decided button's
// id for the interpreter and slides out to the right, after which the menu deletes itself.
#pragma once

#include <cstdint>
#include <string>

#include "adv/script/screen_seams.h"
#include "core/task/task.h"

class CSpriteButtonCtrl;

class CAdvSelect : public Task, public IAdvSelect {
public:
    static constexpr int32_t kKind = 50;
    static constexpr float kPriority = 3160.0f;
    static constexpr int kSlideFrames = 30;
    static constexpr int kSlideSum = kSlideFrames * (kSlideFrames + 1) / 2;  // 465

    // The group is made here, placed at (-screen width, y), with the base picture (when named)
    // as its background at (x, y); the choice-open sound plays.
    CAdvSelect(int x, int y, bool veil, const std::string& basePicture);
    // A group still waiting for a decision goes with the menu; a decided one closes on its own.
    ~CAdvSelect() override;

    void Update() override;
    void Draw() override;

    void AddChoice(int id, const std::string& picture, const std::string& pointed, int x, int y) override;
    void AddPlainChoice(int id, const std::string& picture, int x, int y) override;
    void AddButton(const std::string& picture, const std::string& pointed, int x, int y) override;
    int ChosenId() const override { return chosenId; }

    // The button group, or null once it has closed.
    CSpriteButtonCtrl* Control() const;

    uint8_t veil;
    int32_t frameCounter = 0;
    float x, y;
    float veilAlpha = 0.0f;
    uint8_t closing = 0;
    uint8_t opening = 1;
    int32_t chosenId = -1;
    int32_t buttonCount = 0;  // buttons added in the picture dialog's numbering

private:
    TaskHandle control_;
};
