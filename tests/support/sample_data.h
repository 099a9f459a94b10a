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

// Every sample file (data name with "\\" separators, bytes), generated on first use.
inline const std::vector<std::pair<std::string, std::string>>& SampleDataFiles() {
    static const std::vector<std::pair<std::string, std::string>> files = [] {
        std::vector<std::pair<std::string, std::string>> made;
        const bool ok =
            vgshooting::WriteSampleData([&made](const std::string& name, const std::vector<uint8_t>& bytes) {
                made.emplace_back(name, std::string(bytes.begin(), bytes.end()));
                return true;
            });
        EXPECT_TRUE(ok) << "the sample data could not be generated";
        return made;
    }();
    return files;
}

// Writes the sample data under a data folder on disk (ending in "/").
inline void WriteSampleDataUnder(const std::string& dataDisk) {
    for (const auto& [name, bytes] : SampleDataFiles()) {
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
