#include "core/file/file_preload.h"

uint8_t g_FilePreloadEnabled = 1;

bool PrepareDataPath(const char* name) {
    (void)name;  // the cache keeps no entry, so the path it would key is never needed
    return true;
}

bool PrepareSpriteDataPath(const char* name) {
    return PrepareDataPath(name);
}

int CountPendingPreloads() {
    return 0;
}

void ReleasePreloadedFiles(int key) {
    (void)key;
}

void StepFilePreload() {
    if (!g_FilePreloadEnabled) return;
    // Nothing is queued: files load when they are used.
}
