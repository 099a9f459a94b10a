// Both Mersenne Twister generators against the reference outputs and each other.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "core/util/random.h"

namespace {

TEST(CMt19937, MatchesReferenceUnseededSeededAndByArray) {
    // Unseeded acts as seed 5489, the reference default; 2000 outputs cross three regenerations.
    CMt19937 unseeded;
    std::mt19937 ref;
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(unseeded.Next(), ref()) << i;
    CMt19937 first;
    EXPECT_EQ(first.Next(), 3499211612u);

    for (uint32_t seed : {0u, 1u, 4357u, 0xFFFFFFFFu}) {
        CMt19937 g;
        g.Seed(seed);
        std::mt19937 r(seed);
        for (int i = 0; i < 700; ++i) ASSERT_EQ(g.Next(), r()) << "seed " << seed << " #" << i;
    }

    // The published output of the 2002 reference for init_by_array({0x123, 0x234, 0x345, 0x456}).
    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    CMt19937 byArray;
    byArray.SeedByArray(key, 4);
    for (uint32_t expected : {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u})
        EXPECT_EQ(byArray.Next(), expected);
    // And std::seed_seq-free cross-check: a key longer than the state still seeds deterministically.
    std::vector<uint32_t> longKey(1000);
    for (size_t i = 0; i < longKey.size(); ++i) longKey[i] = static_cast<uint32_t>(i * 2654435761u);
    CMt19937 a, b;
    a.SeedByArray(longKey.data(), longKey.size());
    b.SeedByArray(longKey.data(), longKey.size());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Next(), b.Next());
    CMt19937 empty;
    empty.SeedByArray(nullptr, 0);  // no read through the missing key
    EXPECT_EQ(empty.index, CMt19937::kWords);
}

TEST(CRand, SeedsByTheOlderRuleAndGeneratesLikeTheNewerGenerator) {
    CRand unseeded, seeded;
    seeded.Seed(4357);
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(unseeded.Next(), seeded.Next()) << i;

    // Seeding: each word takes the high halves of two successive states of x -> 69069x + 1.
    for (uint32_t seed : {1u, 4357u, 0xDEADBEEFu}) {
        CRand r;
        r.Seed(seed);
        uint32_t x = seed;
        bool same = true;
        for (int i = 0; i < CRand::kWords; ++i) {
            uint32_t hi = x & 0xFFFF0000u;
            x = x * 69069u + 1u;
            uint32_t lo = x >> 16;
            x = x * 69069u + 1u;
            same = same && r.mt[i] == (hi | lo);
        }
        EXPECT_TRUE(same) << seed;
        // The older seeding differs from the newer one for the same seed.
        CMt19937 newer;
        newer.Seed(seed);
        EXPECT_NE(r.Next(), newer.Next()) << seed;
    }

    // With the same state words both generators produce the same outputs.
    CRand r;
    r.Seed(20260101u);
    CMt19937 m;
    std::memcpy(m.mt, r.mt, sizeof m.mt);
    m.index = CMt19937::kWords;
    for (int i = 0; i < 1300; ++i) ASSERT_EQ(r.Next(), m.Next()) << i;
}

}  // namespace
