// What script functions find their object through. Every enemy, boss and worker sets
// g_CurrentEnemy to its own handle right before it resumes its coroutine; nothing clears it, so
// a function that needs the current enemy reads it through the handle and does nothing when
// there is none or it is gone.
#pragma once

#include <cstdint>

#include "core/task/task.h"

extern TaskHandle g_CurrentEnemy;
// The script menu's button control and the number its next button gets.
extern TaskHandle g_ScriptButtons;
extern int32_t g_ScriptButtonCount;
// The gallery entry the next Adventure_SetPictureData fills: 0 at start, one more every call, for
// the whole run of the program.
extern int32_t g_ScriptGalleryCounter;
// The default screen fade speed per frame of the script functions.
extern float g_FadeSpeed;
