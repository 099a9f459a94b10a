// Small pieces the front-end screens share: the loading pause around a screen's file loads, the
// shooting world's sounds and sprites when a world exists, the difficulty dialog and its answer,
// the player type set by a choice, and the pad/keyboard decide press that ignores the mouse.
#pragma once

#include <string>

#include "shooting/world.h"

class CSprite;

namespace tolvimar {

class CGraphicDialog;

// Raises or lowers the application's loading flag, pausing 100 ms when it changes.
void SetLoading(bool on);
void PlayWorldSound(WorldSound which);
CSprite* WorldSpriteOrNull(WorldSprite which);
// The click burst over a rectangle of screen pixels (nothing without a burst in this build).
void ClickBurst(float x, float y, float width, float height);

// The player-type names of the save record; types 0-3.
const char* PlayerTypeName(int type);
// The type whose name equals `name` exactly; -1 for none.
int PlayerTypeOfName(const std::string& name);
// The shooting world's player type and the record's type name.
void SetWorldPlayerType(int type);

// Easy, normal and hard as the dialog offers them (answers 0, 1, 2): difficulty 2, 3, 4 with the
// speed scales 0.8, 1.0, 1.1.
CGraphicDialog* OpenDifficultyDialog(float x, float y);
// Writes the answer's difficulty and speed scale into the current record; false (nothing
// written) for any other answer.
bool ApplyDifficultyAnswer(int answer);

// Decide went down on the keyboard or pad (the mouse button and a replay stream left out).
bool DevicePushedDecide();

// Clears the current music's name and fades it out over its fade length.
void FadeOutMusic();

}  // namespace tolvimar
