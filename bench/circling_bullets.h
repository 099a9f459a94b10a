// Shared by the shooting benchmarks: a BulletML document whose bullets turn and speed up and down
// for ever, firing nothing, so the bullet count holds while it is measured, and the places they
// start from.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "shooting/bulletml_document.h"

namespace shootingbench {

inline const std::string kCirclingDocument =
    "<?xml version=\"1.0\" ?>\n<bulletml><action label=\"top\">"
    "<changeSpeed><speed>1 + $rand</speed><term>10</term></changeSpeed>"
    "<repeat><times>100000</times><action>"
    "<changeDirection><direction type=\"relative\">12</direction><term>6</term></changeDirection>"
    "<wait>6</wait>"
    "<changeSpeed><speed>0.5 + $rank</speed><term>4</term></changeSpeed>"
    "<wait>4</wait>"
    "</action></repeat></action></bulletml>";

// The document parsed; a benchmark without it cannot run.
inline std::unique_ptr<CBulletDocument> CirclingDocument() {
    std::string error;
    auto d = CBulletDocument::Parse(kCirclingDocument.data(), kCirclingDocument.size(), "bench.xml", &error);
    if (!d) std::abort();
    return d;
}

// A point spread over a field `w` x `h` round its centre, the next one from generator state `r`.
struct FieldPoint {
    float x, y;
};
inline FieldPoint NextFieldPoint(uint32_t& r, int w, int h) {
    r = r * 1103515245u + 12345u;
    const float x = static_cast<float>(static_cast<int>(r >> 8) % w - w / 2);
    r = r * 1103515245u + 12345u;
    const float y = static_cast<float>(static_cast<int>(r >> 8) % h - h / 2);
    return {x, y};
}

}  // namespace shootingbench
