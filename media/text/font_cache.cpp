/*
 * Keeps one counted platform font per distinct face, size, thickness and type in a process-wide
 * list: AcquireFont scans it and either adds a reference to a match or appends a new entry through
 * CreateFontHandle, and ReleaseFont drops a reference and deletes the font and its entry at zero.
 * Lookups are linear scans.
 */
#include "media/text/font_cache.h"

#include <list>

#include "core/base/messages.h"
#include "platform/text/font.h"

namespace {

// A list, so entries keep their place while others come and go.
std::list<FontCacheEntry>& Cache() {
    static std::list<FontCacheEntry> cache;
    return cache;
}

}  // namespace

FontCacheEntry& CreateFontHandle(const std::string& face, int size, int thickness, int type) {
    FontCacheEntry& e = Cache().emplace_back();
    e.face = face;
    e.size = size;
    e.thickness = thickness;
    e.type = type;
    e.refCount = 1;
    e.handle = plat::CreateFont(face, size, thickness, type, -1, -1, 0);
    if (e.handle == -1) ShowFatalError("CreateFont");
    return e;
}

int AcquireFont(const std::string& face, int size, int thickness, int type) {
    for (FontCacheEntry& e : Cache()) {
        if (e.size == size && e.thickness == thickness && e.type == type && e.face == face) {
            // Entries outlive their users; a platform started anew has none of the old fonts.
            if (e.handle != -1 && plat::FontSize(e.handle) < 0)
                e.handle = plat::CreateFont(face, size, thickness, type, -1, -1, 0);
            ++e.refCount;
            return e.handle;
        }
    }
    return CreateFontHandle(face, size, thickness, type).handle;
}

void ReleaseFont(int handle) {
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->handle != handle) continue;
        // At zero the entry is erased, and the return right after keeps the erased iterator from
        // being advanced.
        if (--it->refCount <= 0) {
            if (it->handle != -1) plat::DeleteFont(it->handle);
            cache.erase(it);
        }
        return;
    }
}

// Returns the first entry with that handle; failed entries all share -1.
const FontCacheEntry* FindFontCacheEntry(int handle) {
    for (const FontCacheEntry& e : Cache())
        if (e.handle == handle) return &e;
    return nullptr;
}

size_t FontCacheSize() {
    return Cache().size();
}
