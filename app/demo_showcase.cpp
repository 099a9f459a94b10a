#include "app/demo_showcase.h"

#include "core/app/engine_seams.h"
#include "core/task/task.h"
#include "media/text/text.h"

namespace {

// A message page typed one step per frame, with ruby, size and colour changes and a sound cue.
// The page is typed out by frame 40, so later frames are still.
class CDemoTextPage : public Task {
public:
    CDemoTextPage() {
        kind = 51;
        SetPriority(4100.0f);
        text.x = 100;
        text.y = 500;
        text.areaWidth = 1040;
        text.step = 1;
        text.edge = 1;
        text.shadow = 1;
        text.ApplyFontSet();
        text.SetText(
            "「ようこそ。これは<RUBY text=\"ぶんしょう\">文章</RUBY>の表示です。」<SE "
            "file=\"se\\chime.wav\"><BR>"
            "<FONT size=2 color=#FFC040>大</FONT>きな文字と<FONT color=#80C0FF>色</FONT>の変化。");
    }
    void Update() override { ++frames_; }
    void Draw() override { text.DrawRuns(0, 0, frames_ - 1); }

    CText text;

private:
    int frames_ = 0;
};

// Each showcase part puts its tasks up.
using ShowcasePart = void (*)();
const ShowcasePart kParts[] = {
    [] { new CDemoTextPage; },
};

IScenarioEngine* CreateShowcase();

// Puts the sample screens up, then runs the scenario engine it wraps (if any) unchanged.
class CDemoShowcase : public IScenarioEngine {
public:
    explicit CDemoShowcase(IScenarioEngine* inner) : inner_(inner) {}
    ~CDemoShowcase() override { delete inner_; }
    bool Initialize(const std::string& settingFilePath) override {
        for (ShowcasePart part : kParts) part();
        return !inner_ || inner_->Initialize(settingFilePath);
    }
    bool IsRunning() const override { return inner_ && inner_->IsRunning(); }
    bool IsCurrentTokenEmpty() const override { return !inner_ || inner_->IsCurrentTokenEmpty(); }
    void ScanToken() override {
        if (inner_) inner_->ScanToken();
    }
    void Step() override {
        if (inner_) inner_->Step();
    }
    void ToggleAutoMode() override {
        if (inner_) inner_->ToggleAutoMode();
    }
    bool IsSkipping() override { return inner_ && inner_->IsSkipping(); }

private:
    IScenarioEngine* inner_;
};

IScenarioEngine* (*g_InnerEngine)() = nullptr;

IScenarioEngine* CreateShowcase() {
    return new CDemoShowcase(g_InnerEngine ? g_InnerEngine() : nullptr);
}

}  // namespace

void InstallDemoShowcase() {
    if (g_EngineSeams.createScenarioEngine == &CreateShowcase) return;
    g_InnerEngine = g_EngineSeams.createScenarioEngine;
    g_EngineSeams.createScenarioEngine = &CreateShowcase;
}
