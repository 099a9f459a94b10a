/*
 * Builds the three parts of the test skeleton in memory and can write them as one set: atlas text
 * naming a 64 x 64 page and its regions, skeleton JSON whose regions and meshes use those region
 * names, and the page's pixels, which put each region's colour where the atlas says it lies.
 * WriteSkelFixture ties them together by naming the atlas's page after the stem, so <stem>.atlas
 * names <stem>.png beside it.
 */
#include "tests/support/skel_fixture.h"

#include "tests/support/test_support.h"

namespace vgtest {

std::string SkelFixtureAtlas(const std::string& pageName) {
    // The text opens with an empty line, then the page name. Each region's xy and size give the
    // square that SkelFixturePage fills with its colour, for example "blue" at 8, 0, 8 wide. The
    // "green" entry gives only xy and size, and "white" gives only bounds, leaving out the other
    // fields that the first three regions spell out.
    return "\n" + pageName + R"(
size: 64,64
format: RGBA8888
filter: Nearest,Nearest
repeat: none
red
  rotate: false
  xy: 0, 0
  size: 8, 8
  orig: 8, 8
  offset: 0, 0
  index: -1
blue
  rotate: false
  xy: 8, 0
  size: 8, 8
  orig: 8, 8
  offset: 0, 0
  index: -1
quad
  rotate: true
  xy: 0, 16
  size: 16, 8
  orig: 16, 8
  offset: 0, 0
  index: -1
green
  xy: 16, 16
  size: 16, 16
white
  bounds: 32, 0, 8, 8
)";
}

// Bone indices in weighted mesh vertices count from 0 in the "bones" order: root 0, body 1, arm 2,
// tail 3. Each tail vertex is a bone count followed by bone, x, y and weight for each bone. The
// third vertex is half on tail at (5, 5) and half on root at (-15, 5), which is one point, because
// tail sits at x -20. The unweighted tail vertices at x -25..-15 are drawn at 75..85.
std::string SkelFixtureJson() {
    // The deform offset 4 counts floats, so it moves the patch's third and fourth vertices, its
    // right edge at x -20, by 10. The draw-order offset 5 takes the patch from the first of six
    // slots to the last. The wave colour curve has its control points on the diagonal, so the fade
    // follows time in a straight line. The tail's stepped key holds angle 0 until 0.5 s.
    return R"({
"skeleton": {"spine": "3.6.53", "width": 100, "height": 100},
"bones": [
  {"name": "root"},
  {"name": "body", "parent": "root", "y": 20},
  {"name": "arm", "parent": "body", "x": 10, "length": 20},
  {"name": "tail", "parent": "root", "x": -20}
],
"slots": [
  {"name": "patch", "bone": "root", "attachment": "patch"},
  {"name": "tail", "bone": "tail", "attachment": "tail"},
  {"name": "body", "bone": "body", "attachment": "torso"},
  {"name": "flag", "bone": "arm", "attachment": "flag"},
  {"name": "glow", "bone": "root", "attachment": "glow", "blend": "additive", "color": "ffffff80"},
  {"name": "hit", "bone": "body", "attachment": "hit"}
],
"ik": [],
"events": {"step": {}},
"skins": {
  "default": {
    "patch": {"patch": {"type": "mesh", "path": "green", "uvs": [0,1, 0,0, 1,0, 1,1],
              "triangles": [0,1,2, 0,2,3], "vertices": [-40,-30, -40,-10, -20,-10, -20,-30],
              "hull": 4, "width": 16, "height": 16}},
    "tail": {"tail": {"type": "mesh", "path": "green", "uvs": [0,1, 0,0, 1,0, 1,1],
             "triangles": [0,1,2, 0,2,3],
             "vertices": [1, 3,-5,-5,1,  1, 3,-5,5,1,  2, 3,5,5,0.5, 0,-15,5,0.5,  1, 3,5,-5,1]}},
    "body": {"torso": {"path": "red", "width": 8, "height": 8}},
    "flag": {"flag": {"path": "quad", "x": 8, "width": 16, "height": 8}},
    "glow": {"glow": {"path": "white", "y": -40, "width": 8, "height": 8}},
    "hit": {"hit": {"type": "boundingbox", "vertexCount": 4, "vertices": [-5,-5, 5,-5, 5,5, -5,5]}}
  },
  "normal": {
    "body": {"torso": {"path": "blue", "width": 8, "height": 8}}
  }
},
"animations": {
  "idle": {
    "bones": {
      "arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]},
      "body": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 20, "y": 0}]},
      "tail": {"rotate": [{"time": 0, "angle": 0, "curve": "stepped"}, {"time": 0.5, "angle": 90}]}
    }
  },
  "wave": {
    "slots": {
      "body": {
        "color": [{"time": 0, "color": "ffffffff", "curve": [0.25, 0.25, 0.75, 0.75]},
                  {"time": 1, "color": "ffffff00"}],
        "attachment": [{"time": 0.5, "name": null}]
      }
    },
    "deform": {"default": {"patch": {"patch": [
      {"time": 0},
      {"time": 1, "offset": 4, "vertices": [10, 0, 10, 0]}
    ]}}},
    "drawOrder": [{"time": 0.5, "offsets": [{"slot": "patch", "offset": 5}]}],
    "events": [{"time": 0.5, "name": "step"}]
  },
  "raise": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 60}]}}},
  "lower": {"bones": {"arm": {"rotate": [{"time": 0, "angle": -30}]}}},
  "spin": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 170}]}}},
  "spinback": {"bones": {"arm": {"rotate": [{"time": 0, "angle": -170}]}}}
}
})";
}

// Every pixel starts at 0, which is fully transparent, so only the regions below carry colour. A
// pixel's index is y * 64 + x.
std::vector<uint32_t> SkelFixturePage() {
    const int n = kSkelPageSize;
    std::vector<uint32_t> px(size_t(n * n), 0);
    // Paints the half-open box from (x0, y0), w wide and h tall. There is no bounds check, so each
    // box must lie inside the page.
    auto fill = [&](int x0, int y0, int w, int h, uint32_t c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) px[size_t(y * n + x)] = c;
    };
    // These four lines paint the regions "red", "blue", "green" and "white" at the atlas's xy and
    // size, as opaque 0xAARRGGBB colours.
    fill(0, 0, 8, 8, 0xFFFF0000);
    fill(8, 0, 8, 8, 0xFF0000FF);
    fill(16, 16, 16, 16, 0xFF00FF00);
    fill(32, 0, 8, 8, 0xFFFFFFFF);
    // "quad": a 16 x 8 picture of four quadrants stored turned a quarter counter-clockwise at
    // (0, 16): page (px, py) shows picture (15 - py, px).
    for (int py = 0; py < 16; ++py)
        for (int qx = 0; qx < 8; ++qx) {
            // Worked example: page (0, 16) has py 0 and qx 0, so ix is 15 and iy is 0, the
            // picture's top right, cyan. Page (7, 31) gives ix 0 and iy 7, the bottom left,
            // magenta.
            int ix = 15 - py, iy = qx;
            // Picture rows 0-3 are its top half and columns 0-7 its left half.
            uint32_t c = iy < 4 ? (ix < 8 ? 0xFFFFFF00 : 0xFF00FFFF) : (ix < 8 ? 0xFFFF00FF : 0xFFFFFFFF);
            px[size_t((16 + py) * n + qx)] = c;
        }
    return px;
}

// The atlas is written first, and WriteBytes creates dir. WritePngFile creates no folders, so the
// page relies on that order.
void WriteSkelFixture(const std::string& dir, const std::string& stem) {
    WriteBytes(dir + "/" + stem + ".atlas", SkelFixtureAtlas(stem + ".png"));
    WriteBytes(dir + "/" + stem + ".json", SkelFixtureJson());
    WritePngFile(dir + "/" + stem + ".png", SkelFixturePage(), kSkelPageSize, kSkelPageSize);
}

}  // namespace vgtest
