// The click on an animated character: which layer's character lies under the mouse. The
// characters are pictures 960 pixels tall that scroll with the mouse, so the mouse y is first
// mapped into the picture.
#pragma once

#include <array>

#include "adv/script/screen_seams.h"

// The mouse y in the character picture: y + clamp(y, 0, 720) / screen height x (960 - screen
// height); y itself when the screen height is 0.
float CharacterPictureY(int mouseY, int screenHeight);

// The highest layer number from 127 down to 1 whose character has a non-transparent pixel at
// (x, y); 0 when none has (layer 0 is never tested).
template <size_t N>
int FindClickedCharacterLayer(const std::array<AdvScreenRef<IAdvLayer>, N>& layers, int x, int y) {
    for (int n = static_cast<int>(N) - 1; n >= 1; --n) {
        IAdvLayer* layer = layers[size_t(n)].Get();
        IAdvLayerCharacter* character = layer ? layer->Character() : nullptr;
        if (character && character->HitTest(x, y) != 0) return n;
    }
    return 0;
}
