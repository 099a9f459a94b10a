// What the screens, widgets and the shooting game may use of the adventure engine: its members
// and operations that those layers are declared to rely on, and nothing of its reading state,
// text, tables or command routines.
//
// The layers above the engine are compiled once more against this declaration instead of the
// engine's own header (the check target of adv/screens/CMakeLists.txt), so a use of anything
// else fails the build. The objects of that compilation are never linked. A member or operation
// added here must exist with the same type in adv/script/adv_script.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "adv/script/screen_seams.h"
#include "core/app/engine_seams.h"
#include "core/save/script_symbols.h"
#include "media/sound/sound.h"

class CButton;
class CSpriteButtonCtrl;
class CGameData;

struct CMedalDefinition {
    uint8_t defined = 0;
    std::string file, title, onPicture, offPicture, data;
};

class CAdvScript : public IScenarioEngine {
public:
    static constexpr int kLayerSlots = 128;
    static constexpr int kWidgetSlots = 24;
    static constexpr int kFind = 0;
    static constexpr int kFindOrCreate = 1;
    static constexpr int kSystemSoundCount = 16;

    // The engine of the running game (null when there is none).
    static CAdvScript* Current();

    // ---- the frame loop's interface
    bool IsRunning() const override;
    void ToggleAutoMode() override;
    bool IsSkipping() override;

    // ---- flags
    uint8_t scriptRunning = 1;
    uint8_t autoMode = 0;
    uint8_t skipMode = 0;
    uint8_t sceneReplay = 0;
    uint8_t keepWindow = 0;
    uint8_t storySequence = 0;

    // ---- the windows made with the engine, the script's layers and widgets, the open choice
    AdvScreenRef<IBacklogWindow> backlogWindow;
    AdvScreenRef<IAdvTextWindow> textWindow;
    AdvScreenRef<IAdvMenuBar> topMenu;
    AdvScreenRef<IAdvMenuBar> bottomMenu;
    AdvScreenRef<IAdvEffectController> effectController;
    std::array<AdvScreenRef<IAdvLayer>, kLayerSlots> layers{};
    std::array<TaskHandle, kWidgetSlots> widgets{};
    TaskHandle buttonControl;
    IAdvLayer* LayerAt(int32_t n) const;

    // ---- the laid-out gallery, scene menu and medal screen, the staff roll, their counters
    AdvScreenRef<IClosableScreen> galleryScreen;
    AdvScreenRef<IClosableScreen> sceneScreen;
    AdvScreenRef<IClosableScreen> medalScreen;
    TaskHandle staffRoll;
    int32_t galleryCounter = 0;

    // ---- what the layout gave
    std::array<CSystemSound, kSystemSoundCount> systemSounds;
    CSystemSound& GetDecideSound();
    std::string GetLastVoiceName() const;
    std::array<CMedalDefinition, 100> medals{};

    // ---- variables
    ScriptSymbol* FindSymbol(std::string_view name, int mode);
    void SetVariable(std::string_view name, double value);
    double GetVariable(std::string_view name);

    // ---- messages and the window
    void ShowMessage(std::string name, const std::string& text, const std::string& voice);
    bool CheckAdvance();
    void CloseMessageWindow();
    void HideMessageWindow();
    void ShowMessageWindow();
    void SetMessageFont(const std::string& face);
    std::string MessageFontFace(int fontType) const;
    float GetVoiceVolume(const std::string& path) const;
    void PlayVoiceSample(const std::string& voice);

    // ---- jumps, the stage, sounds and transitions
    bool GotoLabel(const std::string& name);
    bool GosubLabel(const std::string& name);
    struct ReadingMark;
    ReadingMark MarkReading() const;
    void ReturnToMark(const ReadingMark& mark);
    bool IsRunFlagSet() const;
    void ClearStage(const CGameData* incoming = nullptr);
    void ReleaseAllLayers();
    void RestoreSounds();
    void StartTransition(int frames, int borderWidth, bool keep, const std::string& rule);

    // ---- saving, loading, restarting, scene replay
    bool SaveToSlot(int slot);
    bool LoadFromSlot(int slot);
    void ExchangeGlobalFlags();
    void RestartAtLabel(std::string_view label);
    bool EnterSceneReplay(int32_t returnPoint, const std::string& scene);
    void LeaveSceneReplay();

    // ---- life bars (0 .. 15)
    ILifeBar* LifeBarAt(int32_t n) const;
    void LoadLifeBar(int32_t n, const std::string& caption);
    void OpenLifeBar(int32_t n);
    void CloseLifeBar(int32_t n);
    void SetLifeBarMax(int32_t n, int32_t v);
    void SetLifeBarLevel(int32_t n, int32_t v);
    void SetLifeBarValue(int32_t n, int32_t v);
    void SetLifeBarValueDirect(int32_t n, int32_t v);
    void SetLifeBarAuto(int32_t n, int32_t v);
    void AddLifeBar(int32_t n, int32_t v);
    void SetLifeBarLevelMode(int32_t n, int32_t v);
    void SetLifeBarSoundMode(int32_t n, int32_t v);
    void SetLifeBarPosition(int32_t n, int32_t x, int32_t y);
};

// Whether a shooting episode runs: the world exists and is active.
bool ShootingEpisodeRuns();

// A choice button whose picture did not load (null: nothing) becomes a plain box with the text
// on it (a text choice's label, else the picture's name without its folder), so it can still be
// seen and chosen by mouse, keyboard and pad.
void KeepChoiceChoosable(CButton* b, const std::string& text);
// A choice the story puts up shows its keys' focus (on its first button) at the first press made
// while it is up, and that press does nothing else: a press made paging the text before it never
// chooses (CKeyFocus::WaitForPress). With the mouse, nothing is lit until it points at a button.
void ChoiceWaitsForPress(CSpriteButtonCtrl* group);
