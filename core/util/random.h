// The two Mersenne Twister (MT19937) generators. Both produce the reference outputs bit for bit:
// replays and bullet patterns depend on it. They differ only in seeding.
#pragma once

#include <cstddef>
#include <cstdint>

// The game's general random-number object: 1998 reference seeding. Never seeded, it seeds
// itself with 4357 on the first draw.
class CRand {
public:
    static constexpr int kWords = 624;
    static constexpr int kUnseeded = 625;

    CRand() = default;
    virtual ~CRand() = default;

    void Seed(uint32_t seed);
    uint32_t Next();

    uint32_t mt[kWords] = {};
    int index = kUnseeded;
};

// The second generator record: 2002 reference seeding (init_genrand / init_by_array). Never
// seeded, it seeds itself with 5489 on the first draw.
class CMt19937 {
public:
    static constexpr int kWords = 624;
    static constexpr int kUnseeded = 625;

    void Seed(uint32_t seed);
    // A null key or a count of 0 acts as an empty key: only the key mixing by index remains.
    void SeedByArray(const uint32_t* key, size_t count);
    uint32_t Next();

    uint32_t mt[kWords] = {};
    int index = kUnseeded;
};

// Regenerates all 624 state words in place (shared by both generators).
void Mt19937Generate(uint32_t* mt);
// Tempering of one state word.
uint32_t Mt19937Temper(uint32_t y);
