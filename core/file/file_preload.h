// Hooks of the file preload cache. Files are read when they are used, so the hooks keep nothing:
// the step does no work, nothing is ever pending and releasing frees nothing.
#pragma once

#include <cstdint>

// Enable byte of the per-frame preload step (set at start; a menu may clear it).
extern uint8_t g_FilePreloadEnabled;

// Builds the lower-cased data path of a name and keeps nothing; true.
bool PrepareDataPath(const char* name);
// The same for the images and sources that sprite preloading names; true.
bool PrepareSpriteDataPath(const char* name);
int CountPendingPreloads();
void ReleasePreloadedFiles(int key);
void StepFilePreload();
