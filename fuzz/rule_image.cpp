// Rule pictures from untrusted bytes: decoded into a grey rule, then a wipe drawn through it over
// a target, with the rule stretched over pictures larger and smaller than itself and placed
// partly off the target, at the ends and the middle of the border range.
#include <cstddef>
#include <cstdint>

#include "platform/plat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int rule = plat::LoadRuleImageFromMemory(data, size);
    if (rule < 0) return 0;
    int rw = 0, rh = 0;
    if (plat::GetImageSize(rule, &rw, &rh) != 0 || rw <= 0 || rh <= 0) __builtin_trap();
    static const int target = plat::CreateTarget(48, 40, true);
    static const int large = plat::CreateImage(61, 37);
    static const int small = plat::CreateImage(3, 2);
    plat::SetRenderTarget(target);
    const struct {
        int x, y, img, v, w;
    } draws[] = {
        {0, 0, large, 0, 255}, {-20, 5, large, 128, 1}, {30, -7, small, 255, 0}, {2, 3, small, 77, 300},
    };
    for (const auto& d : draws) plat::DrawImageWithRule(d.x, d.y, d.img, true, rule, d.v, d.w);
    plat::DeleteImage(rule);
    return 0;
}
