// The application's exit: what the player keeps is on disk before the window goes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app/startup.h"
#include "core/config/global_config.h"
#include "core/util/paths.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "tests/core_app/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string g_ExitUserData;  // the run's data folder ($XDG_DATA_HOME)
bool g_SettingsOnDisk = false;
bool g_SystemSaveOnDisk = false;

// A scenario engine that changes a setting, as a player's visit to the settings screen does.
class SettingChangingEngine : public apptest::RecordingEngine {
public:
    bool Initialize(const std::string&) override {
        if (g_GlobalConfig) g_GlobalConfig->bgmVolume = 37;
        return true;
    }
};

// What of the settings and the system save is on disk when the platform first shuts down.
int g_Shutdowns = 0;
void NoteFilesAtShutdown() {
    if (g_Shutdowns++ > 0) return;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(g_ExitUserData, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == "vestrigal.ini")
            g_SettingsOnDisk = vgtest::ReadBytes(it->path().string()).find("VOLUME=37") != std::string::npos;
        g_SystemSaveOnDisk |= name == "global.vgz" && it->file_size() > 0;
    }
}

// A first start (no settings, no system save) that changes a setting and ends after two frames:
// the settings with the change and the system save are written before the platform shuts down
// and the window goes, so a player who sees it close has lost nothing even if the process is
// ended right then.
TEST(ApplicationExit, SettingsAndSystemSaveAreWrittenBeforeTheWindowGoes) {
    vgtest::TempDir dir;
    const std::string game = dir.path() + "/game";
    g_ExitUserData = dir.path() + "/data";
    fs::create_directories(game);
    fs::create_directories(g_ExitUserData);
    vgtest::WriteBytes(fs::path(game) / "vestrigal.xml",
                       "<title>T</title><windowtitle>W</windowtitle><description>D</description>");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string savedData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", g_ExitUserData.c_str(), 1);
    ASSERT_EQ(chdir(game.c_str()), 0);
    SetWorkingDirectoryText(plat::GetCurrentDir());

    plat::PlatformOptions options;
    options.headless = true;
    options.maxFrames = 2;
    plat::test::SetOptions(options);
    plat::test::SetShutdownHook(NoteFilesAtShutdown);
    const EngineSeams savedSeams = g_EngineSeams;
    g_EngineSeams.createScenarioEngine = []() -> IScenarioEngine* { return new SettingChangingEngine; };
    const int status = RunApplication(StartOptions{});
    g_EngineSeams = savedSeams;
    plat::test::SetShutdownHook(nullptr);

    ASSERT_EQ(chdir(cwd), 0);
    SetWorkingDirectoryText(plat::GetCurrentDir());
    if (oldData)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(status, 0);
    EXPECT_GE(g_Shutdowns, 1);
    EXPECT_TRUE(g_SettingsOnDisk);
    EXPECT_TRUE(g_SystemSaveOnDisk);
}

}  // namespace
