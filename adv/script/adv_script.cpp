#include "adv/script/adv_script.h"

#include <algorithm>

#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "platform/text/font.h"

namespace {

// The engine's own windows exist only once the adventure screens registered their factories; the
// interpreter runs without them (the commands that address a window then skip their action).
template <typename I, typename... FArgs, typename... Args>
AdvScreenRef<I> CreateOwnWindow(Task* (*factory)(FArgs...), const char* what, Args&&... args) {
    if (!factory) return {};
    return CreateAdvScreen<I>(factory, what, std::forward<Args>(args)...);
}

CAdvScript* g_current = nullptr;

}  // namespace

CAdvScript* CAdvScript::Current() {
    return g_current;
}

CAdvScript::CAdvScript() {
    g_current = this;
    SetScenarioText({});
    CScriptSymbolTable& table = Symbols();
    for (int32_t i = 0; i < CScriptSymbolTable::kCount; ++i) {
        table.at(i) = ScriptSymbol{};
        table.at(i).code = tok::kVariable;
    }
    table.freeIndex = CScriptSymbolTable::kLastIndex;
    RegisterKeywords(kDefine);

    // Tasks of equal priority run in creation order: backlog, message window, menu bars, effects.
    const AdvScreenFactories& f = g_AdvScreenFactories;
    backlogWindow = CreateOwnWindow<IBacklogWindow>(f.createBacklogWindow, "CBacklogWindow");
    textWindow = CreateOwnWindow<IAdvTextWindow>(f.createTextWindow, "CAdvText");
    topMenu = CreateOwnWindow<IAdvMenuBar>(f.createMenuBar, "CAdvMenu", "advtopmenu");
    bottomMenu = CreateOwnWindow<IAdvMenuBar>(f.createMenuBar, "CAdvMenu", "advbottommenu");
    effectController = CreateOwnWindow<IAdvEffectController>(f.createEffectController, "CAdvEffectControler");

    alreadyRead = 1;
    closeWindowOnCg = 1;
    closeWindowOnBg = 1;
    runFlag_ = 1;
    ResetRunState();
}

// Runs after the task list is gone: the windows, menus and layers are not touched here (their
// references are checked handles that now find nothing).
CAdvScript::~CAdvScript() {
    if (g_current == this) g_current = nullptr;
    if (g_GaijiTable == &gaiji_) g_GaijiTable = nullptr;
    if (!fontFile.empty()) plat::UnregisterPrivateFont(fontFile);
    WriteReadTextFile();
    StoreGlobalFlags();
}

void CAdvScript::ResetRunState() {
    for (auto& layer : layers) layer.Reset();
    if (g_GameData) {
        for (int i = 0; i < kLayerSlots; ++i)
            if (uint8_t* record = g_GameData->GetLayerRecord(i)) record[0] = 0;
        g_GameData->SetSelectOffset(choiceLayout.topX, choiceLayout.topY);
    }
    skipMode = 0;
    autoMode = 0;
    sceneReplay = 0;
    autoCounter = 0;
    resumePos_ = nullptr;
    if (Task* task = buttonControl.Get()) delete task;
    buttonControl = TaskHandle();
    if (Task* task = choiceMenu.GetTask()) delete task;
    choiceMenu.Reset();
    clickMap.reset();
}

void CAdvScript::SetScenarioText(std::string_view bytes) {
    textLength_ = static_cast<uint32_t>(bytes.size());
    text_.assign(bytes.size() + kTextPadding, '\0');
    // The text ends at its first zero byte: a zero inside it (told by LoadScenario) is read as a
    // blank, so the rest of the text is still read.
    std::replace_copy(bytes.begin(), bytes.end(), text_.begin(), '\0', ' ');
    lineFeeds_.clear();
    longPagesTold_.clear();
    for (uint32_t i = 0; i < textLength_; ++i)
        if (bytes[i] == '\n') lineFeeds_.push_back(i);
    readPtr_ = text_.data();
    Advance();
    token_ = tok::kEnd;
    tokenText_[0] = '\0';
    tokenValue_ = 0.0;
    lastMarked_ = nullptr;
    resumePos_ = nullptr;
}

void RegisterAdvScriptEngine() {
    g_EngineSeams.createScenarioEngine = []() -> IScenarioEngine* { return new CAdvScript(); };
}
