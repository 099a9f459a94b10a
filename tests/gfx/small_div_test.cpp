// The colour filters' division by a reciprocal agrees with '/' on every numerator and divisor in
// its range, signed numerators truncating toward zero.
#include <gtest/gtest.h>

#include "platform/gfx/small_div.h"

namespace {

TEST(SmallDivision, AgreesWithIntegerDivisionOverItsWholeRange) {
    int wrong = 0;
    for (int d = 1; d < 256; ++d)
        for (int n = 0; n < 65536; ++n) {
            wrong += plat::gfx::DivSmall(uint32_t(n), uint32_t(d)) != uint32_t(n / d);
            wrong += plat::gfx::DivSmallSigned(-n, d) != -n / d;
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
