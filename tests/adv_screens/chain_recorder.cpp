/*
 * Test doubles that let dialog-chain tests record what the chain asks for instead of opening real
 * screens. ChainRecorder copies the global factory and hook tables when built, swaps the chosen
 * entries for lambdas that log into the recorder, and puts the tables back when destroyed. Only
 * one recorder works at a time, since the lambdas reach it through a static pointer.
 * RecordingPictureDialog copies a modal picture dialog's effect on g_Main's modal, result and open
 * fields, and Answer ends it.
 */
#include "tests/adv_screens/chain_recorder.h"

#include "adv/screens/dialog_chain.h"
#include "adv/screens/plain_dialog.h"
#include "core/app/cmain.h"
#include "tests/support/task_scan.h"

namespace vgtest {

// The capture-less lambdas below cannot hold the recorder, so they find it here; it is null
// outside a recorder's lifetime.
ChainRecorder* ChainRecorder::current = nullptr;

RecordingPictureDialog::RecordingPictureDialog(int x0, int y0, const std::string& b) : x(x0), y(y0), base(b) {
    kind = 50;
    SetPriority(6000.0f);
    // Like a real picture dialog, opening blocks the main loop, sets result -1 (no answer yet) and
    // marks a dialog open.
    if (g_Main) {
        g_Main->modal = 1;
        g_Main->dialogResult = -1;
        g_Main->dialogOpen = 1;
    }
}

RecordingPictureDialog::~RecordingPictureDialog() {
    // Destruction only lifts modality; the result and open flag are set by Answer.
    if (g_Main) g_Main->modal = 0;
}

void RecordingPictureDialog::AddButton(const std::string& normal, const std::string& over, int bx, int by) {
    buttons.push_back({normal, over, bx, by, true});
}

void RecordingPictureDialog::AddDisabledButton(const std::string& normal, const std::string& over, int bx,
                                               int by) {
    buttons.push_back({normal, over, bx, by, false});
}

void RecordingPictureDialog::Answer(int result) {
    if (g_Main) {
        g_Main->dialogResult = result;
        g_Main->dialogOpen = 0;
    }
    // The dialog deletes itself, so the caller must not touch it after Answer.
    delete this;
}

ChainRecorder::ChainRecorder(bool pictureDialogs, bool slotRoutines, bool screens)
    : savedFactories_(g_AdvScreenFactories), savedHooks_(g_AdvScreenHooks) {
    current = this;
    AdvScreenFactories& f = g_AdvScreenFactories;
    AdvScreenHooks& k = g_AdvScreenHooks;
    // Each entry is cleared first, so a disabled group leaves no routine rather than whatever was
    // installed before.
    f.createGraphicDialog = nullptr;
    if (pictureDialogs)
        f.createGraphicDialog = [](int x, int y, bool, const std::string& base) -> Task* {
            auto* d = new RecordingPictureDialog(x, y, base);
            ++current->dialogsMade;
            current->lastDialog = d->Handle();
            return d;
        };
    k.saveToSlot = nullptr;
    k.loadFromSlot = nullptr;
    if (slotRoutines) {
        k.saveToSlot = [](int slot) {
            current->saves.push_back(slot);
            return true;
        };
        k.loadFromSlot = [](int slot) {
            current->loads.push_back(slot);
            // Loads report loadSucceeds, so a test can make a load fail.
            return current->loadSucceeds;
        };
    }
    f.createDataSelector = nullptr;
    f.createSettings = nullptr;
    k.createEmergency = nullptr;
    if (screens) {
        // No screens are made: each request is logged and null returned.
        f.createDataSelector = [](const char* mode) -> Task* {
            current->selectors.push_back(mode);
            return nullptr;
        };
        f.createSettings = [](bool, bool, const char* page) -> Task* {
            current->settingsPages.push_back(page);
            return nullptr;
        };
        k.createEmergency = [](const std::string& picture, const std::string& music) -> Task* {
            current->emergencies.push_back(picture + "|" + music);
            return nullptr;
        };
    }
}

ChainRecorder::~ChainRecorder() {
    g_AdvScreenFactories = savedFactories_;
    g_AdvScreenHooks = savedHooks_;
    current = nullptr;
}

RecordingPictureDialog* ChainRecorder::LastDialog() const {
    return lastDialog.As<RecordingPictureDialog>();
}

// Fakes a dialog already closed with the given answer, with no dialog object involved.
void AnswerChain(CAdvDialogChain& chain, int32_t pending, int32_t result) {
    chain.pendingAction = pending;
    g_Main->dialogResult = result;
    g_Main->dialogOpen = 0;
    g_Main->modal = 0;
}

// Deletes the recorded dialog and all plain dialogs, then clears modality so the next step is not
// blocked.
void ClearChainDialogs() {
    if (ChainRecorder::current)
        if (RecordingPictureDialog* d = ChainRecorder::current->LastDialog()) delete d;
    DeleteTasks<CAdvPlainDialog>();
    g_Main->modal = 0;
    g_Main->dialogOpen = 0;
}

}  // namespace vgtest
