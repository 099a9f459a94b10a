// The two message boxes every part of the engine uses for what the user must see.
#pragma once

#include "platform/sys/sys.h"

// Formats at most 1023 bytes and shows them with the caption "致命的エラー" and an OK button,
// then returns; the program goes on. Never pass outside text as the format: use "%s".
void ShowFatalError(const char* format, ...) VG_PRINTF_LIKE(1, 2);
// The same with the caption "情報".
void ShowInformation(const char* format, ...) VG_PRINTF_LIKE(1, 2);
