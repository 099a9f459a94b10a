// Every engine source includes only its own layer and the layers below it, and inside the core
// every room includes only itself and the rooms below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks that every quoted include in the engine sources points to the same or a lower entry of an
// ordered layer list, and that inside the core it points to the same or a lower room.
// EngineIncludes gathers each (source, target) pair, RankOf turns either path into a list index by
// its leading folder, and the test compares the two ranks. Pairs where either side matches no
// layer are skipped. At least one core-to-core include must be found, so an empty scan cannot
// pass.
const std::vector<std::string> kLayers = {"platform",    "core",     "media",     "adv/script",
                                          "adv/screens", "shooting", "scriptapi", "frontend"};
// Lowest first.
const std::vector<std::string> kCoreRooms = {"base",   "util",  "memory", "task", "file", "codec", "archive",
                                             "config", "input", "save",   "lua",  "net",  "app"};

// The position of the first entry of `order` that `path` starts with (as a folder), or -1.
int RankOf(const std::string& path, const std::vector<std::string>& order, const std::string& prefix) {
    // The trailing slash stops "core" from matching a folder like "coreextra/". For example,
    // "core/file/x.h" with prefix "core/" matches "core/file/" and gives rank 4.
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string folder = prefix + order[i] + "/";
        if (path.compare(0, folder.size(), folder) == 0) return static_cast<int>(i);
    }
    return -1;
}

struct Include {
    std::string from;  // repository-relative source
    std::string to;    // the quoted include path
};

std::vector<Include> EngineIncludes() {
    const fs::path root = VG_SOURCE_DIR;
    std::vector<Include> out;
    // Sources under adv/ outside script/ and screens/ rank -1 and are skipped by the test.
    for (const char* layer :
         {"platform", "core", "media", "adv", "shooting", "scriptapi", "frontend"}) {
        // recursive_directory_iterator throws on a missing path, so an absent layer folder is
        // skipped instead.
        if (!fs::exists(root / layer)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            // Forward slashes let the prefix checks match on every platform.
            const std::string from = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                const std::string tag = "#include \"";
                // Only lines starting exactly with the tag count, so indented or angle-bracket
                // includes are not read.
                if (line.compare(0, tag.size(), tag) != 0) continue;
                const size_t end = line.find('"', tag.size());
                if (end != std::string::npos)
                    out.push_back({from, line.substr(tag.size(), end - tag.size())});
            }
        }
    }
    return out;
}

TEST(Layering, IncludesPointOnlyDownwards) {
    const std::vector<Include> includes = EngineIncludes();
    ASSERT_FALSE(includes.empty()) << "no engine sources under " << VG_SOURCE_DIR;
    int coreIncludes = 0;
    for (const Include& inc : includes) {
        const int fromLayer = RankOf(inc.from, kLayers, "");
        const int toLayer = RankOf(inc.to, kLayers, "");
        if (fromLayer < 0 || toLayer < 0) continue;
        EXPECT_LE(toLayer, fromLayer) << inc.from << " includes " << inc.to << " from a higher layer";
        // Rank 1 is "core"; rooms are compared only when both sides lie there.
        if (fromLayer != 1 || toLayer != 1) continue;
        const int fromRoom = RankOf(inc.from, kCoreRooms, "core/");
        const int toRoom = RankOf(inc.to, kCoreRooms, "core/");
        EXPECT_GE(fromRoom, 0) << inc.from << " lies in a core room this test does not know";
        EXPECT_GE(toRoom, 0) << inc.to << " lies in a core room this test does not know";
        EXPECT_LE(toRoom, fromRoom) << inc.from << " includes " << inc.to
                                    << " from a higher room of the core";
        ++coreIncludes;
    }
    EXPECT_GT(coreIncludes, 0);
}

}  // namespace
