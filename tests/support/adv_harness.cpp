/*
 * Builds a throwaway engine run for tests. The constructor starts the headless platform, points
 * the global user, save and data folders into a temporary directory, and installs its own config
 * as the global one. It also writes the few data files the application object loads as it is made.
 * Start, StartFiles or StartDemo then create the scenario engine through the seam and initialise
 * it, and RunFrames drives CMain's frame loop, calling beforeFrame first so a test can set input.
 * The destructor stops the task system before deleting the engine, then frees the application
 * object, config, target and platform.
 */
#include "tests/support/adv_harness.h"

#include <filesystem>
#include <vector>

#include "core/base/folders.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "platform/text/encoding.h"
#include "tests/support/effect_sprites.h"
#include "tests/support/headless.h"

namespace vgtest {

namespace {
std::string EnginePath(std::string diskPath) {
    for (char& c : diskPath)
        if (c == '/') c = '\\';
    return diskPath;
}
}  // namespace

AdvHarness::AdvHarness(int width, int height) {
    InitHeadlessPlatform();
    g_UserFolder = EnginePath(dir_.path() + "/user/");
    g_SaveFolder = g_UserFolder + "SaveData\\";
    dataDisk_ = dir_.path() + "/data/";
    g_DataFolder = EnginePath(dataDisk_);
    CreateDirectoryPath(g_SaveFolder);
    CreateDirectoryPath(g_DataFolder);
    // The config is built from the user folder set above and published through g_GlobalConfig
    // before CMain is made.
    config_ = std::make_unique<CGlobalConfig>(g_UserFolder, width, height, 32);
    g_GlobalConfig = config_.get();
    config_->network = 0;
    surface_ = plat::CreateTarget(width, height, false);
    main_ = std::make_unique<CMain>(width, height, 60, surface_);
    // An empty system layout for the screens the engine makes (tests may write their own).
    WriteDataFile("system.xml", "<system/>");
    // The effect holder the engine makes loads its four sprites from here.
    for (const GeneratedFile& f : EffectHolderFiles()) WriteDataFile(f.name, f.bytes);
    // The backlog's scroll bar loads its knob pictures when the engine makes the backlog.
    CreateDirectoryPath(g_DataFolder + "System\\slider\\");
    // One 8x8 picture of a single colour for each knob part, written through the "/" disk path
    // into the folder created above under its engine path.
    for (const char* part : {"u", "m", "l"}) {
        const std::vector<uint32_t> knob(8 * 8, 0xFFE0E0E0u);
        WritePngFile(dataDisk_ + "System/slider/vslider_" + part + ".png", knob, 8, 8);
    }
    main_->settingFilePath = g_DataFolder + "system.xml";
    // The application object's shared materials report their files missing from this data folder;
    // the scenario's own boxes are what the tests look at.
    plat::test::ClearMessageBoxes();
}

AdvHarness::~AdvHarness() {
    // The engine is deleted by hand because CMain holds it as a plain pointer. The seam is cleared
    // so that the next Start registers it again.
    ShutdownTaskSystem();
    delete main_->advScript;
    main_->advScript = nullptr;
    g_EngineSeams.createScenarioEngine = nullptr;
    main_.reset();
    config_.reset();
    g_GlobalConfig = nullptr;
    plat::DeleteImage(surface_);
    plat::Shutdown();
}

// Puts a CR before every LF, e.g. "a\nb\n" gives "a\r\nb\r\n". An LF already preceded by CR gets a
// second CR. The reserve allows about one line break per 16 characters.
std::string AdvHarness::Crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Either separator is accepted: "scenario\\main.txt" lands at dataDisk_ + "scenario/main.txt".
void AdvHarness::WriteDataFile(const std::string& name, std::string_view bytes) {
    std::string disk = name;
    for (char& c : disk)
        if (c == '\\') c = '/';
    WriteBytes(dataDisk_ + disk, std::string(bytes));
}

bool AdvHarness::Start(std::string_view scenario) {
    WriteDataFile("scenario\\main.txt", scenario);
    return StartFiles({"scenario\\main.txt"});
}

bool AdvHarness::StartFiles(const std::vector<std::string>& files) {
    RegisterAdvScriptEngine();
    main_->advScript = g_EngineSeams.createScenarioEngine();
    engine()->scenarioFiles = files;
    return main_->advScript->Initialize("");
}

bool AdvHarness::StartDemo(const std::string& startLabel) {
    namespace fs = std::filesystem;
    // The harness's generated System folder is removed so that only the demo's own files are found
    // there.
    fs::remove_all(fs::path(dataDisk_) / "System");
    fs::copy(fs::path(VG_SOURCE_DIR) / "demo" / "data", dataDisk_,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The engine caches folder listings, so the copied files would otherwise stay unseen.
    plat::InvalidatePathCache();
    plat::test::ClearMessageBoxes();
    plat::Options.startLabel = startLabel;
    RegisterAdvScriptEngine();
    main_->advScript = g_EngineSeams.createScenarioEngine();
    return main_->advScript->Initialize(g_DataFolder + "system.xml");
}

CAdvScript* AdvHarness::engine() const {
    return static_cast<CAdvScript*>(main_->advScript);
}

// Stops at maxFrames, on a quit request, or when PumpEvents reports the window closed. framesRun_
// runs on across calls, so RunFrames(3) twice hands beforeFrame 0, 1, 2 and then 3, 4, 5.
int AdvHarness::RunFrames(int maxFrames) {
    int n = 0;
    while (n < maxFrames && !main_->quitRequest && plat::PumpEvents()) {
        if (beforeFrame) beforeFrame(framesRun_);
        main_->Frame(true);
        ++framesRun_;
        ++n;
    }
    return n;
}

std::vector<std::string> AdvHarness::Boxes() const {
    std::vector<std::string> out;
    // Box text is Shift-JIS and is converted to UTF-8 for comparison in tests.
    for (const auto& box : plat::test::MessageBoxes()) out.push_back(plat::SjisToUtf8(box.text));
    return out;
}

}  // namespace vgtest
