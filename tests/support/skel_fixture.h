// A small hand-written skeleton for the skeletal-animation tests: atlas text, skeleton JSON and
// the 64 x 64 page picture, in memory or written to a folder.
//
// Drawn at (100, 100) in its setup pose (screen y down):
//   slot "patch"  unweighted mesh, green, x 60..80,  y 110..130
//   slot "tail"   weighted mesh, green,   x 75..85,  y 95..105
//   slot "body"   region "torso", red (blue in skin "normal"), x 96..104, y 76..84
//   slot "flag"   region from a rotated atlas region, x 110..126, y 76..84, quadrants
//                 yellow (top left), cyan (top right), magenta (bottom left), white
//   slot "glow"   additive white region at half alpha, x 96..104, y 136..144
//   slot "hit"    bounding box on the body, x 95..105, y 75..85
// Animations: "idle" (arm turns 0 -> 90 over 1 s, body moves 20 right, tail turns 90 at 0.5 s,
// stepped), "wave" (body fades out, hidden at 0.5 s; the patch's right edge is deformed 10
// right by 1 s; the patch moves last in draw order at 0.5 s), "raise" (arm at 60), "lower"
// (arm at -30), "spin" (arm at 170), "spinback" (arm at -170).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vgtest {

std::string SkelFixtureAtlas(const std::string& pageName = "fixture.png");
std::string SkelFixtureJson();
constexpr int kSkelPageSize = 64;
// 0xAARRGGBB, row by row.
std::vector<uint32_t> SkelFixturePage();
// Writes <stem>.atlas, <stem>.json and the page <stem>.png into dir.
void WriteSkelFixture(const std::string& dir, const std::string& stem);

}  // namespace vgtest
