// The stage's own message box, which talks to the player while the game keeps running: the box
// (CMessageWindow), its typed text with an optional name-plate picture (CMessageText) and the
// blinking prompt mark that follows a finished text (CPrompt). The world opens, closes and fills
// them (CShootingWorld::OpenMessageWindow and its neighbours); holding P hides all three.
//
// The typing is play state: it advances in the update, drawn or not, so a script that waits for
// the finished text waits the same number of frames whether frames are skipped or not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/task/task.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "media/text/text.h"

namespace tolvimar {

// The open-loop-close motions shared by the box and the prompt: motion 0 opens, 1 loops, 2
// closes. A skeleton sprite, whose motions have no length, stays opening or closing.
enum OpenCloseState : int32_t { kOpening = 0, kOpen = 1, kClosing = 2, kClosed = 3 };
void StepOpenClose(CSprite& sprite, int32_t& state, int32_t& counter);

class CMessageWindow : public Task {
public:
    static constexpr int32_t kTaskKind = 5;
    static constexpr float kPriority = 3200.0f;
    static constexpr const char* kSprite = "text\\messagewindow\\window.ssf";

    // At the world's message window position, opening.
    CMessageWindow();

    void Update() override;
    void Draw() override;

    // Opening again from a closing or closed box (counter 0); an open box stays.
    void Reopen();
    // Starts the closing motion unless closing or closed.
    void Close();

    CSprite sprite;
    int32_t frameCounter = 0;
    int32_t x = 0, y = 0;
    int32_t state = kOpening;
};

class CPrompt : public Task {
public:
    static constexpr int32_t kTaskKind = 5;
    static constexpr float kPriority = 3200.0f;

    CPrompt(float x, float y);

    // Not while the game is modal; deletes itself once closed.
    void Update() override;
    void Draw() override;

    // Starts the closing motion (counter 0) unless closing or gone.
    void Close();

    int32_t frameCounter = 0;
    float x, y;
    int32_t state = kOpening;
};

class CMessageText : public Task {
public:
    static constexpr int32_t kTaskKind = 5;
    static constexpr float kPriority = 4100.0f;
    static constexpr float kTextOffsetX = 64.0f, kTextOffsetY = 40.0f;
    static constexpr float kPlateOffsetX = -32.0f, kPlateOffsetY = -50.0f;
    // Characters a frame per point of the message speed setting; 98 and above show all at once.
    static constexpr double kSpeedFactor = 0.05;
    static constexpr int32_t kWholeText = 9999;
    static constexpr int32_t kInstantSpeed = 97;
    // Slower settings (0 among them) type at this speed: a character every four frames.
    static constexpr int32_t kSlowestSpeed = 5;
    // A shown text goes on by itself after this many frames of play: sooner when the fire button
    // (decide) was held through all of them, as a player who keeps shooting does, than for a
    // player who presses nothing, so that neither holds the stage for ever.
    static constexpr int32_t kHeldAdvanceFrames = 180;
    static constexpr int32_t kIdleAdvanceFrames = 600;

    explicit CMessageText(const std::string& text);
    // Deletes its prompt with it.
    ~CMessageText() override;

    void Update() override;
    void Draw() override;

    // A new text types from its first character; a prompt still blinking closes.
    void SetText(const std::string& text);
    // Replaces the name-plate picture; an empty path removes it.
    void SetNamePlate(const std::string& path);
    // Starts the prompt's closing and forgets it.
    void ClosePrompt();
    // Every character is shown.
    bool IsFullyShown() const { return text.IsFullyRevealed(); }
    // Every character is shown, and not by a press in this frame, which the confirm tests must not
    // take as their own.
    bool IsConfirmable() const { return IsFullyShown() && !shownByPress_; }
    // The text has been fully shown long enough to go on without a press (see kHeldAdvanceFrames).
    bool AdvancesByItself() const {
        return IsConfirmable() && shownFrames_ >= (heldThroughout_ ? kHeldAdvanceFrames : kIdleAdvanceFrames);
    }
    CPrompt* Prompt() const { return prompt.As<CPrompt>(); }
    // Characters shown so far (9999 once the whole text shows at once).
    int32_t Shown() const;

    std::unique_ptr<CSurface> namePlate;
    TaskHandle prompt;
    // Fractional characters carry over to the next frame, so a slow speed still types.
    double shown = 0.0;
    float x, y;
    CText text;

private:
    void MakePrompt();

    bool shownByPress_ = false;   // this frame's decide press showed the rest of the text
    int32_t shownFrames_ = 0;     // frames of play since the whole text was shown
    bool heldThroughout_ = true;  // decide held in each of those frames
};

}  // namespace tolvimar
