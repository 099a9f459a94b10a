// The atlas and skeleton JSON readers: what they read, and damaged or hostile files refused
// with a clear error.
#include <gtest/gtest.h>

#include "tests/platform_skel/skel_test_util.h"

namespace {

using namespace plat::skel;
using plat::Result;
using plat::SjisString;

// Page paths get the folder "chara\\" in front of them, so the fixture's page becomes
// "chara\\fixture.png".
Result<std::unique_ptr<plat::skel::Atlas>> ParseText(const std::string& text, const AtlasHooks& hooks = {}) {
    return ParseAtlas(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "chara\\", hooks);
}

// No image is loaded. Every page is given a size of 64 by 64, so page coordinates below are pixel
// positions divided by 64.
AtlasHooks NoPages() {
    AtlasHooks h;
    h.loadPage = [](AtlasPage& p) { p.width = p.height = 64; };
    return h;
}

TEST(SkelAtlas, ReadsPagesRegionsAndPageCoordinates) {
    // This appends a second page with premultiplied alpha and a region "last" that uses the
    // four-number offsets line.
    auto r = ParseText(vgtest::SkelFixtureAtlas() +
                           "\nsecond.png\npma: true\nsize: 32, 16\nlast\n  xy: 16, 8\n  size: 16, 8\n"
                           "  offsets: 2, 3, 20, 30\n",
                       NoPages());
    ASSERT_TRUE(r.ok()) << r.error;
    const auto& a = *r.value;
    ASSERT_EQ(a.pages.size(), 2u);
    EXPECT_EQ(a.pages[0].path, "chara\\fixture.png");
    EXPECT_FALSE(a.pages[0].premultiplied);
    EXPECT_TRUE(a.pages[1].premultiplied);

    const AtlasRegion* quad = a.FindRegion("quad");
    ASSERT_TRUE(quad);
    EXPECT_TRUE(quad->rotate);
    EXPECT_EQ(quad->width, 16);
    EXPECT_EQ(quad->height, 8);
    // Stored turned: 8 wide and 16 high in the page.
    EXPECT_FLOAT_EQ(quad->u, 0.0f);
    EXPECT_FLOAT_EQ(quad->v, 16 / 64.0f);
    EXPECT_FLOAT_EQ(quad->u2, 8 / 64.0f);
    EXPECT_FLOAT_EQ(quad->v2, 32 / 64.0f);

    const AtlasRegion* green = a.FindRegion("green");  // no orig line: original size = packed size
    ASSERT_TRUE(green);
    EXPECT_EQ(green->originalWidth, 16);
    EXPECT_EQ(green->originalHeight, 16);
    const AtlasRegion* white = a.FindRegion("white");  // "bounds" form
    ASSERT_TRUE(white);
    EXPECT_EQ(white->x, 32);
    EXPECT_EQ(white->width, 8);
    // The bounds form gives x 32 and width 8, so u2 is (32 + 8) / 64.
    EXPECT_FLOAT_EQ(white->u2, 40 / 64.0f);

    const AtlasRegion* last = a.FindRegion("last");  // "offsets" form, second page
    ASSERT_TRUE(last);
    EXPECT_EQ(last->page, 1);
    // The offsets line gives, in order, offsetX, offsetY, originalWidth and originalHeight.
    EXPECT_FLOAT_EQ(last->offsetX, 2);
    EXPECT_FLOAT_EQ(last->offsetY, 3);
    EXPECT_EQ(last->originalWidth, 20);
    EXPECT_EQ(last->originalHeight, 30);
    EXPECT_FALSE(a.FindRegion("missing"));
}

TEST(SkelAtlas, DamagedAtlasIsRefusedWithTheLine) {
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"empty", "", "no page"},
        {"only blank lines", "\n\n\n", "no page"},
        {"bad page size", "p.png\nsize: a, b\n", "line 2: bad page size"},
        {"too few fields", "p.png\nr\n  xy: 1\n", "line 3: bad region xy"},
        {"too many fields", "p.png\nr\n  xy: 1, 2, 3\n", "bad region xy"},
        {"negative size", "p.png\nr\n  size: -4, 4\n", "bad region size"},
        {"huge coordinate", "p.png\nr\n  xy: 99999999999, 0\n", "bad region xy"},
        {"odd rotation", "p.png\nr\n  rotate: 45\n", "unsupported region rotation"},
        {"bad pma", "p.png\npma: maybe\n", "bad pma"},
        {"NUL byte", std::string("p.png\nr\0x\n", 10), "NUL byte"},
        {"long line", "p.png\n" + std::string(5000, 'r') + "\n", "line too long"},
    };
    for (const auto& c : cases) {
        auto r = ParseText(c.text, NoPages());
        EXPECT_FALSE(r.ok()) << c.name;
        // Only a fragment of each message is required. Where one is given, the line number counts
        // from 1 in the atlas text.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(SkelAtlas, PagesAreReleasedWithTheAtlasAndUnloadedPagesAreNot) {
    int released = 0;
    AtlasHooks h;
    // Only a.png reports itself as loaded. The blank line ends the first page's regions, so b.png
    // starts a second page.
    h.loadPage = [](AtlasPage& p) { p.loaded = p.name == "a.png"; };
    h.releasePage = [&](AtlasPage& p) {
        EXPECT_EQ(p.name, "a.png");
        ++released;
    };
    auto r = ParseText("a.png\nx\n\nb.png\ny\n", h);
    ASSERT_TRUE(r.ok()) << r.error;
    // Destroying the atlas must release exactly the one loaded page.
    r.value.reset();
    EXPECT_EQ(released, 1);
}

TEST(SkelAtlas, ReadAtlasPutsTheAtlasFolderBeforePageNames) {
    SjisString seen;
    AtlasHooks h;
    h.readFile = [](const SjisString&) {
        std::string t = "page.png\nr\n";
        return Result<std::vector<uint8_t>>::Ok(std::vector<uint8_t>(t.begin(), t.end()));
    };
    // The page path is captured here to show how the atlas folder was joined to the page name.
    h.loadPage = [&](AtlasPage& p) { seen = p.path; };
    // The second byte of the double-byte character (0x5C) is no folder separator.
    auto r = ReadAtlas("System\\\x95\x5C\\wait.atlas", h);
    ASSERT_TRUE(r.ok()) << r.error;
    // The folder kept is everything up to and including the last real separator, so the page name
    // replaces only "wait.atlas".
    EXPECT_EQ(seen, "System\\\x95\x5C\\page.png");
    // A failing read hook makes ReadAtlas fail and keeps the hook's message.
    h.readFile = [](const SjisString&) { return Result<std::vector<uint8_t>>::Fail("no such file"); };
    auto missing = ReadAtlas("x.atlas", h);
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("no such file"), std::string::npos);
}

// ---- skeleton JSON ----

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    // Only the first match is replaced. A missing pattern fails the test, naming the pattern, so a
    // damaged-file case cannot quietly run on the unchanged fixture.
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

Result<std::unique_ptr<SkeletonData>> Parse(const std::string& json, const plat::skel::Atlas& atlas) {
    return ParseSkeletonJson(reinterpret_cast<const uint8_t*>(json.data()), json.size(), atlas);
}

TEST(SkelJson, ReadsTheFixture) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.data);
    const SkeletonData& d = *l.data;
    ASSERT_EQ(d.bones.size(), 4u);
    EXPECT_EQ(d.bones[2].name, "arm");
    EXPECT_EQ(d.bones[2].parent, 1);
    EXPECT_FLOAT_EQ(d.bones[2].x, 10);
    ASSERT_EQ(d.slots.size(), 6u);
    EXPECT_EQ(d.slots[4].blend, BlendKind::Additive);
    EXPECT_NEAR(d.slots[4].color.a, 128 / 255.0f, 1e-6);
    ASSERT_TRUE(d.defaultSkin);
    ASSERT_TRUE(d.FindSkin("normal"));

    const Attachment* tail = d.defaultSkin->Find(1, "tail");
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->type, AttachmentType::Mesh);
    EXPECT_TRUE(tail->Weighted());
    // Each weighted vertex lists its bone count and then that many bone indices: {3}, {3}, {3, 0}
    // and {3}. That makes four vertices, and so 8 world values.
    EXPECT_EQ(tail->bones, (std::vector<int>{1, 3, 1, 3, 2, 3, 0, 1, 3}));
    EXPECT_EQ(tail->worldVerticesLength, 8);
    const Attachment* patch = d.defaultSkin->Find(0, "patch");
    ASSERT_TRUE(patch);
    EXPECT_FALSE(patch->Weighted());
    // Mesh page coordinates: region "green" spans 16..32 of 64 on both axes.
    EXPECT_EQ(patch->uvs, (std::vector<float>{0.25f, 0.5f, 0.25f, 0.25f, 0.5f, 0.25f, 0.5f, 0.5f}));
    const Attachment* hit = d.defaultSkin->Find(5, "hit");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->type, AttachmentType::BoundingBox);

    ASSERT_EQ(d.animations.size(), 6u);
    SkeletonData& md = *l.data;
    ASSERT_TRUE(md.FindAnimation("idle"));
    EXPECT_FLOAT_EQ(md.FindAnimation("idle")->duration, 1.0f);
    EXPECT_FLOAT_EQ(md.FindAnimation("raise")->duration, 0.0f);
    EXPECT_FALSE(md.FindAnimation("missing"));
    EXPECT_NE(std::find(d.skipped.begin(), d.skipped.end(), "ik constraints"), d.skipped.end());
    EXPECT_NE(std::find(d.skipped.begin(), d.skipped.end(), "events"), d.skipped.end());
}

TEST(SkelJson, OlderAndNewerSpellingsAreRead) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.atlas);
    // 3.0-3.4 inheritance flags, "ffd" and "draworder", "skinnedmesh", the array form of skins,
    // a linked mesh.
    std::string json =
        R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root", "inheritRotation": false},
      {"name": "b", "parent": "root", "inheritScale": false}, {"name": "c", "parent": "root", "transform": "noScale"}],
     "slots": [{"name": "s", "bone": "root", "attachment": "m"}, {"name": "t", "bone": "a"}],
     "skins": [{"name": "default", "attachments": {"s": {
        "m": {"type": "skinnedmesh", "path": "green", "uvs": [0,0, 1,0, 0,1], "triangles": [0,1,2],
              "vertices": [1, 0,0,0,1, 1, 0,1,0,1, 2, 0,0,1,0.5, 1,0,1,0.5]},
        "link": {"type": "linkedmesh", "path": "red", "parent": "m"}}}}],
     "animations": {"x": {"ffd": {"default": {"s": {"m": [{"time": 0.25, "vertices": [1, 1]}]}}},
                          "draworder": [{"time": 0.5, "offsets": [{"slot": "s", "offset": 1}]}]}}})";
    auto r = Parse(json, *l.atlas);
    ASSERT_TRUE(r.ok()) << r.error;
    const SkeletonData& d = *r.value;
    // inheritRotation false maps to NoRotationOrReflection, while inheritScale false and "noScale"
    // both map to NoScale.
    EXPECT_EQ(d.bones[1].mode, TransformMode::NoRotationOrReflection);
    EXPECT_EQ(d.bones[2].mode, TransformMode::NoScale);
    EXPECT_EQ(d.bones[3].mode, TransformMode::NoScale);
    const Attachment* link = d.defaultSkin->Find(0, "link");
    ASSERT_TRUE(link);
    // The linked mesh takes its parent's triangles but keeps its own region, red.
    EXPECT_EQ(link->triangles, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(link->region->name, "red");
    EXPECT_FLOAT_EQ(link->uvs[2], 8 / 64.0f);  // (1, 0) of region "red" (0..8 of 64)
    const Animation& x = d.animations[0];
    ASSERT_EQ(x.timelines.size(), 2u);
    EXPECT_EQ(x.timelines[0].type, TimelineType::Deform);
    // The skinned mesh has four bone entries (1 + 1 + 2), so a deform holds 8 values. A key with
    // two values and no offset fills the front of it and leaves the rest zero.
    EXPECT_EQ(x.timelines[0].deforms[0], (std::vector<float>{1, 1, 0, 0, 0, 0, 0, 0}));
    // Offset 1 moves slot s from index 0 to index 1, so the order becomes t then s.
    EXPECT_EQ(x.timelines[1].drawOrders[0], (std::vector<int>{1, 0}));
    // The duration is the latest key time across timelines: 0.5 from the draw order, not 0.25 from
    // the deform.
    EXPECT_FLOAT_EQ(x.duration, 0.5f);
}

TEST(SkelJson, DamagedFilesAreRefusedWithAClearError) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.atlas);
    const std::string fx = vgtest::SkelFixtureJson();
    const struct {
        const char* name;
        std::string json;
        const char* error;
    } cases[] = {
        {"not JSON", "{\"bones\": [", "not valid JSON"},
        {"top level list", "[1, 2]", "not an object"},
        {"nesting too deep", std::string(200, '[') + std::string(200, ']'), "nests too deeply"},
        {"no bones", "{}", "no bones"},
        {"unknown parent", Replace(fx, R"("parent": "root", "y": 20)", R"("parent": "nobody")"),
         "unknown bone"},
        {"second root", Replace(fx, R"("parent": "root", "y": 20)", R"("y": 20)"), "has no parent"},
        {"text for a number", Replace(fx, R"("x": 10, "length")", R"("x": "10", "length")"), "not a number"},
        {"number out of range", Replace(fx, R"("y": 20)", R"("y": 1e300)"), "out of range"},
        {"unknown slot bone",
         Replace(fx, R"("bone": "tail", "attachment")", R"("bone": "fin", "attachment")"), "unknown bone"},
        {"bad colour", Replace(fx, "ffffff80", "ffzzff80"), "not hexadecimal"},
        {"short colour", Replace(fx, "ffffff80", "fff"), "not RRGGBBAA"},
        {"triangle index past the vertices",
         Replace(fx, "[0,1,2, 0,2,3], \"vertices\": [-40", "[0,1,2, 0,2,4], \"vertices\": [-40"),
         "triangle index is out of range"},
        {"weighted bone out of range", Replace(fx, "1, 3,-5,-5,1", "1, 9,-5,-5,1"),
         "vertex bone is out of range"},
        {"weighted count past the end", Replace(fx, "2, 3,5,5,0.5", "9, 3,5,5,0.5"), "damaged"},
        {"weighted values left over", Replace(fx, "1, 3,5,-5,1]", "1, 3,5,-5,1, 7]"), "do not match"},
        {"odd uv count",
         Replace(fx, "[0,1, 0,0, 1,0, 1,1],\n              \"triangles\"",
                 "[0,1, 0,0, 1,0, 1],\n              \"triangles\""),
         "bad uv count"},
        {"region not in the atlas", Replace(fx, R"("path": "red")", R"("path": "nothere")"),
         "not in the atlas"},
        {"unknown attachment type", Replace(fx, R"("type": "boundingbox")", R"("type": "bogus")"),
         "unknown attachment type"},
        {"keys going backwards",
         Replace(fx, R"([{"time": 0, "angle": 0}, {"time": 1, "angle": 90}])",
                 R"([{"time": 1, "angle": 0}, {"time": 0.5, "angle": 90}])"),
         "go backwards"},
        {"deform past the mesh", Replace(fx, R"("offset": 4)", R"("offset": 6)"), "do not fit"},
        {"draw order past the end", Replace(fx, R"("offset": 5})", R"("offset": 6})"), "out of range"},
        {"bad curve", Replace(fx, "[0.25, 0.25, 0.75, 0.75]", "[0.25]"), "four numbers"},
        {"unknown animated bone",
         Replace(fx, R"("arm": {"rotate": [{"time": 0, "angle": 0})",
                 R"("leg": {"rotate": [{"time": 0, "angle": 0})"),
         "unknown bone"},
        {"name too long", Replace(fx, R"("name": "root")", "\"name\": \"" + std::string(2000, 'r') + "\""),
         "too long"},
    };
    // As with the atlas, only a fragment of each message is checked, so the surrounding wording
    // may change.
    for (const auto& c : cases) {
        auto r = Parse(c.json, *l.atlas);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(SkelJson, EveryTruncationOfTheFixtureFailsCleanly) {
    skeltest::Loaded l = skeltest::LoadFixture();
    ASSERT_TRUE(l.atlas);
    const std::string fx = vgtest::SkelFixtureJson();
    // Every fifth prefix length from the empty string up, short of the whole fixture, must fail
    // with a non-empty error.
    for (size_t n = 0; n + 1 < fx.size(); n += 5) {
        auto r = Parse(fx.substr(0, n), *l.atlas);
        EXPECT_FALSE(r.ok()) << n;
        EXPECT_FALSE(r.error.empty());
    }
}

}  // namespace
