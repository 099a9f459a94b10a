// Posing and drawing: golden pixels of the fixture at chosen animation times, flips, skins,
// transform inheritance, weighted meshes and bounding boxes.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/platform_skel/skel_test_util.h"
#include "tests/support/test_support.h"

namespace {

using namespace plat::skel;

constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00,
                   kYellow = 0xFFFFFF00, kCyan = 0xFF00FFFF, kMagenta = 0xFFFF00FF, kWhite = 0xFFFFFFFF;

struct Probe {
    int x, y;
    uint32_t colour;
};

// Poses the fixture: `anim` at `time` (no animation when empty), then draws it on a black
// 200 x 160 target. Returns the target.
int DrawPose(skeltest::Loaded& l, const char* anim, float time, bool flipX = false, bool flipY = false) {
    Skeleton& sk = *l.skeleton;
    sk.SetToSetupPose();
    sk.flipX = flipX;
    sk.flipY = flipY;
    if (anim && *anim) ApplyAnimation(*l.data->FindAnimation(anim), sk, time, false, 1);
    sk.UpdateWorldTransform();
    int target = plat::CreateTarget(200, 160);
    plat::SetRenderTarget(target);
    plat::SetClearColor(0, 0, 0);
    plat::ClearTarget();
    gfxtest::ResetState();
    DrawSkeleton(sk, *l.atlas);
    return target;
}

std::string Hex(uint32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", c);
    return b;
}

TEST(SkelPose, GoldenPixelsAtChosenTimes) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.skeleton);
    const struct {
        const char* name;
        const char* anim;
        float time;
        bool flipX, flipY;
        std::vector<Probe> probes;
    } poses[] = {
        {"setup pose",
         "",
         0,
         false,
         false,
         {{100, 80, kRed},
          {96, 76, kRed},
          {103, 83, kRed},
          {95, 80, kBlack},
          {104, 80, kBlack},
          // the turned atlas region comes out upright, quadrant by quadrant
          {111, 77, kYellow},
          {124, 77, kCyan},
          {111, 82, kMagenta},
          {124, 82, kWhite},
          {127, 80, kBlack},
          {61, 111, kGreen},
          {79, 129, kGreen},
          {59, 120, kBlack},
          {80, 120, kBlack},
          {76, 96, kGreen},
          {84, 104, kGreen},
          {86, 100, kBlack}}},
        {"idle at 1 s: arm turned up, body moved right, tail turned",
         "idle",
         1,
         false,
         false,
         {{120, 80, kRed},
          {100, 80, kBlack},
          {127, 76, kYellow},
          {127, 68, kCyan},
          {132, 76, kMagenta},
          {132, 68, kWhite},
          {83, 100, kGreen},
          {76, 97, kBlack}}},
        {"idle at 0.25 s: stepped tail not yet turned",
         "idle",
         0.25f,
         false,
         false,
         {{105, 80, kRed}, {76, 96, kGreen}}},
        {"mirrored",
         "",
         0,
         true,
         false,
         {{100, 80, kRed},
          {88, 77, kYellow},
          {76, 77, kCyan},
          {88, 82, kMagenta},
          {76, 82, kWhite},
          {138, 111, kGreen},
          {120, 129, kGreen},
          {119, 120, kBlack}}},
        {"flipped vertically",
         "",
         0,
         false,
         true,
         {{100, 120, kRed}, {111, 122, kYellow}, {111, 117, kMagenta}, {70, 80, kGreen}, {100, 80, kBlack}}},
        {"wave at 0.5 s: body hidden, patch deformed",
         "wave",
         0.5f,
         false,
         false,
         {{100, 80, kBlack}, {84, 120, kGreen}, {86, 120, kBlack}}},
        {"wave at 1 s", "wave", 1, false, false, {{89, 111, kGreen}, {91, 120, kBlack}}},
    };
    for (const auto& p : poses) {
        int target = DrawPose(l, p.anim, p.time, p.flipX, p.flipY);
        for (const Probe& pr : p.probes)
            EXPECT_EQ(Hex(gfxtest::Pixel(target, pr.x, pr.y)), Hex(pr.colour))
                << p.name << " at (" << pr.x << ", " << pr.y << ")";
        plat::DeleteImage(target);
    }
}

// The patch slot showing "copy", a linked mesh of the deformed "patch": by default it takes the
// parent's deform (at 0.5 s of "wave" its right edge has moved 5 pixels right, as the patch's
// does); with "deform": false it keeps its shape.
TEST(SkelPose, LinkedMeshesTakeTheirParentsDeform) {
    for (bool inherit : {true, false}) {
        SCOPED_TRACE(inherit ? "inherits the deform" : "deform: false");
        std::string json = vgtest::SkelFixtureJson();
        const std::string slot = R"({"name": "patch", "bone": "root", "attachment": "patch"})";
        const std::string mesh = R"("patch": {"patch": {"type": "mesh",)";
        ASSERT_NE(json.find(slot), std::string::npos);
        ASSERT_NE(json.find(mesh), std::string::npos);
        json.replace(json.find(slot), slot.size(), R"({"name": "patch", "bone": "root", "attachment": "copy"})");
        json.replace(json.find(mesh), mesh.size(),
                     std::string(R"("patch": {"copy": {"type": "linkedmesh", "path": "green", "parent": "patch")") +
                         (inherit ? "" : R"(, "deform": false)") + R"(}, "patch": {"type": "mesh",)");
        skeltest::Loaded l = skeltest::LoadFixture(json);
        ASSERT_TRUE(l.skeleton);
        int target = DrawPose(l, "wave", 0.5f);
        EXPECT_EQ(Hex(gfxtest::Pixel(target, 78, 120)), Hex(kGreen));
        EXPECT_EQ(Hex(gfxtest::Pixel(target, 84, 120)), Hex(inherit ? kGreen : kBlack));
        plat::DeleteImage(target);
    }
}

TEST(SkelPose, SlotColourAlphaAndAdditiveBlend) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.skeleton);
    int target = DrawPose(l, "wave", 0.25f);
    // Body alpha 0.75 (the Bezier here is a straight line): red at 191 over black.
    uint32_t body = gfxtest::Pixel(target, 100, 80);
    EXPECT_NEAR(int((body >> 16) & 255), 191, 1) << Hex(body);
    EXPECT_EQ(body & 0xFFFF, 0u);
    // The glow slot adds white at alpha 128.
    uint32_t glow = gfxtest::Pixel(target, 100, 140);
    EXPECT_NEAR(int(glow & 255), 128, 1) << Hex(glow);
    EXPECT_EQ((glow >> 16) & 255, glow & 255);
    plat::DeleteImage(target);

    // The skeleton's colour multiplies the slot's, and the draw alpha both.
    l.skeleton->color.a = 0.5f;
    target = DrawPose(l, "", 0);
    EXPECT_NEAR(int((gfxtest::Pixel(target, 100, 80) >> 16) & 255), 127, 1);
    plat::DeleteImage(target);
}

TEST(SkelPose, WholeFrameMatchesTheGoldenImage) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.skeleton);
    int target = DrawPose(l, "idle", 0.5f);
    std::vector<uint32_t> px = gfxtest::Pixels(target);
    std::string golden = vgtest::DataPath("skel/fixture_idle_half.png");
    if (std::getenv("VG_UPDATE_GOLDEN")) vgtest::WritePngFile(golden, px, 200, 160);
    int want = plat::LoadImage(golden);
    ASSERT_GT(want, 0) << "missing " << golden << " (VG_UPDATE_GOLDEN=1 writes it)";
    EXPECT_EQ(gfxtest::Pixels(want), px);
    plat::DeleteImage(want);
    plat::DeleteImage(target);
}

TEST(SkelPose, SkinSwapsAttachmentsOfTheSameKey) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.skeleton);
    Skeleton& sk = *l.skeleton;
    sk.SetSkin(l.data->FindSkin("normal"));
    int target = DrawPose(l, "", 0);
    EXPECT_EQ(Hex(gfxtest::Pixel(target, 100, 80)), Hex(kBlue));
    EXPECT_EQ(Hex(gfxtest::Pixel(target, 70, 120)), Hex(kGreen));  // default skin still serves the rest
    plat::DeleteImage(target);
    sk.SetSkin(nullptr);
    sk.SetSlotsToSetupPose();
    target = DrawPose(l, "", 0);
    EXPECT_EQ(Hex(gfxtest::Pixel(target, 100, 80)), Hex(kRed));
    plat::DeleteImage(target);
}

std::string ModeJson(const std::string& parent, const std::string& childFlags) {
    return R"({"bones": [{"name": "root"}, {"name": "p", "parent": "root", )" + parent +
           R"(}, {"name": "c", "parent": "p", "x": 10, )" + childFlags + "}]}";
}

TEST(SkelPose, InheritanceModes) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.atlas);
    const std::string turned = R"("rotation": 90, "scaleX": 2)",
                      mirrored = R"("rotation": 90, "scaleX": 2, "scaleY": -1)";
    const struct {
        std::string parent, child;
        float a, b, c, d;
    } cases[] = {
        {turned, R"("transform": "normal")", 0, -1, 2, 0},
        {turned, R"("transform": "onlyTranslation")", 1, 0, 0, 1},
        {turned, R"("inheritScale": false, "inheritRotation": false)", 1, 0, 0, 1},
        {turned, R"("transform": "noRotationOrReflection")", 2, 0, 0, 1},
        {turned, R"("transform": "noScale")", 0, -1, 1, 0},
        {turned, R"("transform": "noScaleOrReflection")", 0, -1, 1, 0},
        {mirrored, R"("transform": "normal")", 0, 1, 2, 0},
        {mirrored, R"("transform": "noScale")", 0, 1, 1, 0},
        {mirrored, R"("transform": "noScaleOrReflection")", 0, -1, 1, 0},
    };
    for (const auto& c : cases) {
        std::string json = ModeJson(c.parent, c.child);
        auto r = ParseSkeletonJson(reinterpret_cast<const uint8_t*>(json.data()), json.size(), *l.atlas);
        ASSERT_TRUE(r.ok()) << r.error;
        Skeleton sk(*r.value);
        sk.x = 100;
        sk.y = 50;
        sk.UpdateWorldTransform();
        const Bone& b = sk.bones[2];
        std::string what = c.parent + " / " + c.child;
        EXPECT_NEAR(b.da, c.a, 1e-5) << what;
        EXPECT_NEAR(b.db, c.b, 1e-5) << what;
        EXPECT_NEAR(b.dc, c.c, 1e-5) << what;
        EXPECT_NEAR(b.dd, c.d, 1e-5) << what;
        // The origin always follows the parent: (10, 0) through the parent's matrix is (0, 20),
        // which lands 20 above the skeleton's position on screen.
        EXPECT_NEAR(b.worldX, 100, 1e-4) << what;
        EXPECT_NEAR(b.worldY, 30, 1e-4) << what;
        // Screen matrix: the data's y axis is mirrored.
        EXPECT_NEAR(b.c, -c.c, 1e-5) << what;
        EXPECT_NEAR(b.a, c.a, 1e-5) << what;
    }
}

// The fixture's skeleton posed by "idle" at one second.
Skeleton& PosedIdle(skeltest::Loaded& l) {
    Skeleton& sk = *l.skeleton;
    ApplyAnimation(*l.data->FindAnimation("idle"), sk, 1, false, 1);
    sk.UpdateWorldTransform();
    return sk;
}

TEST(SkelPose, WeightedMeshFollowsItsBones) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.skeleton);
    Skeleton& sk = PosedIdle(l);
    const Slot& slot = sk.slots[1];
    float out[8];
    ComputeWorldVertices(sk, slot, *slot.attachment, out);
    // Tail turned a quarter: its vertices move around (80, 100); the shared vertex is the
    // average of the tail's (75, 95) and the root's (85, 95).
    const float want[8] = {85, 105, 75, 105, 80, 95, 85, 95};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], want[i], 1e-4) << i;
}

// A weighted vertex is the sum, in bone order from zero, of each bone's (x a + y b + worldX) weight and
// (x c + y d + worldY) weight, its offsets added to x and y first: the same bits whatever its bone
// count, with and without offsets, down to the sign of a zero sum.
TEST(SkelPose, WeightedVerticesSumTheirBonesInOrder) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.skeleton);
    Skeleton& sk = *l.skeleton;
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> value(-60, 60);
    for (Bone& b : sk.bones)
        b.a = value(rng), b.b = value(rng), b.c = value(rng), b.d = value(rng), b.worldX = value(rng),
        b.worldY = value(rng);
    // The last bone's terms are all -0 for a vertex at (-0, -0): their sum must still be +0.
    Bone& zero = sk.bones.back();
    zero.a = zero.b = zero.c = zero.d = 0.0f;
    zero.worldX = zero.worldY = -0.0f;
    Attachment a;
    // A vertex of `bones`, each with its (x, y, weight) from `of`.
    auto add = [&](const std::vector<int>& bones, auto of) {
        a.bones.push_back(int(bones.size()));
        for (int b : bones) {
            a.bones.push_back(b);
            const std::array<float, 3> v = of();
            a.vertices.insert(a.vertices.end(), v.begin(), v.end());
        }
        a.worldVerticesLength += 2;
    };
    const int last = int(sk.bones.size()) - 1;
    auto negativeZero = [] { return std::array<float, 3>{-0.0f, -0.0f, 0.5f}; };
    add({last, last}, negativeZero);
    add({last}, negativeZero);
    for (int count : {1, 2, 3, 2, 2, 4, 2}) {
        std::vector<int> bones;
        for (int k = 0; k < count; ++k) bones.push_back(int(rng() % unsigned(last)));
        add(bones, [&] { return std::array<float, 3>{value(rng), value(rng), value(rng) / 60}; });
    }
    Slot& slot = sk.slots[0];
    slot.attachment = &a;
    for (bool offsets : {false, true}) {
        SCOPED_TRACE(offsets ? "with offsets" : "without");
        slot.deform.clear();
        if (offsets)
            for (size_t k = 0; k < a.DeformLength(); ++k) slot.deform.push_back(k < 6 ? -0.0f : value(rng));
        std::vector<float> out(size_t(a.worldVerticesLength)), want(out.size());
        ComputeWorldVertices(sk, slot, a, out.data());
        size_t bi = 0, vi = 0;
        for (size_t w = 0; w < want.size() / 2; ++w) {
            float x = 0, y = 0;
            for (int k = 0, count = a.bones[bi++]; k < count; ++k, vi += 3) {
                const Bone& b = sk.bones[size_t(a.bones[bi++])];
                float vx = a.vertices[vi], vy = a.vertices[vi + 1];
                if (offsets) vx += slot.deform[vi / 3 * 2], vy += slot.deform[vi / 3 * 2 + 1];
                x += (vx * b.a + vy * b.b + b.worldX) * a.vertices[vi + 2];
                y += (vx * b.c + vy * b.d + b.worldY) * a.vertices[vi + 2];
            }
            want[2 * w] = x, want[2 * w + 1] = y;
        }
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(want[i]))
                << "value " << i << ": " << out[i] << " want " << want[i];
    }
}

// Every mesh triangle corner is its index's vertex: the posed position, the page coordinates and
// the skeleton and slot colours (a weighted and an unweighted mesh, with a coloured slot).
TEST(SkelPose, MeshCornersAreTheirIndexedVertices) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.skeleton);
    Skeleton& sk = PosedIdle(l);
    sk.slots[1].color = Color{1, 0.5f, 0.25f, 0.75f};
    int meshes = 0;
    TriangleBuilder builder;
    builder.ForEachSlot(sk, *l.atlas, [&](const SlotTriangles& t) {
        const Attachment& a = *t.attachment;
        if (a.type != AttachmentType::Mesh) return;
        ++meshes;
        std::vector<float> world(size_t(a.worldVerticesLength));
        ComputeWorldVertices(sk, *t.slot, a, world.data());
        const bool coloured = t.slot == &sk.slots[1];
        ASSERT_EQ(t.count, int(a.triangles.size()));
        for (int i = 0; i < t.count; ++i) {
            const plat::Vertex& v = t.vertices[i];
            const size_t k = size_t(a.triangles[size_t(i)]) * 2;
            EXPECT_EQ(v.x, world[k]) << i;
            EXPECT_EQ(v.y, world[k + 1]) << i;
            EXPECT_EQ(v.u, a.uvs[k]) << i;
            EXPECT_EQ(v.v, a.uvs[k + 1]) << i;
            EXPECT_EQ(Hex(uint32_t(v.a) << 24 | uint32_t(v.r) << 16 | uint32_t(v.g) << 8 | v.b),
                      coloured ? "BFFF7F3F" : "FFFFFFFF")
                << i;
        }
    });
    EXPECT_EQ(meshes, 2);
}

TEST(SkelPose, BoundingBoxesInWorldSpace) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.skeleton);
    Skeleton& sk = *l.skeleton;
    Bounds bounds;
    bounds.Update(sk);
    ASSERT_EQ(bounds.polygons.size(), 1u);
    EXPECT_FLOAT_EQ(bounds.minX, 95);
    EXPECT_FLOAT_EQ(bounds.maxX, 105);
    EXPECT_FLOAT_EQ(bounds.minY, 75);
    EXPECT_FLOAT_EQ(bounds.maxY, 85);
    const struct {
        float x, y;
        bool in;
    } points[] = {{100, 80, true}, {95.5f, 75.5f, true}, {94, 80, false}, {100, 86, false}, {106, 74, false}};
    for (const auto& p : points)
        EXPECT_EQ(bounds.ContainsPoint(p.x, p.y) != nullptr, p.in) << p.x << "," << p.y;

    // The box moves with the body; without a box attached the bounds are empty.
    ApplyAnimation(*l.data->FindAnimation("idle"), sk, 1, false, 1);
    sk.UpdateWorldTransform();
    bounds.Update(sk);
    EXPECT_FLOAT_EQ(bounds.minX, 115);
    sk.slots[5].SetAttachment(nullptr);
    bounds.Update(sk);
    EXPECT_TRUE(bounds.polygons.empty());
    EXPECT_TRUE(std::isinf(bounds.minX) && bounds.minX > 0);
    EXPECT_TRUE(std::isinf(bounds.maxY) && bounds.maxY < 0);
    EXPECT_FALSE(bounds.ContainsPoint(100, 80));
}

TEST(SkelPose, DrawOrderKeysReorderSlots) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.skeleton);
    Skeleton& sk = *l.skeleton;
    const Animation& wave = *l.data->FindAnimation("wave");
    ApplyAnimation(wave, sk, 0.4f, false, 1);
    EXPECT_EQ(sk.drawOrder.front()->data->name, "patch");
    ApplyAnimation(wave, sk, 0.5f, false, 1);
    EXPECT_EQ(sk.drawOrder.back()->data->name, "patch");
    EXPECT_EQ(sk.drawOrder.front()->data->name, "tail");
    sk.SetSlotsToSetupPose();
    EXPECT_EQ(sk.drawOrder.front()->data->name, "patch");
}

}  // namespace
