// The shared font cache: one platform font per distinct (face, size, thickness, type), counted
// by the text objects that hold it.
#pragma once

#include <cstdint>
#include <string>

struct FontCacheEntry {
    int handle = -1;
    std::string face;  // Shift-JIS
    int size = 0;
    int thickness = 0;
    int type = 0;
    int refCount = 0;
};

// The handle of the cached font for these values, one more reference; -1 when the platform could
// not make it (reported once with the box "CreateFont"; the failed entry stays cached, so the
// same request later gives -1 again without a second box).
int AcquireFont(const std::string& face, int size, int thickness, int type);
// Gives back one reference; the font is deleted with its last one. Unknown handles are ignored.
void ReleaseFont(int handle);
// Appends a new entry with one reference and creates its platform font (used by AcquireFont).
FontCacheEntry& CreateFontHandle(const std::string& face, int size, int thickness, int type);

// For tests: the entry holding a handle (nullptr when none) and the number of entries.
const FontCacheEntry* FindFontCacheEntry(int handle);
size_t FontCacheSize();
