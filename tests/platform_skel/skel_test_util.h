// Loading the fixture skeleton in memory and reading pixels of a drawn frame.
#pragma once

#include <memory>

#include "platform/plat.h"
#include "platform/skel/skel.h"
#include "tests/gfx/gfx_test_util.h"
#include "tests/support/skel_fixture.h"

namespace skeltest {

// Page pictures made in memory from the fixture's pixels.
inline plat::skel::AtlasHooks MemoryPages() {
    // Pages load from memory, so the fixture atlas needs no image files on disk.
    plat::skel::AtlasHooks h;
    h.loadPage = [](plat::skel::AtlasPage& p) {
        p.image = gfxtest::MakeImage(vgtest::kSkelPageSize, vgtest::kSkelPageSize, vgtest::SkelFixturePage());
        p.width = p.height = vgtest::kSkelPageSize;
        // A page counts as loaded only when MakeImage returned a positive id, so a failed image
        // leaves the page marked unloaded.
        p.loaded = p.image > 0;
    };
    return h;
}

// The members are declared in build order (atlas, data, skeleton), so they are destroyed in
// reverse: the skeleton before the data it was built from, and the data before the atlas it was
// parsed against.
struct Loaded {
    std::unique_ptr<plat::skel::Atlas> atlas;
    std::unique_ptr<plat::skel::SkeletonData> data;
    std::unique_ptr<plat::skel::Skeleton> skeleton;
};

// Parses the atlas, then the skeleton JSON against that atlas, then builds a skeleton placed at
// (100, 100) with world transforms computed. On any parse failure it returns early with the later
// pointers null, which is why callers assert on skeleton first.
inline Loaded LoadFixture(const std::string& json = vgtest::SkelFixtureJson()) {
    Loaded l;
    std::string atlasText = vgtest::SkelFixtureAtlas();
    auto a = plat::skel::ParseAtlas(reinterpret_cast<const uint8_t*>(atlasText.data()), atlasText.size(), "",
                                    MemoryPages());
    if (!a.ok()) return l;
    l.atlas = std::move(a.value);
    auto d =
        plat::skel::ParseSkeletonJson(reinterpret_cast<const uint8_t*>(json.data()), json.size(), *l.atlas);
    if (!d.ok()) return l;
    l.data = std::move(d.value);
    l.skeleton = std::make_unique<plat::skel::Skeleton>(*l.data);
    l.skeleton->x = 100;
    l.skeleton->y = 100;
    l.skeleton->UpdateWorldTransform();
    return l;
}

}  // namespace skeltest
