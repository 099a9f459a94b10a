// Skeleton JSON from untrusted bytes: parsing either fails with a message or gives data that can
// be posed, animated at several times, bounded and turned into triangles without faults.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/skel/skel.h"

namespace {

// Built once by the static initializer on the first call and shared by every run. The page hook
// does nothing, so no image is loaded, and the parse result's value is taken as it is.
const plat::skel::Atlas& FuzzAtlas() {
    static std::unique_ptr<plat::skel::Atlas> atlas = [] {
        const std::string text =
            "page.png\nsize: 64,64\nred\n  xy: 0, 0\n  size: 8, 8\nblue\n  xy: 8, 0\n  size: 8, 8\n"
            "quad\n  rotate: true\n  xy: 0, 16\n  size: 16, 8\ngreen\n  xy: 16, 16\n  size: 16, 16\n"
            "white\n  bounds: 32, 0, 8, 8\n";
        plat::skel::AtlasHooks hooks;
        hooks.loadPage = [](plat::skel::AtlasPage&) {};
        return std::move(
            plat::skel::ParseAtlas(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "", hooks)
                .value);
    }();
    return *atlas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace plat::skel;
    auto r = ParseSkeletonJson(data, size, FuzzAtlas());
    if (!r.ok()) {
        // A refused input must say why. An empty message aborts, so the fuzzer records it as a
        // crash.
        if (r.error.empty()) std::abort();
        return 0;
    }
    SkeletonData& d = *r.value;
    Skeleton sk(d);
    MixTable mixes;
    mixes.defaultMix = 0.1f;
    AnimationState state(mixes);
    Bounds bounds;
    TriangleBuilder builder;
    int triangles = 0;
    // Every skin is set and the slots are reset so that each skin's attachments are checked. The
    // last skin stays on for the animation passes.
    for (const auto& skin : d.skins) {
        sk.SetSkin(skin.get());
        sk.SetSlotsToSetupPose();
    }
    for (const Animation& a : d.animations) {
        // Track 0 loops the animation and track 1 queues it once more, so both tracks and the 0.1
        // default mix are run.
        state.SetAnimation(0, &a, true);
        state.AddAnimation(1, &a, false, 0);
        for (float t : {0.0f, 0.05f, 0.5f, 1.0f, 3.0f}) {
            state.Update(t);
            state.Apply(sk);
            sk.UpdateWorldTransform();
            bounds.Update(sk);
            builder.ForEachSlot(sk, FuzzAtlas(), [&](const SlotTriangles& st) { triangles += st.count; });
        }
    }
    if (triangles < 0) std::abort();
    return 0;
}
