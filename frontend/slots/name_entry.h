// The name entry of a new run: a text input (at most 16 bytes of Shift-JIS) preset with the
// default name, a yes/no confirmation, then the character select. An empty name or one with a
// comma is refused and the input starts again with the default name; cancelling goes back to the
// save-slot ring. Besides Enter and Escape, a left click on the name field or the pad's decide
// finishes the input, and a right click or the pad's cancel leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/task/task.h"
#include "media/sound/sound.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "media/text/text.h"

namespace tolvimar {

class CNameEntry : public Task {
public:
    static constexpr int32_t kTaskKind = 36;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr int kMaxNameBytes = 16;
    static constexpr float kFadeSpeed = 0.02f;
    // The name field (where a click finishes the input).
    static constexpr int kFieldX = 70, kFieldY = 241, kFieldWidth = 200, kFieldHeight = 32;
    static const char* const kDefaultName;

    CNameEntry();
    // Every picture, sprite profile and sound it loads.
    static std::vector<std::string> Files();
    ~CNameEntry() override;
    void Update() override;
    void Draw() override;

    // A name the record may take: not empty, no comma.
    static bool IsAcceptableName(const std::string& name);
    // Deletes any input and makes a new one holding the default name.
    void StartInput();

    int32_t frame = 0;
    CSurface field, neko, balloon;
    CSprite bar;
    std::string name;
    CText nameText;
    TaskHandle dialog;
    uint8_t confirmed = 0, leaving = 0, confirming = 0;
    int32_t input = -1;
    CSE greeting;
    std::string defaultName;

private:
    // The text input's state with the mouse and the pad's own buttons added: 1 done, 2 cancelled.
    int InputState();
    uint32_t previousOwnButtons_ = 0;
};

}  // namespace tolvimar
