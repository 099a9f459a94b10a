/*
 * Loads a skeletal animation from an atlas file and its JSON skeleton, then poses, animates, draws
 * and hit-tests it for CSpine. Load builds the parts in this order: the atlas (page pictures come
 * through the CreatePageTexture and ReleasePageTexture hooks), the skeleton data parsed against
 * that atlas, the bounds, the mix table, the skeleton and the animation state. Release resets
 * objects that were built from others before the objects they came from. Advance and SetTime each
 * pose the root from the public position, scale and angle fields, move the clocks, then apply the
 * animation, world transform and bounds. Draw and HitTestRegion walk the triangles of that last
 * pose.
 */
#include "media/spine/spine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

#include "core/base/messages.h"
#include "core/file/cfile.h"
#include "media/surface.h"
#include "platform/text/encoding.h"

namespace {

// Per-slot vertex room reserved in Load. Draw flushes a batch when the next slot would exceed it.
constexpr size_t kVerticesPerSlot = 400;
// Cross-fade length in seconds given to every pair that SetMixes registers.
constexpr float kSwitchMix = 0.4f;

// Hook table passed to ParseAtlas. Page pictures are created and freed by the two functions below.
plat::skel::AtlasHooks Hooks() {
    plat::skel::AtlasHooks h;
    h.loadPage = &CreatePageTexture;
    h.releasePage = &ReleasePageTexture;
    return h;
}

}  // namespace

std::string SkeletonJsonPath(const std::string& atlasPath) {
    static const char kAtlas[] = ".atlas";
    std::string out;
    // Walks the path byte by byte. A Shift-JIS lead byte and its trail byte are copied together,
    // so a trail byte is never taken as the start of ".atlas".
    for (size_t i = 0; i < atlasPath.size();) {
        if (plat::IsSjisLead(uint8_t(atlasPath[i])) && i + 1 < atlasPath.size()) {
            out.append(atlasPath, i, 2);
            i += 2;
            continue;
        }
        // Compares six characters, folding upper case to lower. For example "Chara\A.ATLAS"
        // becomes "Chara\A.json", and every match in the path is replaced.
        bool match = i + 6 <= atlasPath.size();
        for (size_t k = 0; match && k < 6; ++k) {
            char c = atlasPath[i + k];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            match = c == kAtlas[k];
        }
        if (match) {
            out += ".json";
            i += 6;
        } else {
            out += atlasPath[i++];
        }
    }
    return out;
}

// Uses the sign of the cross product of each edge with the point. All three must be strictly
// positive or strictly negative, so either winding works. A point on an edge, or any point of a
// zero-area triangle, gives a zero and is outside.
bool PointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3) {
    double c1 = (x2 - x1) * (py - y1) - (y2 - y1) * (px - x1);
    double c2 = (x3 - x2) * (py - y2) - (y3 - y2) * (px - x2);
    double c3 = (x1 - x3) * (py - y3) - (y1 - y3) * (px - x3);
    return (c1 > 0 && c2 > 0 && c3 > 0) || (c1 < 0 && c2 < 0 && c3 < 0);
}

void CreatePageTexture(plat::skel::AtlasPage& page) {
    auto* surface = new CSurface();
    page.userObject = surface;
    // The page picture is left unset when the load fails. Width and height then keep whatever the
    // page already held.
    page.loaded = true;  // released with the atlas even when the picture is missing
    if (!surface->Load(false, false, false, page.path)) return;
    page.image = surface->CurrentImage();
    page.width = surface->width;
    page.height = surface->height;
    // Premultiplied pages are turned back to straight alpha after loading.
    if (page.premultiplied) plat::skel::UnpremultiplyImage(page.image);
}

void ReleasePageTexture(plat::skel::AtlasPage& page) {
    // Frees the CSurface made in CreatePageTexture. Clearing the pointers and setting the image to
    // -1 make HitTestRegion and Draw skip this page.
    delete static_cast<CSurface*>(page.userObject);
    page.userObject = nullptr;
    page.image = -1;
}

plat::Result<std::vector<uint8_t>> ReadSkeletonFile(const std::string& path) {
    CFile file;
    if (file.Load(path.c_str(), true))
        return plat::Result<std::vector<uint8_t>>::Fail("Unable to read skeleton file: " + ShownPath(path));
    // Copies the whole file into the result vector.
    return plat::Result<std::vector<uint8_t>>::Ok(std::vector<uint8_t>(file.data, file.data + file.size));
}

CSpine::CSpine() = default;

CSpine::~CSpine() {
    Release();
}

// The animation state goes before the mix table it was built with, the skeleton before its data,
// and the data before the atlas it was parsed against. Setting vertices_ to an empty vector also
// drops its capacity.
void CSpine::Release() {
    state.reset();
    mixes.reset();
    skeleton.reset();
    rootBone = nullptr;
    data.reset();
    bounds.reset();
    hitPage = nullptr;
    atlas.reset();
    vertices_ = {};
}

bool CSpine::Load(const std::string& atlasPath, float scale) {
    // Clears any previous skeleton first. After any failure below the object stays empty, so
    // IsLoaded is false and the other calls return early.
    Release();
    auto atlasBytes = ReadSkeletonFile(atlasPath);
    if (!atlasBytes.ok()) {
        ShowFatalError("%s\n", atlasBytes.error.c_str());
        return true;
    }
    auto a = plat::skel::ParseAtlas(atlasBytes.value.data(), atlasBytes.value.size(),
                                    plat::skel::AtlasFolder(atlasPath), Hooks());
    if (!a.ok()) {
        std::string message = ShownPath(atlasPath) + ": " + a.error;
        ShowFatalError("%s\n", message.c_str());
        return true;
    }
    atlas = std::move(a.value);
    std::string jsonPath = SkeletonJsonPath(atlasPath);
    auto bytes = ReadSkeletonFile(jsonPath);
    if (!bytes.ok()) {
        ShowFatalError("%s\n", bytes.error.c_str());
        return true;
    }
    auto d = plat::skel::ParseSkeletonJson(bytes.value.data(), bytes.value.size(), *atlas, scale);
    if (!d.ok()) {
        std::string message = ShownPath(jsonPath) + ": " + d.error;
        ShowFatalError("%s\n", message.c_str());
        return true;
    }
    data = std::move(d.value);
    // Names of skipped parts are written to stderr at most once per JSON path per run, because
    // insert reports whether the path is new.
    static std::set<std::string> told;  // once per file and run
    if (!data->skipped.empty() && told.insert(jsonPath).second) {
        std::string list;
        for (const std::string& s : data->skipped) list += (list.empty() ? "" : ", ") + s;
        std::fprintf(stderr, "skeleton %s: left out: %s\n", ShownPathUtf8(jsonPath).c_str(), list.c_str());
    }
    bounds = std::make_unique<plat::skel::Bounds>();
    mixes = std::make_unique<plat::skel::MixTable>();
    // For example, 12 slots reserve 4800 vertices, and a skeleton with no slots still reserves
    // 400.
    vertices_.reserve(std::max<size_t>(1, data->slots.size()) * kVerticesPerSlot);
    skeleton = std::make_unique<plat::skel::Skeleton>(*data);
    state = std::make_unique<plat::skel::AnimationState>(*mixes);
    skeleton->flipX = skeleton->flipY = false;
    // Starts from the setup pose at the origin, unflipped. The first Advance or SetTime then
    // places it through PoseRoot.
    skeleton->SetToSetupPose();
    skeleton->x = skeleton->y = 0;
    skeleton->UpdateWorldTransform();
    // The skin "normal" is put on, but the skin name stays empty: a later SetSkin("normal") sets it
    // again (slots back to the setup pose) and SetSkin("") changes nothing.
    skinName.clear();
    if (plat::skel::Skin* normal = data->FindSkin("normal")) {
        skeleton->SetSkin(normal);
        skeleton->SetSlotsToSetupPose();
    }
    // Null when there is no "root" bone. PoseRoot then only moves and flips the skeleton.
    rootBone = skeleton->FindBone("root");
    return true;
}

void CSpine::SetMixes() {
    // Nothing is mixed for the first animation, which has no previous name. Otherwise fades run
    // into the current animation from both the previous and the earlier one. For example, after A,
    // B, C the pairs are B→C and A→C.
    if (previousName.empty()) return;
    const plat::skel::Animation* to = data->FindAnimation(currentName);
    if (const plat::skel::Animation* from = data->FindAnimation(previousName))
        mixes->Set(from, to, kSwitchMix);
    if (!earlierName.empty())
        if (const plat::skel::Animation* from = data->FindAnimation(earlierName))
            mixes->Set(from, to, kSwitchMix);
}

void CSpine::SetAnimation(const std::string& name, int track, bool loop) {
    if (!state) return;
    // Names shift only on a change, so setting A twice keeps the older names and just restarts A
    // on the track.
    if (name != currentName) {
        earlierName = previousName;
        previousName = currentName;
        currentName = name;
        SetMixes();
    }
    state->SetAnimation(track, data->FindAnimation(name), loop);
}

void CSpine::AddAnimation(const std::string& name, int track, bool loop, float delay) {
    if (!state) return;
    earlierName = previousName;
    previousName = currentName;
    currentName = name;
    SetMixes();
    state->AddAnimation(track, data->FindAnimation(name), loop, delay);
}

void CSpine::SetSkin(const std::string& name) {
    // An unknown non-empty name keeps the current skin but still resets the slots and records the
    // name.
    if (!skeleton || name == skinName) return;
    if (name.empty()) {
        skeleton->SetSkin(nullptr);
    } else if (plat::skel::Skin* skin = data->FindSkin(name)) {
        skeleton->SetSkin(skin);
    }
    skeleton->SetSlotsToSetupPose();
    skinName = name;
}

void CSpine::PoseRoot() {
    // Angle, scale and flip are written into the root bone's setup data and then taken on through
    // SetToSetupPose. The sign of each scale becomes a flip, so scaleX = -2 gives root scale 2 and
    // flipX true.
    skeleton->x = float(positionX);
    skeleton->y = float(positionY);
    if (rootBone) {
        rootBone->data->rotation = -angle;
        rootBone->data->scaleX = std::fabs(scaleX);
        rootBone->data->scaleY = std::fabs(scaleY);
        rootBone->SetToSetupPose();
    }
    skeleton->flipX = scaleX < 0;
    skeleton->flipY = scaleY < 0;
}

void CSpine::AfterClock() {
    // The world transform must follow Apply, and the bounds read the world transform, so this
    // order is required.
    state->Apply(*skeleton);
    skeleton->UpdateWorldTransform();
    bounds->Update(*skeleton);
}

void CSpine::Advance(float delta) {
    if (!skeleton) return;
    PoseRoot();
    skeleton->time += delta * timeScale;
    // With the default stateStep of 0.01, Advance(1) moves the animation state by 0.01 s times
    // timeScale, while the skeleton's own time moves by a whole 1 times timeScale.
    state->Update(stateStep * delta * timeScale);
    AfterClock();
}

void CSpine::SetTime(float time) {
    if (!skeleton) return;
    PoseRoot();
    skeleton->time = time * timeScale;
    state->SetTime(stateStep * time * timeScale);
    AfterClock();
}

void CSpine::ForEachSlot(const std::function<void(const plat::skel::SlotTriangles&)>& fn) {
    plat::skel::MeshLimits limits;
    limits.meshValues = 1000;
    limits.weightedUVs = 1000;
    builder_.ForEachSlot(*skeleton, *atlas, fn, limits);
}

// Batches consecutive slots that share a blend kind and page into one DrawTriangles call. Additive
// slots switch to kBlendAdd and multiply slots to kBlendMultiply.
void CSpine::Draw(float alpha, int kind) {
    if (!skeleton) return;
    int current = kind;
    const plat::skel::AtlasPage* page = nullptr;
    SetBlend(kind, int(alpha));
    auto flush = [&] {
        // Batches whose page has no picture are dropped, but the buffer is still cleared so they
        // do not leak into the next page.
        if (!vertices_.empty() && page && page->image > 0) {
            SetBlend(current, AlphaToBlend(alpha));
            plat::DrawTriangles(vertices_.data(), int(vertices_.size()), page->image, true);
        }
        vertices_.clear();
    };
    ForEachSlot([&](const plat::skel::SlotTriangles& st) {
        int slotKind = st.blend == plat::skel::BlendKind::Additive   ? kBlendAdd
                       : st.blend == plat::skel::BlendKind::Multiply ? kBlendMultiply
                                                                     : kind;
        if (slotKind != current) {
            flush();
            SetBlend(slotKind, int(alpha));
            current = slotKind;
        } else if (st.page != page) {
            flush();
        }
        page = st.page;
        // A mesh may hold more triangles than the buffer's room: draw what is pending first.
        if (vertices_.size() + size_t(st.count) > vertices_.capacity()) flush();
        vertices_.insert(vertices_.end(), st.vertices, st.vertices + st.count);
    });
    flush();
}

bool CSpine::HitTestRegion(int x, int y) {
    if (!skeleton) return false;
    bool hit = false;
    ForEachSlot([&](const plat::skel::SlotTriangles& st) {
        if (hit || !st.page->userObject || st.page->image <= 0) return;
        // Reads vertices three at a time as separate triangles and ignores any leftover one or
        // two. The lambda keeps being called after a hit, but returns at once.
        for (int i = 0; i + 2 < st.count; i += 3) {
            const plat::Vertex *a = &st.vertices[i], *b = a + 1, *c = a + 2;
            if (!PointInTriangle(x, y, a->x, a->y, b->x, b->y, c->x, c->y)) continue;
            hitPage = static_cast<CSurface*>(st.page->userObject);
            // Texture coordinates scaled to page pixels. For example, u = 0.5 on a 1024-wide page
            // gives hitX = 512.
            hitX = int(b->u * float(st.page->width));
            hitY = int(b->v * float(st.page->height));
            hit = true;
            return;
        }
    });
    return hit;
}
