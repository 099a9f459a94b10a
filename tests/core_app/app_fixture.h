// A headless platform, settings and application object in a temporary user folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "tests/support/test_support.h"

namespace apptest {

// Shared, ordered record of what the recording engine and tasks were asked to do; SetUp empties it
// after the CMain is built, and the frame tests compare it against exact sequences.
inline std::vector<std::string> g_Log;

// A scenario engine that records what the frame loop asks of it.
class RecordingEngine : public IScenarioEngine {
public:
    // Returns initResult, so a test can make the engine's start-up fail.
    bool Initialize(const std::string&) override { return initResult; }
    bool IsRunning() const override { return running; }
    bool IsCurrentTokenEmpty() const override { return true; }
    void ScanToken() override { g_Log.push_back("scan"); }
    void Step() override { g_Log.push_back("step"); }
    void ToggleAutoMode() override { g_Log.push_back("auto"); }
    // Logs "skip?" before answering, so a test sees where in the frame the skip check falls
    // relative to updates and drawing.
    bool IsSkipping() override {
        g_Log.push_back("skip?");
        return skipping;
    }
    bool running = true;
    bool skipping = false;
    bool initResult = true;
};

// A task that records its update and draw, and can fill the screen.
class RecordingTask : public Task {
public:
    void Update() override { g_Log.push_back("update"); }
    void Draw() override {
        g_Log.push_back("draw");
        // Fills far past the 640 by 480 target with blending off, so every pixel of the target is
        // pure white before any overlay is drawn.
        if (fillWhite) {
            plat::SetBlendMode(plat::BlendMode::None, 255);
            plat::FillRect(0, 0, 10000, 10000, plat::MakeColor(255, 255, 255));
        }
    }
    bool fillWhite = false;
};

class AppTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    // Platform options of the test; a fixture may change them before SetUp.
    plat::PlatformOptions options_;

    // Steps run in dependency order: options before plat::Init, folders before the config that
    // takes the user folder, the drawing target before the CMain that draws into it.
    void SetUp() override {
        plat::PlatformOptions options = options_;
        // Headless mode and one 1920 by 1080 monitor are forced, whatever a fixture put in
        // options_.
        options.headless = true;
        options.monitors.push_back(plat::Rect{0, 0, 1920, 1080});
        plat::test::SetOptions(options);
        ASSERT_EQ(plat::Init(), 0);
        g_UserFolder = dir_.path() + "/";
        g_SaveFolder = g_UserFolder + "SaveData\\";
        CreateDirectoryPath(g_SaveFolder);
        config_ = std::make_unique<CGlobalConfig>(g_UserFolder, kWidth, kHeight, 32);
        g_GlobalConfig = config_.get();
        config_->network = 0;
        surface_ = plat::CreateTarget(kWidth, kHeight, false);
        ASSERT_GT(surface_, 0);
        main_ = std::make_unique<CMain>(kWidth, kHeight, 60, surface_);
        g_Log.clear();
        plat::test::ClearMessageBoxes();
    }

    void TearDown() override {
        // Tests point advScript at engines they own and destroy, so it is cleared before any
        // shutdown could reach one.
        main_->advScript = nullptr;
        ShutdownTaskSystem();
        // Tests create the physics world with new, so it is deleted here before the CMain goes.
        delete main_->physicsWorld;
        main_->physicsWorld = nullptr;
        main_.reset();
        g_ShootingWorld = nullptr;
        g_LoadingFlag = 0;
        config_.reset();
        g_GlobalConfig = nullptr;
        plat::DeleteImage(surface_);
        plat::Shutdown();
    }

    // Reads one pixel of the drawing target with the top byte masked off;
    // FadeOverlayDarkensTheDrawnPicture reads the channels at shifts 0, 8 and 16.
    uint32_t Pixel(int x, int y) const {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(surface_);
        return s->pixels[y * s->stride + x] & 0xFFFFFF;
    }

    vgtest::TempDir dir_;
    std::unique_ptr<CGlobalConfig> config_;
    int surface_ = -1;
    std::unique_ptr<CMain> main_;
};

}  // namespace apptest
