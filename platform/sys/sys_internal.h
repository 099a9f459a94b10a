// Internal seams of the system services shared between platform files (not for engine code).
#pragma once

#include <string>

#include "platform/types.h"

struct SDL_Window;
union SDL_Event;

namespace plat::detail {

// Writes one stderr line: prefix, then the text in UTF-8 with line breaks shown as "\n".
void WriteStderrLine(const char* prefix, const SjisString& text);
void ClearScreenLog();

// The window that owns message boxes (none until the display sets it), and where the events a box
// leaves to the game go meanwhile (its window's, the releases of keys and buttons).
void SetMessageBoxParent(SDL_Window* window, void (*passOn)(const SDL_Event&));

// A disk folder (UTF-8, '/') in the engine's form ('\', CP932), with or without a trailing '\'.
SjisString EngineFolderForm(const std::string& diskUtf8, bool trailingSeparator);

}  // namespace plat::detail
