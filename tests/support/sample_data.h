// The shooting game's generated sample data for tests (programs that link the sample-data
// writer): made once per test program and written into each test's own data folder, so a test
// that changes or removes files changes only its own copy.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/plat.h"
#include "tests/support/adv_harness.h"
#include "tests/support/test_support.h"
#include "tools/shootingdata/shooting_data_writer.h"

namespace vgtest {

// Every sample file (data name with "\\" separators, bytes), generated on first use. Tests of the
// engine's mechanics use the plain look (quick to make, pictures of one colour each); tests of
// what a player sees use the drawn one.
inline const std::vector<std::pair<std::string, std::string>>& SampleDataFiles(
    vgshooting::Look look = vgshooting::Look::kPlain) {
    static std::vector<std::pair<std::string, std::string>> cache[2];
    static bool made[2] = {false, false};
    const int k = look == vgshooting::Look::kDrawn ? 1 : 0;
    if (!made[k]) {
        made[k] = true;
        const bool ok = vgshooting::WriteSampleData(
            [&](const std::string& name, const std::vector<uint8_t>& bytes) {
                cache[k].emplace_back(name, std::string(bytes.begin(), bytes.end()));
                return true;
            },
            look);
        EXPECT_TRUE(ok) << "the sample data could not be generated";
    }
    return cache[k];
}

// Writes the sample data under a data folder on disk (ending in "/").
inline void WriteSampleDataUnder(const std::string& dataDisk,
                                 vgshooting::Look look = vgshooting::Look::kPlain) {
    for (const auto& [name, bytes] : SampleDataFiles(look)) {
        std::string path = name;
        for (char& c : path)
            if (c == '\\') c = '/';
        WriteBytes(dataDisk + path, bytes);
    }
}

// Writes the sample data into the harness's data folder and forgets the folder listings made
// before (the engine caches them).
inline void WriteSampleData(AdvHarness& h) {
    WriteSampleDataUnder(h.DataDisk());
    plat::InvalidatePathCache();
}

}  // namespace vgtest
