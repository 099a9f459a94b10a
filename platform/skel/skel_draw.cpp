/*
 * Turns the attachments of a posed skeleton into triangle vertices in draw order and draws them.
 * TriangleBuilder::ForEachSlot builds one vertex list per visible slot in reused buffers and hands
 * it to a callback. DrawSkeleton gathers consecutive slots that share a page and blend kind into
 * one batch, and it issues a draw call whenever either changes.
 */
#include "platform/skel/skel_draw.h"

#include <algorithm>

namespace plat::skel {

namespace {

uint8_t Channel(float c) {
    // Truncates after scaling, so 0.5 becomes 127 and values outside 0..1 clamp.
    return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f);
}

}  // namespace

void TriangleBuilder::ForEachSlot(const Skeleton& sk, const Atlas& atlas,
                                  const std::function<void(const SlotTriangles&)>& fn,
                                  const MeshLimits& limits) {
    for (const Slot* slot : sk.drawOrder) {
        const Attachment* a = slot->attachment;
        // Slots with no attachment, no atlas region, a bounding box or a page index outside the
        // atlas draw nothing.
        if (!a || !a->region || a->type == AttachmentType::BoundingBox) continue;
        if (size_t(a->region->page) >= atlas.pages.size()) continue;
        Vertex base{};
        // The tint is the skeleton color times the slot color, per channel.
        base.r = Channel(sk.color.r * slot->color.r);
        base.g = Channel(sk.color.g * slot->color.g);
        base.b = Channel(sk.color.b * slot->color.b);
        base.a = Channel(sk.color.a * slot->color.a);
        // verts_ keeps its largest size; the slot's vertices are its first `count`.
        size_t count = 0;
        if (a->type == AttachmentType::Region) {
            float c[8];
            ComputeRegionCorners(*slot->bone, *a, c);
            if (verts_.size() < 6) verts_.resize(6);
            // Two triangles over the four corners, 0-1-2 and 0-2-3, share the 0-2 diagonal.
            for (int idx : {0, 1, 2, 0, 2, 3}) {
                Vertex& v = verts_[count++];
                v = base;
                v.x = c[idx * 2], v.y = c[idx * 2 + 1];
                v.u = a->regionUVs4[idx * 2], v.v = a->regionUVs4[idx * 2 + 1];
            }
        } else {
            // Meshes larger than the limits are skipped whole.
            if (a->Weighted() ? a->regionUVs.size() > limits.weightedUVs
                              : a->vertices.size() > limits.meshValues)
                continue;
            const size_t n = size_t(a->worldVerticesLength);
            if (world_.size() < n) world_.resize(n);
            ComputeWorldVertices(sk, *slot, *a, world_.data());
            // Each corner made whole from its mesh vertex's position and texture coordinates (a
            // record of the mesh's vertices, written field by field and read whole at once, would
            // leave each read waiting for the writes).
            count = a->triangles.size();
            if (verts_.size() < count) verts_.resize(count);
            Vertex* out = verts_.data();
            const float* uv = a->uvs.data();
            for (uint16_t t : a->triangles) {
                // Triangle index t selects the pair at 2t in both the world positions and the
                // texture coordinates.
                const size_t k = size_t(t) * 2;
                *out++ = Vertex{world_[k], world_[k + 1], base.r, base.g, base.b, base.a, uv[k], uv[k + 1]};
            }
        }
        // vertices points into verts_, which the next slot overwrites, so the callback must copy
        // what it keeps.
        fn(SlotTriangles{slot, a, &atlas.pages[size_t(a->region->page)], slot->data->blend, verts_.data(),
                         int(count)});
    }
}

void DrawSkeleton(const Skeleton& sk, const Atlas& atlas, float alpha) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // The list and the builder's buffers are kept from skeleton to skeleton (sizes are the room).
    thread_local std::vector<Vertex> batch;
    thread_local TriangleBuilder builder;
    batch.clear();
    const AtlasPage* page = nullptr;
    BlendKind blend = BlendKind::Normal;
    auto flush = [&] {
        // Batches for a page whose picture did not load are dropped.
        if (!batch.empty() && page && page->loaded) {
            BlendMode mode = blend == BlendKind::Additive   ? BlendMode::Add
                             : blend == BlendKind::Multiply ? BlendMode::MulAlpha
                                                            : BlendMode::Alpha;
            SetBlendMode(mode, 255);
            DrawTriangles(batch.data(), int(batch.size()), page->image, true);
        }
        batch.clear();
    };
    builder.ForEachSlot(sk, atlas, [&](const SlotTriangles& st) {
        // A change of page or blend kind ends the batch, so draw order holds across draw calls.
        if (st.page != page || st.blend != blend) {
            flush();
            page = st.page;
            blend = st.blend;
        }
        size_t at = batch.size();
        batch.insert(batch.end(), st.vertices, st.vertices + st.count);
        if (alpha < 1)
            for (size_t i = at; i < batch.size(); ++i) batch[i].a = uint8_t(float(batch[i].a) * alpha);
    });
    // The last batch is drawn here.
    flush();
}

}  // namespace plat::skel
