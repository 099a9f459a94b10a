// Records what the dialog chains call: the slot routines, the slot and options screens, the
// warning screen and the picture dialogs they open (a recording picture dialog that sets CMain's
// flags as the real one does). Installs itself into the seams while it lives.
#pragma once

#include <string>
#include <vector>

#include "adv/screens/screen_hooks.h"
#include "adv/script/screen_seams.h"
#include "core/task/task.h"

class CAdvDialogChain;

namespace vgtest {

struct RecordedButton {
    std::string normal, over;
    int x = 0, y = 0;
    bool enabled = true;
};

class RecordingPictureDialog : public Task, public IAdvGraphicDialog {
public:
    RecordingPictureDialog(int x, int y, const std::string& base);
    ~RecordingPictureDialog() override;
    void Update() override {}
    void Draw() override {}
    void AddButton(const std::string& normal, const std::string& over, int x, int y) override;
    void AddDisabledButton(const std::string& normal, const std::string& over, int x, int y) override;
    void AnswerCancelWith(int32_t answer) override { cancelAnswer = answer; }
    // Answers as the real dialog does: the result, dialogOpen cleared; the dialog goes.
    void Answer(int result);

    int x, y;
    std::string base;
    std::vector<RecordedButton> buttons;
    int32_t cancelAnswer = -1;
};

class ChainRecorder {
public:
    // With pictureDialogs false the picture dialog is left out of the build.
    explicit ChainRecorder(bool pictureDialogs = true, bool slotRoutines = true, bool screens = true);
    ~ChainRecorder();

    // The last picture dialog made (null when none, or it is gone).
    RecordingPictureDialog* LastDialog() const;

    std::vector<int> saves, loads;
    bool loadSucceeds = true;
    std::vector<std::string> selectors, settingsPages;
    std::vector<std::string> emergencies;  // "picture|music"
    int dialogsMade = 0;
    TaskHandle lastDialog;

    static ChainRecorder* current;

private:
    AdvScreenFactories savedFactories_;
    AdvScreenHooks savedHooks_;
};

// The chain's pending action and the dialog's answer, as an answered dialog leaves them (the
// owner's next update follows them up).
void AnswerChain(CAdvDialogChain& chain, int32_t pending, int32_t result);
// Takes down the dialogs a chain opened (the recorded picture dialog, the engine's plain
// questions) and the flags they set.
void ClearChainDialogs();

}  // namespace vgtest
