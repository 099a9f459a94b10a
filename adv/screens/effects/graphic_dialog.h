// The modal picture dialog: a background with picture buttons that slides in from the left over a
// darkening veil, waits until a button is decided, hands the button's number to whoever opened it
// through CMain (dialogResult, dialogOpen) and slides out to the right.
//
// The dialog and its button group reach each other only through checked handles: the group
// deletes itself 50 frames after the decision (its own close), the dialog 30 frames after.
#pragma once

#include <cstdint>
#include <string>

#include "adv/script/screen_seams.h"
#include "core/task/task.h"

class CSpriteButtonCtrl;

class CAdvGraphicDialog : public Task, public IAdvGraphicDialog {
public:
    static constexpr int32_t kTaskKind = 50;
    static constexpr float kPriority = 6000.0f;
    static constexpr int kSlideFrames = 30;

    // Sets CMain's modal and dialogOpen, dialogResult -1; makes the button group (its background
    // at (x, y) when the name is not empty) with the engine's dialog sounds; plays the dialog-open
    // sound; freezes the running choice's buttons while the dialog exists.
    CAdvGraphicDialog(int x, int y, bool releaseModal, const std::string& background);
    // Unfreezes the choice's buttons; clears CMain's modal when releaseModal was given.
    ~CAdvGraphicDialog() override;

    void Update() override;
    // The veil: black over the whole screen at min(veil alpha, 1).
    void Draw() override;

    // Button numbers count from 0 in the order added.
    void AddButton(const std::string& normal, const std::string& over, int x, int y) override;
    void AddDisabledButton(const std::string& normal, const std::string& over, int x, int y) override;
    void AnswerCancelWith(int32_t answer) override { cancelAnswer = answer; }
    void StartFocusOn(int button) override;

    // The group while it lives, else null.
    CSpriteButtonCtrl* Group() const;
    // The group's x offset from its resting place after n frames of sliding in / out.
    static float EnterOffset(int n, int screenWidth);
    static float LeaveOffset(int n, int screenWidth);

    int32_t frameCounter = 0;
    int32_t x = 0, y = 0;
    int32_t buttonCount = 0;
    TaskHandle group;
    float veilAlpha = 0.0f;
    uint8_t leaving = 0, entering = 1;
    int32_t chosen = -1;
    uint8_t releaseModal = 0;
    int32_t cancelAnswer = -1;  // -1: cancel does nothing

private:
    void Add(const std::string& normal, const std::string& over, int x, int y, bool enabled);
    TaskHandle frozenChoice_;  // the choice's button group this dialog froze
};
