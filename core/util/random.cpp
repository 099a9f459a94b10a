/*
 * Two MT19937 generators share one regeneration step and one tempering step. CRand fills its state
 * from a 69069 linear congruential sequence. CMt19937 uses the init_genrand and init_by_array
 * seeding of the reference algorithm. Both regenerate all 624 words once index reaches kN, and
 * seed themselves with a fixed value if Next runs first.
 */
#include "core/util/random.h"

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

// The new word takes the top bit of one word and the low 31 bits of the next, shifts them right by
// one and XORs them with the word kM places ahead. An odd value also adds kMatrixA.
inline uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t far) {
    uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}

void InitGenrand(uint32_t* mt, uint32_t seed) {
    mt[0] = seed;
    for (uint32_t i = 1; i < kN; ++i) mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
}

}  // namespace

void Mt19937Generate(uint32_t* mt) {
    int k = 0;
    for (; k < kN - kM; ++k) mt[k] = Twist(mt[k], mt[k + 1], mt[k + kM]);
    // The split loops wrap k + kM without a modulo. This loop and the last word read words that
    // were already regenerated in this pass, as the reference algorithm does.
    for (; k < kN - 1; ++k) mt[k] = Twist(mt[k], mt[k + 1], mt[k + kM - kN]);
    mt[kN - 1] = Twist(mt[kN - 1], mt[0], mt[kM - 1]);
}

uint32_t Mt19937Temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

void CRand::Seed(uint32_t seed) {
    for (int i = 0; i < kN; ++i) {
        // Each word takes the high 16 bits of two successive congruential states.
        mt[i] = seed & 0xFFFF0000u;
        seed = 69069u * seed + 1u;
        mt[i] |= (seed & 0xFFFF0000u) >> 16;
        seed = 69069u * seed + 1u;
    }
    index = kN;
}

uint32_t CRand::Next() {
    if (index >= kN) {
        if (index == kUnseeded) Seed(4357u);
        Mt19937Generate(mt);
        index = 0;
    }
    return Mt19937Temper(mt[index++]);
}

void CMt19937::Seed(uint32_t seed) {
    InitGenrand(mt, seed);
    index = kN;
}

void CMt19937::SeedByArray(const uint32_t* key, size_t count) {
    InitGenrand(mt, 19650218u);
    uint32_t i = 1;
    size_t j = 0;
    // The loop runs max(count, 624) times. A null key or a count of 0 mixes in zero words, and j
    // stays 0.
    for (size_t k = count > static_cast<size_t>(kN) ? count : kN; k != 0; --k) {
        uint32_t word = (key != nullptr && count != 0) ? key[j] : 0u;
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + word + static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= kN) {
            mt[0] = mt[kN - 1];
            i = 1;
        }
        if (j >= count) j = 0;
    }
    for (int k = kN - 1; k != 0; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - i;
        ++i;
        if (i >= kN) {
            mt[0] = mt[kN - 1];
            i = 1;
        }
    }
    // Setting the top bit keeps the state from being all zero.
    mt[0] = 0x80000000u;
    index = kN;
}

uint32_t CMt19937::Next() {
    if (index >= kN) {
        if (index == kUnseeded) Seed(5489u);
        Mt19937Generate(mt);
        index = 0;
    }
    return Mt19937Temper(mt[index++]);
}
