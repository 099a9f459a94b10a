// Skeleton atlases from untrusted bytes: parsing either fails with a message or gives regions
// whose page index and page coordinates are usable.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/skel/atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::skel::AtlasHooks hooks;
    hooks.loadPage = [](plat::skel::AtlasPage& p) {
        if (p.width <= 0) p.width = 64;
        if (p.height <= 0) p.height = 64;
    };
    auto r = plat::skel::ParseAtlas(data, size, "fuzz\\", hooks);
    if (!r.ok()) {
        if (r.error.empty()) std::abort();
        return 0;
    }
    for (const auto& reg : r.value->regions) {
        if (reg.page < 0 || size_t(reg.page) >= r.value->pages.size()) std::abort();
        if (!std::isfinite(reg.u) || !std::isfinite(reg.v2)) std::abort();
        if (r.value->FindRegion(reg.name) == nullptr) std::abort();
    }
    return 0;
}
