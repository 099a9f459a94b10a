// A headless application object for benchmarks: the platform without window or sound device,
// settings in a temporary user folder, the main surface and CMain. One at a time per process.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/config/global_config.h"
#include "core/task/task.h"
#include "platform/plat.h"
#include "tests/support/headless.h"

namespace vgbench {

// Fields hold the config, the target handle and CMain, while the constructor also writes the
// g_UserFolder, g_SaveFolder and g_GlobalConfig globals, which is why instances cannot overlap.
class HeadlessApp {
public:
    HeadlessApp(int width, int height) {
        vgtest::InitHeadlessPlatform();
        // The folder name carries the process id, so benchmark processes running side by side
        // never share settings or saves.
        folder_ = std::filesystem::temp_directory_path() / ("vg-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        g_UserFolder = folder_.string() + "/";
        // g_SaveFolder is built from g_UserFolder, so the user folder has to be assigned first.
        g_SaveFolder = g_UserFolder + "SaveData\\";
        CreateDirectoryPath(g_SaveFolder);
        config_ = std::make_unique<CGlobalConfig>(g_UserFolder, width, height, 32);
        config_->network = 0;
        // Published before the target and CMain are created, so their construction runs with this
        // config in place.
        g_GlobalConfig = config_.get();
        surface_ = plat::CreateTarget(width, height, false);
        // CMain is built even when this is false, so callers must check ok() before trusting any
        // result.
        ok_ = plat::IsInitialised() && surface_ > 0;
        main_ = std::make_unique<CMain>(width, height, 60, surface_);
    }
    ~HeadlessApp() {
        // Teardown runs roughly in reverse: the task system stops before CMain is destroyed, the
        // global pointer is cleared once its config is freed, and the target is deleted before the
        // platform shuts down.
        ShutdownTaskSystem();
        main_.reset();
        config_.reset();
        g_GlobalConfig = nullptr;
        plat::DeleteImage(surface_);
        plat::Shutdown();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(folder_, ec);
    }
    bool ok() const { return ok_; }
    CMain& main() { return *main_; }
    int surface() const { return surface_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    bool ok_ = false;
    std::filesystem::path folder_;
    std::unique_ptr<CGlobalConfig> config_;
    // Stays -1 until CreateTarget returns; ok_ needs a positive handle.
    int surface_ = -1;
    std::unique_ptr<CMain> main_;
};

}  // namespace vgbench
