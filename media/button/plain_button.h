// A picture button that is no task and belongs to no group: its owner embeds it, updates it with
// the owner's origin every frame, reads whether it was clicked and draws it. The mouse points at it
// while the player is on the mouse (CInput::keysInUse clear); on the keys only the owner's focus
// (forcedHover) lights it, so a key's decide never takes the button under the pointer. A hover
// and a decide sound; highlight effects by kind:
//   0 and 3: the picture, and the second picture faded by the level (kind 3 keeps no level)
//   1: the picture drawn at the level; a selected button stays lit
//   2: the picture zoomed to 108 % while hovered, shrinking back by 1 % a frame
//   4: as 2, drawn at the level, which does not fall below 128 before its last step
#pragma once

#include <cstdint>
#include <string>

#include "media/sound/sound.h"
#include "media/surface.h"
#include "media/text/text.h"

class CPlainButton {
public:
    // Empty and inactive.
    CPlainButton() = default;
    CPlainButton(int x, int y, int effectKind, const std::string& hoverSound, const std::string& decideSound,
                 const std::string& image, const std::string& help);
    CPlainButton(int x, int y, int effectKind, const std::string& hoverSound, const std::string& decideSound,
                 const std::string& image, const std::string& second, const std::string& help);
    virtual ~CPlainButton() = default;
    CPlainButton(const CPlainButton&) = delete;
    CPlainButton& operator=(const CPlainButton&) = delete;

    // Loads the picture from the data folder, then Setup.
    void Load(int x, int y, int effectKind, const std::string& hoverSound, const std::string& decideSound,
              const std::string& image, const std::string& help);
    // Resets the state, makes the button active and loads the two sounds (an empty name: none).
    void Setup(int x, int y, int effectKind, const std::string& hoverSound, const std::string& decideSound,
               const std::string& help);
    // The picture becomes an off-screen copy of the surface (for pictures composed at run time),
    // then Setup; the button is inactive when the surface holds no picture.
    void LoadFromSurface(const CSurface& picture, int x, int y, int effectKind, const std::string& hoverSound,
                         const std::string& decideSound, const std::string& help);
    // Not loaded again: the pictures, sounds and tip go, and the button is neither updated nor
    // drawn until it is loaded anew.
    void Release();
    // True when clicked in this frame (or when both forced flags are set). False while inactive
    // and while the appear delay counts down.
    bool Update(int originX, int originY);
    // Nothing while inactive.
    void Draw(int originX, int originY);
    // The tip drawn (markup honoured) beside the button while it is hovered, in the game's font,
    // at tipSize when that lies in 1..255 and in tipColor when that is not 0; else the label's
    // own size and colour. An empty text shows none.
    void SetTipText(const std::string& text);

    uint8_t active = 0;
    CSurface normalImage, secondImage;
    CText label;
    std::string labelText;
    int labelX = 0, labelY = 0;
    int x = 0, y = 0;
    int effectKind = 0;
    int level = 0;  // 0..256
    int scaleX = 100, scaleY = 100;
    int extraX = 0, extraY = 0;  // the owner's scroll
    uint8_t selected = 0;
    uint8_t hover = 0, pressed = 0;
    uint8_t forcedHover = 0, forcedPress = 0;
    int inputDelay = 0;     // the appear delay: frames in which the update does nothing
    uint8_t disabled = 0;   // neither hovered nor clicked; drawn as it is
    int tipSize = 0;        // tip text size, 0: the label's own
    uint32_t tipColor = 0;  // tip text colour, 0: the label's own
    std::string helpText;
    CSystemSound decideSound, hoverSound;

private:
    void StepEffect();
};
