// The engine's own confirmation: a question with はい and いいえ in a plain box over a darkening
// veil, for the confirmations the layout gives no pictures for. Answered through CMain like the
// picture dialog: while it is up `modal` and `dialogOpen` are set; a click on はい answers 0, on
// いいえ (or a cancel press) 1, and the dialog goes at once. By keys or pad the arrows move a
// focus between the two (left はい, right いいえ, up and down to the other) and decide answers the
// focused one; a player already on the keys finds the focus on いいえ from the start. The mouse
// (moved or clicked) takes the focus away.
#pragma once

#include <array>
#include <string>

#include "core/input/input.h"
#include "core/task/task.h"
#include "media/button/plain_button.h"
#include "media/text/text.h"

class CAdvPlainDialog : public Task {
public:
    static constexpr int32_t kKind = 50;
    // Above the choices' button groups (7000 and their buttons 7001), which it holds still.
    static constexpr float kPriority = 7100.0f;
    static constexpr int kWidth = 360, kHeight = 140;
    static constexpr int kButtonWidth = 120, kButtonHeight = 36;
    static constexpr int kButtonY = 88;
    static constexpr int kButtonX[2] = {40, 200};
    static constexpr int kInputDelay = 10;  // frames before a click counts

    explicit CAdvPlainDialog(const std::string& question);
    ~CAdvPlainDialog() override;

    void Update() override;
    void Draw() override;

    // The box's top-left corner (centred on the screen).
    int Left() const;
    int Top() const;

    std::array<CPlainButton, 2> buttons;
    std::array<CText, 2> labels;
    CText question;
    int32_t frameCounter = 0;
    int32_t focus = -1;  // the answer the keys point at, -1 none

private:
    void MoveFocus();
    CKeyFocus keyFocus_;
    bool spent_ = false;     // this update's presses only showed the focus
    TaskHandle heldChoice_;  // the running choice's button group, frozen while the question is up
    void Answer(int32_t result);
};
