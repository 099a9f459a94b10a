// The shooting game's modal choice box: picture buttons (and an optional background picture) in
// a button group that the dialog makes. Its owner adds the buttons and then watches CMain's
// dialogOpen and dialogResult: the result stays -1 until a button is decided and then holds the
// button's number (numbers count from 0 in the order added); dialogOpen falls to 0 with the
// decision or with Close. The dialog opens for 30 frames (decisions wait for the end of it), and
// after a decision or Close it lives 30 more frames and deletes itself. It draws nothing: the
// group draws the picture and buttons, deletes itself after a decision or CloseAll, and is held
// by handle only. Only one dialog at a time is expected (the two CMain fields are single).
#pragma once

#include <cstdint>
#include <string>

#include "core/task/task.h"

class CSpriteButtonCtrl;

namespace tolvimar {

class CGraphicDialog : public Task {
public:
    static constexpr int32_t kTaskKind = 38;
    static constexpr float kPriority = 6000.0f;
    static constexpr int kPhaseFrames = 30;

    // The background is loaded at ((int)x, (int)y) when the name is not empty. The group plays the
    // world's cursor, decide and cancel sounds.
    CGraphicDialog(const std::string& picture, float x, float y);

    // A button, enabled unless said otherwise (a disabled one cannot be chosen); positions are
    // the group's.
    void AddButton(const std::string& normal, const std::string& highlighted, int x, int y, bool enabled = true);
    // Every present button is drawn centred on its position.
    void CenterButtons();
    // The cancel path: dialogOpen 0, the group closes, the result keeps its value. Nothing when
    // already closing.
    void Close();

    void Update() override;
    void Draw() override {}

    // The group while it lives.
    CSpriteButtonCtrl* Group() const;

    int32_t frameCounter = 0;
    float x, y;
    int32_t buttonCount = 0;
    TaskHandle control;
    uint8_t closing = 0;
    uint8_t opening = 1;
    int32_t choice = -1;
};

}  // namespace tolvimar
