// Turning a posed skeleton into textured triangles for the renderer.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

#include "platform/gfx/raster.h"
#include "platform/skel/skeleton.h"

namespace plat::skel {

// One slot's attachment as a triangle list (three vertices a triangle). A region gives two
// triangles, corners (1, 2, 3) and (1, 3, 4); a mesh one vertex per triangle index. Vertex
// colour = skeleton colour x slot colour x 255.
struct SlotTriangles {
    const Slot* slot;
    const Attachment* attachment;
    const AtlasPage* page;
    BlendKind blend;
    const Vertex* vertices;
    int count;
};

struct MeshLimits {
    // Unweighted meshes with more vertex values, and weighted meshes with more texture
    // coordinates, are left out.
    size_t meshValues = std::numeric_limits<size_t>::max();
    size_t weightedUVs = std::numeric_limits<size_t>::max();
};

class TriangleBuilder {
public:
    // Calls fn for every slot in draw order whose attachment is a region or a mesh.
    void ForEachSlot(const Skeleton& sk, const Atlas& atlas,
                     const std::function<void(const SlotTriangles&)>& fn, const MeshLimits& limits = {});

private:
    std::vector<float> world_;
    std::vector<Vertex> verts_;
};

// Draws the skeleton on the current render target: one triangle list per run of slots sharing a
// page and a blend (normal: alpha blending; additive; multiply; screen drawn as normal), with
// every vertex alpha scaled by `alpha`. Pages that did not load are not drawn. The render
// state's blend mode is left as the last batch set it.
void DrawSkeleton(const Skeleton& sk, const Atlas& atlas, float alpha = 1.0f);

}  // namespace plat::skel
