/*
 * Maps a mouse y into the scrolled 960-pixel character picture, the scroll growing with y clamped
 * to 0..720.
 */
#include "adv/script/layer_click.h"

#include <algorithm>

float CharacterPictureY(int mouseY, int screenHeight) {
    const float y = static_cast<float>(mouseY);
    if (screenHeight == 0) return y;
    const float h = static_cast<float>(screenHeight);
    return y + static_cast<float>(std::clamp(mouseY, 0, 720)) / h * (960.0f - h);
}
