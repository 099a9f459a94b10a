/*
 * Defines the script-context globals; the counters start at 0 and the fade speed at 0.02.
 */
#include "shooting/script_context.h"

TaskHandle g_CurrentEnemy;
TaskHandle g_ScriptButtons;
int32_t g_ScriptButtonCount = 0;
int32_t g_ScriptGalleryCounter = 0;
float g_FadeSpeed = 0.02f;
