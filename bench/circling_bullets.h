// Shared by the shooting benchmarks: a BulletML document whose bullets turn and speed up and down
// for ever, firing nothing, so the bullet count holds while it is measured.
#pragma once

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

}  // namespace shootingbench
