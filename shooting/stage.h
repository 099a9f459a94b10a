// The task that runs one stage: it prepares the world's resources, records the player's input
// into the stage's replay stream (or plays a recorded stream back), starts the stage's Lua
// function as a coroutine and resumes it once a frame, creates the stage's displays, keeps a copy
// of the game record for a retry, and owns the pause menu and the hidden input sequence.
//
// A stage ends when its coroutine returns or fails, on a retry or a quit from the pause menu,
// when a watched replay is stopped with cancel, or when another task clears the stage's tasks. A
// stage whose function the scripts lack is reported once and ends the run as a quit does. A
// function that returns, fails or is stopped with no stage clear under way is given up: the
// episode ends as a game over ends it (the story goes on after TOLVIMAREX), so no mistake of a
// stage script leaves the field on screen with nothing left to end it. A stage that aims at the
// player (its bullets, its BulletML or its script read where the ship is) and has made none in its
// function's first two seconds forgot StgPlayer_Create: one box names the function and where it
// is defined, and the stage goes on. A stage that never aims (enemies flying by in a scene) and a
// ship lost to a death are not told.
// A press of P pauses at the first frame the game may pause (not while a scenario scene runs, never
// in a game over); the menu stays until it is answered and nothing of the game moves behind it.
// Pausing suspends the replay stream: nothing is recorded or played while the menu is up. The
// frame that ends a pause goes on with the input words of the frame that began it (the tasks
// after the stage and the stage's coroutine had not yet run in that frame), so a recorded stage
// plays back frame for frame however often it was paused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/task/task.h"
#include "shooting/script_coroutine.h"

class CGameData;

namespace tolvimar {

class CStage : public Task {
public:
    static constexpr int32_t kTaskKind = 4;
    static constexpr float kPriority = 5200.0f;
    static constexpr int kHiddenCodes = 10;
    // The hidden sequence: input classes (up 8, down 2, left 4, right 6), then 0.
    static const int kHiddenSequence[kHiddenCodes + 1];
    // Where the pause panel and its three buttons (resume, retry, quit) sit when the system
    // layout places none.
    static constexpr float kPanelX = 600.0f, kPanelY = 50.0f;
    // The pause menu's buttons are drawn above the screen's fade and every darkening.
    static constexpr float kMenuPriority = kDrawnAboveFadePriority;

    // Stage `number`; `replay`: play the stage's stream back instead of recording it.
    CStage(int number, bool replay);
    ~CStage() override;

    void Update() override;
    // While paused: the screen darkened by half and the blinking pause label.
    void Draw() override;

    // The coroutine of the stage's function (normal or EX name).
    void StartScript(int number);
    void StartScriptEx(int number);

    // Deletes the stage's tasks by kind; the stages, banners, message window, information,
    // button groups and scene changes stay.
    static void ClearStageTasks();

    int32_t frame = 0;
    int32_t number;
    TaskHandle pauseDialog;
    uint8_t replay;
    int32_t hiddenPosition = 0;
    // P was pressed while the game could not pause yet: the menu comes at the first frame it can.
    uint8_t pauseRequested = 0;
    uint32_t pPressesSeen = 0;  // the count of P presses at the last update
    std::unique_ptr<CGameData> snapshot;

private:
    void Pause();
    void Unpause();
    // Menu answers; each but resume deletes the stage. True when the stage is gone.
    void Resume();
    void Retry();
    void Quit();
    // Stops a watched replay on a live cancel press; true when it did (the stage is gone).
    bool StopWatchedReplay();
    // Back to the ranking screen from a watched replay; deletes the stage.
    void EndWatchedReplay();
    // The stage's function is not in the scripts: one box naming it, then the run ends as a quit
    // ends it (a watched replay goes back to the ranking). Deletes the stage.
    void EndWithoutScript();
    // The stage's function returned, failed or was stopped (`returned`: it returned, which one box
    // names; a failure the script host has already told). A stage clear or a game over under way
    // takes the game on, and the stage only goes; otherwise the stage is given up: the episode ends
    // as a game over ends it, a watched replay goes back to the ranking, a front-end run to the
    // title. Deletes the stage.
    void EndAfterFunction(bool returned);
    // Once a frame of the stage's function: tells a stage that aims at a player it never made.
    void TellIfPlayerNeverMade();
    void StepHiddenSequence();
    void GiveRewards();
    void OpenPauseMenu();
    // Back to the input words of the frame that began the pause.
    void RestorePausedInput();

    ScriptCoroutinePtr thread_;
    uint32_t pausedWord_ = 0, pausedPrevWord_ = 0, pausedPad_ = 0, pausedPrevPad_ = 0;
    int32_t framesWithoutPlayer_ = 0;  // frames of the function before a player was made
    uint8_t playerMadeOrTold_ = 0;     // a player was made, or its lack was told
};

// The pause menu's button pictures when the layout names none: normal and highlighted of resume,
// retry and quit.
extern const char* const kPauseButtonPictures[6];

// The Lua function that runs stage `number` (normal or EX).
std::string StageFunctionName(int number, bool ex);
// True when the world's scripts are loaded and lack the function of stage `number`.
bool StageScriptMissing(int number, bool ex);
// The highest stage from 1 to `number` (at most 12) whose function the loaded scripts hold; 0 when
// none does. Without loaded scripts, `number` itself.
int LastScriptedStageUpTo(int number, bool ex);
// The replay stream of stage `number`.
int StageStream(int number);

}  // namespace tolvimar
