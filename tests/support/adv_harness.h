// A headless run of the adventure engine for tests: platform, folders, settings, game record
// and application object in a temporary folder, the engine created through the frame loop's
// seam, and frames run one by one with scripted input.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "tests/support/test_support.h"

namespace vgtest {

class AdvHarness {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    // A game of the given size (the engine's tests mostly use kWidth x kHeight).
    explicit AdvHarness(int width = kWidth, int height = kHeight);
    ~AdvHarness();
    AdvHarness(const AdvHarness&) = delete;
    AdvHarness& operator=(const AdvHarness&) = delete;

    // Scenario text written in the test with LF line ends (the literal is already Shift-JIS)
    // as the engine reads it: CR LF line ends.
    static std::string Crlf(std::string_view text);

    // Writes a file under the data folder (name with "\\" or "/" separators).
    void WriteDataFile(const std::string& name, std::string_view bytes);
    // The data folder on disk, ending in "/".
    const std::string& DataDisk() const { return dataDisk_; }
    // Creates the engine through the frame loop's seam and initialises it with the scenario:
    // the text (as given, no line-end conversion) is written to "scenario\\main.txt", or the
    // listed files are taken as they were written. False when the engine refused to start.
    bool Start(std::string_view scenario);
    bool StartFiles(const std::vector<std::string>& files);
    // The demo's own data (demo/data) in place of the system files the harness wrote, and the
    // engine started on its game definition, at `startLabel` when one is given. False when the
    // engine refused to start.
    bool StartDemo(const std::string& startLabel = "");

    // Called before each frame with the number of the frame about to run (from 0): the place to
    // press keys (plat::test::SetKey) or move the mouse.
    std::function<void(int frame)> beforeFrame;

    // Runs full frames until `maxFrames` ran or the window was closed; returns the frames run.
    int RunFrames(int maxFrames);

    CAdvScript* engine() const;
    CMain& main() const { return *main_; }
    // Every message box shown since the harness was made, as UTF-8 text.
    std::vector<std::string> Boxes() const;

private:
    TempDir dir_;
    std::string dataDisk_;
    std::unique_ptr<CGlobalConfig> config_;
    int surface_ = -1;
    std::unique_ptr<CMain> main_;
    int framesRun_ = 0;
};

}  // namespace vgtest
