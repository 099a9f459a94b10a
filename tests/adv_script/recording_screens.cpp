#include "tests/adv_script/recording_screens.h"

#include "platform/plat_test.h"

namespace advrec {

namespace {
// Copies the current factories before overwriting three of them, so the destructor can restore
// exactly what was there. Every factory not replaced here stays as registered.
AdvScreenFactories InstallRecorders() {
    const AdvScreenFactories saved = g_AdvScreenFactories;
    g_AdvScreenFactories.createBacklogWindow = []() -> Task* { return new RecordingBacklog; };
    g_AdvScreenFactories.createTextWindow = []() -> Task* { return new RecordingText; };
    g_AdvScreenFactories.createMenuBar = [](const char*) -> Task* { return new RecordingMenu; };
    return saved;
}
}  // namespace

// The factories are replaced before the harness member is built (and so before the engine).
RecordedSession::RecordedSession() : saved_(InstallRecorders()) {}

RecordedSession::~RecordedSession() {
    g_AdvScreenFactories = saved_;
}

void RecordedSession::Start(std::string_view text) {
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf(text)));
}

// The order matters here: the scenario file is written first, then the engine is created, then the
// layout is applied, and only then is the scenario loaded. The layout's own scenario list is
// dropped, and its name list, name plate and text font flags are forced on.
void RecordedSession::StartWith(SystemLayout layout, std::string_view text) {
    h.WriteDataFile("scenario\\main.txt", vgtest::AdvHarness::Crlf(text));
    RegisterAdvScriptEngine();
    h.main().advScript = g_EngineSeams.createScenarioEngine();
    layout.scenarioFiles = {"scenario\\main.txt"};
    layout.hasNameList = layout.hasNamePlate = layout.hasTextFont = true;
    ASSERT_TRUE(h.engine()->ApplyLayout(layout));
    ASSERT_TRUE(h.engine()->LoadScenario());
}

std::vector<std::string> RecordedSession::BoxTexts() {
    std::vector<std::string> out;
    for (const auto& box : plat::test::MessageBoxes()) out.push_back(box.text);
    return out;
}

// For example, "ERROR : f(12行目)\n[X]\nABC.\n" yields "X": the text between the first "\n[" and the
// last "]\n". A box that lacks either marker, or has them in the wrong order, is skipped.
std::vector<std::string> RecordedSession::ErrorMessages() {
    std::vector<std::string> out;
    for (const std::string& text : BoxTexts()) {
        const size_t open = text.find("\n[");
        const size_t close = text.rfind("]\n");
        if (open != std::string::npos && close != std::string::npos && close > open)
            out.push_back(text.substr(open + 2, close - open - 2));
    }
    return out;
}

}  // namespace advrec
