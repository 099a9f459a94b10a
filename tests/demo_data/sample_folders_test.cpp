// The shooting sample's system files go under "System", the folder a game keeps its system files
// in: on a disk that tells case apart, a second folder "system" beside it leaves the engine
// looking in one of the two for every system file, and finding half of them.
#include <gtest/gtest.h>
#include <strings.h>

#include <string>
#include <vector>

#include "tools/shootingdata/shooting_data_writer.h"

namespace {

TEST(SampleFolders, SystemFilesGoUnderSystem) {
    int system = 0;
    std::vector<std::string> otherCase;
    const bool ok = vgshooting::WriteSampleData(
        [&](const std::string& name, const std::vector<uint8_t>&) {
            if (strncasecmp(name.c_str(), "system\\", 7) == 0) {
                ++system;
                if (name.compare(0, 7, "System\\") != 0) otherCase.push_back(name);
            }
            return true;
        },
        vgshooting::Look::kPlain);
    ASSERT_TRUE(ok);
    EXPECT_GT(system, 100) << "the title, menus, ranking, slots and HUD files";
    EXPECT_TRUE(otherCase.empty()) << otherCase.size() << " under another case, such as "
                                   << otherCase.front();
}

}  // namespace
