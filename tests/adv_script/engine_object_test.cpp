// The engine object: its own windows created through the screen seams in their order, the run
// state it starts with, and what its destruction writes (after the task list is gone).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/folders.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/task/task.h"
#include "platform/files/files.h"
#include "platform/sys/test_hooks.h"
#include "tests/support/adv_harness.h"

namespace {

// Names in the order the factories below were called. SetUp clears it, so each test sees only the
// windows its own engine created.
std::vector<std::string> g_created;

// Recording stand-ins for the adventure screens (the real ones live in adv/screens).
struct FakeBacklog : Task, IBacklogWindow {
    // Stands in for the backlog: every call is ignored and IsOpen always reports closed, so
    // nothing here ever waits on an open backlog.
    void Update() override {}
    void Draw() override {}
    void AddLine(const std::string&, const std::string&) override {}
    void Open() override {}
    bool IsOpen() const override { return false; }
    void SetLayout(const AdvBacklogLayout&) override {}
    void SetBaseImage(const std::string&) override {}
    void SetVoiceSwitchImages(const std::string&, const std::string&) override {}
    void SetSounds(const std::string&, const std::string&) override {}
    void SetSliderRect(int, int, int, int) override {}
};

// Stands in for the text window: it keeps no state, reports every page finished and the text never
// hidden, and ignores all page, name, font and button calls.
struct FakeText : Task, IAdvTextWindow {
    void Update() override {}
    void Draw() override {}
    void Open() override {}
    void Close() override {}
    void OpenAndClear() override {}
    void CloseAndClear() override {}
    void ShowCompanion() override {}
    void SetPageText(uint32_t, const std::string&) override {}
    void SetNameText(const std::string&, uint32_t) override {}
    void SetNameImage(const std::string&) override {}
    void SetFaceSprite(const std::string&) override {}
    void SetFontName(const std::string&) override {}
    void ApplyFont() override {}
    void SetPromptImage(const std::string&) override {}
    void SetTextHidden(bool) override {}
    bool IsTextHidden() const override { return false; }
    void SetNamePlateLayout(const AdvNamePlateLayout&) override {}
    void SetTextFontLayout(const AdvTextFontLayout&) override {}
    void SetPromptPosition(int, int) override {}
    bool IsPageFinished() const override { return true; }
    void SkipToPageEnd() override {}
    void AddSkipButton(int, int, const std::string&, const std::string&, const std::string&) override {}
    void AddAutoModeButton(int, int, const std::string&, const std::string&, const std::string&) override {}
    void AddQuickSaveButton(int, int, const std::string&, const std::string&) override {}
    void AddQuickLoadButton(int, int, const std::string&, const std::string&) override {}
    void AddSystemMenuButton(int, int, const std::string&, const std::string&) override {}
    void AddBacklogButton(int, int, const std::string&, const std::string&) override {}
    void AddSoundVolumeButton(int, int, const std::string&, const std::string&) override {}
    void AddAlphaVolumeButton(int, int, const std::string&, const std::string&) override {}
    void AddColorButton(int, int, const std::string&, const std::string&) override {}
    void AddCalendarButton(int, int, const std::string&, const std::string&) override {}
    void SetButtonSounds(const std::string&, const std::string&, const std::string&) override {}
    void SetSystemMenuBase(const std::string&, int, int) override {}
    void SetSystemMenuButton(int, const std::string&, const std::string&, int, int) override {}
};

// Keeps the element name it was created with and every value passed to SetEnabled, in call order,
// so a test can count how often the engine enabled the bar and with what.
struct FakeMenu : Task, IAdvMenuBar {
    explicit FakeMenu(std::string n) : name(std::move(n)) {}
    void Update() override {}
    void Draw() override {}
    void Open() override {}
    void Close() override {}
    void SetEnabled(bool e) override { enabled.push_back(e); }
    void SetSaveLoadEnabled(bool) override {}
    void SetSystemMenuBase(const std::string&, int, int) override {}
    void SetSystemMenuButton(int, const std::string&, const std::string&, int, int) override {}
    std::string name;
    std::vector<bool> enabled;
};

// Only has to exist as a task so the engine's effect controller slot is filled; SpawnGlow does
// nothing.
struct FakeEffects : Task, IAdvEffectController {
    void Update() override {}
    void Draw() override {}
    void SpawnGlow(float, int, int) override {}
};

class EngineObject : public testing::Test {
protected:
    // Saves the current factories and installs recording ones. Each factory appends its name
    // before returning a new fake, so g_created matches the engine's creation order. TearDown puts
    // the saved factories back, so later tests do not inherit these fakes.
    void SetUp() override {
        g_created.clear();
        saved_ = g_AdvScreenFactories;
        g_AdvScreenFactories.createBacklogWindow = []() -> Task* {
            g_created.push_back("backlog");
            return new FakeBacklog;
        };
        g_AdvScreenFactories.createTextWindow = []() -> Task* {
            g_created.push_back("text");
            return new FakeText;
        };
        // The menu factory is called once per bar with the element name. The name is both recorded
        // and kept by the fake, which is how the test tells "advtopmenu" from "advbottommenu".
        g_AdvScreenFactories.createMenuBar = [](const char* element) -> Task* {
            g_created.push_back(element);
            return new FakeMenu(element);
        };
        g_AdvScreenFactories.createEffectController = []() -> Task* {
            g_created.push_back("effects");
            return new FakeEffects;
        };
    }
    void TearDown() override { g_AdvScreenFactories = saved_; }
    AdvScreenFactories saved_;
};

TEST_F(EngineObject, ConstructionCreatesItsWindowsInOrderAndStartsRunning) {
    vgtest::AdvHarness h;
    ASSERT_TRUE(h.Start(""));
    CAdvScript& e = *h.engine();
    EXPECT_EQ(g_created,
              (std::vector<std::string>{"backlog", "text", "advtopmenu", "advbottommenu", "effects"}));
    // On the task list in the same order (equal priorities link in creation order).
    std::vector<Task*> own = {e.backlogWindow.GetTask(), e.textWindow.GetTask(), e.topMenu.GetTask(),
                              e.bottomMenu.GetTask(), e.effectController.GetTask()};
    // All five slots must hold a task before their list links are compared.
    for (Task* t : own) ASSERT_NE(t, nullptr);
    // Each window must link directly to the next one in creation order, so pair i is checked
    // against i + 1 across the four pairs.
    for (size_t i = 0; i + 1 < own.size(); ++i) EXPECT_EQ(own[i]->NextInList(), own[i + 1]) << i;
    // The cast holds only because this fixture's menu factory always returns a FakeMenu.
    EXPECT_EQ(static_cast<FakeMenu*>(e.topMenu.GetTask())->name, "advtopmenu");

    EXPECT_EQ(e.alreadyRead, 1);
    EXPECT_TRUE(e.IsRunning());
    EXPECT_TRUE(e.IsRunFlagSet());
    EXPECT_EQ(e.closeWindowOnBg, 1);
    EXPECT_EQ(e.closeWindowOnCg, 1);
    for (const auto& layer : e.layers) EXPECT_FALSE(layer);
    for (const auto& widget : e.widgets) EXPECT_FALSE(widget);
    // No layer slot should have a saved record yet; entry 0 of each record is expected to be zero.
    for (int i = 0; i < CAdvScript::kLayerSlots; ++i) EXPECT_EQ(g_GameData->GetLayerRecord(i)[0], 0);
}

TEST_F(EngineObject, WithoutScreensTheEngineRunsWithoutWindows) {
    // Empty factories: the engine has no screens to create, yet the script must still run.
    g_AdvScreenFactories = AdvScreenFactories{};
    vgtest::AdvHarness h;
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("A = 1\n")));
    h.RunFrames(1);
    EXPECT_FALSE(h.engine()->textWindow);
    // A is set from the script, the text window slot stays empty, and no message box is shown, so
    // running without windows is not an error.
    EXPECT_EQ(h.engine()->GetVariable("A"), 1);
    EXPECT_TRUE(h.Boxes().empty());
}

TEST_F(EngineObject, RestartEnablesTheMenuBars) {
    vgtest::AdvHarness h;
    // Trace: frame one sets N to 1, and 1 < 2 triggers RESET. After the restart N becomes 2, so
    // the condition fails and the script goes on. N keeps its value across the restart.
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("LABEL TITLE\nN = N + 1\nIF N < 2 THEN RESET\n")));
    h.RunFrames(3);
    EXPECT_EQ(h.engine()->GetVariable("N"), 2);
    // Once by the stage clearing, once by the restart itself.
    EXPECT_EQ(static_cast<FakeMenu*>(h.engine()->bottomMenu.GetTask())->enabled, (std::vector<bool>{true, true}));
}

// The engine is deleted after the task list: its windows are gone by then and are not touched;
// the read-text file and the global flags are written even when the script stopped on an error.
TEST_F(EngineObject, DestructionAfterTheTasksWritesTheReadTextFileAndGlobalFlags) {
    vgtest::AdvHarness h;
    // Opened on the user folder before the run, and read back once the engine has been deleted.
    CGlobalFlag flags(g_UserFolder, nullptr);
    // The last line is what leaves the run flag cleared after two frames, as the next assertion
    // requires. The three GLOBAL lines before it have already run by then.
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("GLOBAL(3) = 300\nGLOBAL(4) = -1\nGLOBAL(5) = 2.9\nA 1\n")));
    h.RunFrames(2);
    ASSERT_FALSE(h.engine()->IsRunFlagSet());
    // Copied before deletion, because the engine's own bitmap is gone afterwards.
    const std::vector<uint8_t> bitmap = h.engine()->readTextBitmap;
    // Order under test: the task list is shut down first, so the engine's destructor runs with its
    // windows already destroyed and must not touch them.
    ShutdownTaskSystem();
    delete h.main().advScript;
    h.main().advScript = nullptr;

    auto written = plat::ReadWholeFile(g_UserFolder + CAdvScript::kReadTextFile);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value, bitmap);
    // The lines that ran before the stop are marked read, so the first byte is no longer zero.
    EXPECT_NE(bitmap[0], 0);
    EXPECT_EQ(flags.GetGlobal(3), 44);  // the low 8 bits of 300
    EXPECT_EQ(flags.GetGlobal(4), -1);
    // 2.9 is stored as 2 and -1 keeps its sign. Slot 6 was never written and reads 0.
    EXPECT_EQ(flags.GetGlobal(5), 2);
    EXPECT_EQ(flags.GetGlobal(6), 0);
}

}  // namespace
