// The demo's data holds every file the shooting world, its stages and the shooting front-end load:
// both preload lists, each character's files and voices, the stages' music and pictures, the
// front-end screens' files and every movie of the title's attract cycle. A file missing here is
// a picture the game would draw as nothing or a sound it would not play.
#include <dirent.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/title/title.h"
#include "shooting/actors/game_over.h"
#include "shooting/hud/fever.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/scenery/handovers.h"
#include "shooting/scenery/overlays.h"
#include "shooting/world.h"
#include "shooting/world_resources.h"
#include "tools/shootingdata/frontend_files.h"

namespace {

// Whether the data name ('\\'-separated, any case) names a file under `dir`, each part matched
// as the engine matches it, ignoring case.
bool DemoHas(std::string dir, const std::string& name) {
    size_t start = 0;
    while (true) {
        const size_t slash = name.find('\\', start);
        const std::string part =
            name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string found;
        if (DIR* d = opendir(dir.c_str())) {
            while (const dirent* e = readdir(d))
                if (strcasecmp(e->d_name, part.c_str()) == 0) found = e->d_name;
            closedir(d);
        }
        if (found.empty()) return false;
        dir += "/" + found;
        if (slash == std::string::npos) return std::filesystem::is_regular_file(dir);
        start = slash + 1;
    }
}

std::vector<std::string> FilesTheGameLoads() {
    std::vector<std::string> names;
    for (const auto* list : {&shooting_data::FirstList(), &shooting_data::SecondList()})
        for (const shooting_data::Entry& e : *list) names.push_back(e.name);
    for (int type = 0; type < CShootingWorld::kPlayerTypes; ++type) {
        const shooting_data::Character* c = shooting_data::CharacterOf(type);
        for (const char* name : {c->player, c->option, c->cutIn, c->exCombo, c->actors[0], c->actors[1]})
            if (name) names.push_back(name);
        for (int i = 1; i <= CShootingWorld::kBombPictures; ++i) {
            char name[256];
            std::snprintf(name, sizeof name, c->bombPictureFormat, i);
            names.push_back(name);
        }
        for (const shooting_data::VoiceFile& v : shooting_data::VoicesOf(type)) names.push_back(v.path);
    }
    names.push_back(shooting_data::kDarkChargeGlow);
    names.push_back(shooting_data::kScript);
    for (const char* name :
         {tolvimar::CStageClear::kMusicFile, tolvimar::CFever::kMusicFile, tolvimar::CGameOver::kMusicFile,
          tolvimar::CFullmap2::kMusicFile, tolvimar::CThankYou::kMusicFile, tolvimar::CWarning::kSpriteFile})
        names.push_back(name);
    for (const std::string& name : vgshooting::FrontEndFiles()) names.push_back(name);
    names.push_back(tolvimar::CTitle::kOpeningMovie);
    names.push_back(tolvimar::CTitle::kHardcoreMovie);
    for (const char* name : tolvimar::CTitle::kStageMovies) names.push_back(name);
    // The demo's own stages: their scenery, music and the enemies' sprites.
    for (const char* name :
         {"demo\\shooting\\sky1.png", "demo\\shooting\\clouds1.png", "demo\\shooting\\ground1.png",
          "demo\\shooting\\sky2.png", "demo\\shooting\\clouds2.png", "demo\\shooting\\ground2.png",
          "bgm\\stage1.ogg", "bgm\\stage2.ogg", "bgm\\boss.ogg", "enemy\\zako\\zako.ssf",
          "enemy\\carrier\\carrier.ssf", "enemy\\snake\\snake.ssf", "boss\\guardian\\guardian.ssf",
          "boss\\lifebar\\bosslifebar01.png"})
        names.push_back(name);
    return names;
}

TEST(DemoData, HoldsEveryFileTheShootingGameLoads) {
    const std::string data = std::string(VG_SOURCE_DIR) + "/demo/data";
    const std::vector<std::string> names = FilesTheGameLoads();
    ASSERT_GT(names.size(), 300u);
    for (const std::string& name : names) EXPECT_TRUE(DemoHas(data, name)) << name;
}

// The lookup itself: found ignoring case, and a missing part or a folder named as a file is not.
TEST(DemoData, FilesAreFoundIgnoringCaseOnly) {
    const std::string data = std::string(VG_SOURCE_DIR) + "/demo/data";
    EXPECT_TRUE(DemoHas(data, "SYSTEM\\Score.PNG"));
    EXPECT_FALSE(DemoHas(data, "system\\score-missing.png"));
    EXPECT_FALSE(DemoHas(data, "system"));
}

}  // namespace
