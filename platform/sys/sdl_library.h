// SDL, opened when the game first needs a window, a sound device or a message box on the screen
// rather than named for the loader: with the fifty libraries it pulls in (X, Wayland, the sound
// servers and their codecs) it costs every start, and a headless run never uses it. A windowed
// run loads it on the display's set-up thread at start-up (plat::PrepareDisplay).
#pragma once

#include <SDL.h>

#include <string>

#include "platform/sys/lazy_library.h"

namespace plat {

#define VG_SDL_FUNCTIONS(X)               \
    X(SDL_CloseAudioDevice)               \
    X(SDL_CreateRGBSurfaceWithFormatFrom) \
    X(SDL_CreateRenderer)                 \
    X(SDL_CreateSystemCursor)             \
    X(SDL_CreateTexture)                  \
    X(SDL_CreateWindow)                   \
    X(SDL_DestroyRenderer)                \
    X(SDL_DestroyTexture)                 \
    X(SDL_DestroyWindow)                  \
    X(SDL_FreeCursor)                     \
    X(SDL_FreeSurface)                    \
    X(SDL_GameControllerClose)            \
    X(SDL_GameControllerFromInstanceID)   \
    X(SDL_GameControllerGetAxis)          \
    X(SDL_GameControllerGetButton)        \
    X(SDL_GameControllerGetJoystick)      \
    X(SDL_GameControllerOpen)             \
    X(SDL_GetDisplayBounds)               \
    X(SDL_GetCurrentVideoDriver)          \
    X(SDL_GetError)                       \
    X(SDL_GetKeyboardState)               \
    X(SDL_GetMouseState)                  \
    X(SDL_GetNumVideoDisplays)            \
    X(SDL_GetRendererInfo)                \
    X(SDL_GetTicks)                       \
    X(SDL_GetWindowFlags)                 \
    X(SDL_GetWindowID)                    \
    X(SDL_GetWindowPosition)              \
    X(SDL_GetWindowSize)                  \
    X(SDL_GetWindowSurface)               \
    X(SDL_InitSubSystem)                  \
    X(SDL_IsGameController)               \
    X(SDL_JoystickClose)                  \
    X(SDL_JoystickFromInstanceID)         \
    X(SDL_JoystickGetAxis)                \
    X(SDL_JoystickGetButton)              \
    X(SDL_JoystickGetHat)                 \
    X(SDL_JoystickInstanceID)             \
    X(SDL_JoystickNumAxes)                \
    X(SDL_JoystickNumButtons)             \
    X(SDL_JoystickNumHats)                \
    X(SDL_JoystickOpen)                   \
    X(SDL_NumJoysticks)                   \
    X(SDL_OpenAudioDevice)                \
    X(SDL_PauseAudioDevice)               \
    X(SDL_PollEvent)                      \
    X(SDL_QueryTexture)                   \
    X(SDL_QuitSubSystem)                  \
    X(SDL_RaiseWindow)                    \
    X(SDL_RenderClear)                    \
    X(SDL_RenderCopy)                     \
    X(SDL_RenderPresent)                  \
    X(SDL_RenderReadPixels)               \
    X(SDL_RenderSetClipRect)              \
    X(SDL_RenderSetLogicalSize)           \
    X(SDL_RenderSetVSync)                 \
    X(SDL_SetCursor)                      \
    X(SDL_SetHint)                        \
    X(SDL_SetMemoryFunctions)             \
    X(SDL_SetRenderDrawColor)             \
    X(SDL_SetTextureAlphaMod)             \
    X(SDL_SetTextureBlendMode)            \
    X(SDL_SetWindowAlwaysOnTop)           \
    X(SDL_SetWindowBordered)              \
    X(SDL_SetWindowFullscreen)            \
    X(SDL_SetWindowIcon)                  \
    X(SDL_SetWindowInputFocus)            \
    X(SDL_SetWindowModalFor)              \
    X(SDL_SetWindowPosition)              \
    X(SDL_SetWindowResizable)             \
    X(SDL_SetWindowSize)                  \
    X(SDL_SetWindowTitle)                 \
    X(SDL_ShowCursor)                     \
    X(SDL_ShowMessageBox)                 \
    X(SDL_ShowWindow)                     \
    X(SDL_StartTextInput)                 \
    X(SDL_StopTextInput)                  \
    X(SDL_TLSCleanup)                     \
    X(SDL_UpdateTexture)                  \
    X(SDL_UpdateWindowSurface)            \
    X(SDL_UpperBlit)                      \
    X(SDL_WaitEvent)                      \
    X(SDL_WaitEventTimeout)               \
    X(SDL_WasInit)

struct SdlLibrary {
    std::string error;  // empty once every function is found
    VG_SDL_FUNCTIONS(VG_LAZY_POINTER)
};

// The library, loaded on the first call (by any thread; the others wait for it). While the
// display's set-up runs on its own thread (PrepareDisplay), every other thread's call first waits
// for that set-up and takes SDL over (the gate below): this accessor is the one way to SDL, so no
// SDL call runs anywhere else before the hand-over.
const SdlLibrary& Sdl();
// The function called by Sdl() from any thread but the set-up's own while it is set; nullptr: none.
void SetSdlGate(void (*gate)());
// Marks the calling thread as the display set-up's: its Sdl() calls pass the gate.
void MarkSdlSetUpThread();

}  // namespace plat
