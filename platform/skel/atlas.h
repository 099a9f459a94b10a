// Texture atlases of skeletal animations: the line-based page/region text format.
//
// A page starts after a blank line (or at the top) with the page picture's file name, relative
// to the atlas file's folder, followed by "key: value" header lines. Every later line without a
// colon names a region, followed by its own "key: value" lines. Picture loading goes through a
// hook, so the engine decides what a page's picture is; the atlas releases its pages through
// the matching hook when it is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace plat::skel {

struct AtlasPage {
    SjisString name;             // as written in the atlas
    SjisString path;             // atlas folder + name, handed to the page loader unchanged
    int width = 0, height = 0;   // of the loaded picture (else the "size" line)
    bool premultiplied = false;  // "pma: true"
    bool loaded = false;         // set by the page loader
    int image = -1;              // platform image drawn for this page (-1: none)
    void* userObject = nullptr;  // whatever the page loader made
};

struct AtlasRegion {
    SjisString name;
    int page = 0;                               // index into Atlas::pages
    int x = 0, y = 0;                           // place in the page
    int width = 0, height = 0;                  // packed size, before the 90-degree turn
    int originalWidth = 0, originalHeight = 0;  // before whitespace was stripped
    float offsetX = 0, offsetY = 0;  // of the packed rectangle inside the original, from bottom-left
    bool rotate = false;             // stored turned 90 degrees counter-clockwise in the page
    int index = -1;
    float u = 0, v = 0, u2 = 0, v2 = 0;  // page rectangle in 0..1 (w and h swapped when rotated)
};

// The engine's side of atlas loading. Empty members take the defaults: files through
// plat::ReadWholeFile, pictures through plat::LoadImage / plat::DeleteImage.
struct AtlasHooks {
    std::function<Result<std::vector<uint8_t>>(const SjisString& path)> readFile;
    // Loads page.path; sets image/width/height/userObject and loaded. A page that fails stays
    // unloaded and is never drawn.
    std::function<void(AtlasPage& page)> loadPage;
    std::function<void(AtlasPage& page)> releasePage;
};

class Atlas {
public:
    Atlas() = default;
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    std::vector<AtlasPage> pages;
    std::vector<AtlasRegion> regions;

    const AtlasRegion* FindRegion(const SjisString& name) const;

private:
    friend Result<std::unique_ptr<Atlas>> ParseAtlas(const uint8_t*, size_t, const SjisString&,
                                                     const AtlasHooks&);
    std::function<void(AtlasPage&)> release_;
};

// Limits of what an atlas may hold.
constexpr size_t kMaxAtlasBytes = size_t(8) << 20;
constexpr size_t kMaxAtlasPages = 256;
constexpr size_t kMaxAtlasRegions = 65536;
constexpr size_t kMaxAtlasLine = 4096;

// Parses atlas text; `folder` (engine form, may be empty) is put in front of page names.
// Pages are loaded through hooks.loadPage once the whole text has parsed.
Result<std::unique_ptr<Atlas>> ParseAtlas(const uint8_t* text, size_t n, const SjisString& folder,
                                          const AtlasHooks& hooks = {});
// The folder part of an atlas path, separator included ("" when there is none).
SjisString AtlasFolder(const SjisString& atlasPath);
// Reads the atlas file through hooks.readFile and parses it with the file's folder.
Result<std::unique_ptr<Atlas>> ReadAtlas(const SjisString& path, const AtlasHooks& hooks = {});

// Turns a premultiplied picture back into straight alpha (the renderer blends straight alpha).
void UnpremultiplyImage(int image);

}  // namespace plat::skel
