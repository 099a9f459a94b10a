/*
 * Helpers for the front-end screens that work through the application's globals (g_Main,
 * g_ShootingWorld, g_GameData, g_StageSeams). Each checks the global it needs and does nothing, or
 * returns null, false or -1, when that global is absent. The player-type names and the difficulty
 * table are fixed data shared by the choice screens and the save record.
 */
#include "frontend/common/screen_helpers.h"

#include "core/app/cmain.h"
#include "core/input/input.h"
#include "core/save/game_data.h"
#include "media/sound/sound_objects.h"
#include "platform/plat.h"
#include "shooting/graphic_dialog.h"
#include "shooting/stage_seams.h"

namespace tolvimar {

namespace {

constexpr int kLoadingPauseMs = 100;
constexpr const char* kTypeNames[4] = {"TOLVIMAR-MAN", "PELZORIN-MAN", "QUESSRA-MAN", "DARKTOLVIMAR-MAN"};

struct Difficulty {
    int32_t level;
    float speed;
};
constexpr Difficulty kDifficulties[3] = {{2, 0.8f}, {3, 1.0f}, {4, 1.1f}};

}  // namespace

void SetLoading(bool on) {
    // Only a change sleeps, so repeating the current value costs nothing.
    if ((g_LoadingFlag != 0) == on) return;
    g_LoadingFlag = on ? 1 : 0;
    plat::SleepMs(kLoadingPauseMs);
}

void PlayWorldSound(WorldSound which) {
    if (g_ShootingWorld) g_ShootingWorld->Sound(which).Play(false, 0);
}

CSprite* WorldSpriteOrNull(WorldSprite which) {
    return g_ShootingWorld ? &g_ShootingWorld->Sprite(which) : nullptr;
}

void ClickBurst(float x, float y, float width, float height) {
    if (g_StageSeams.createClickBurst) g_StageSeams.createClickBurst(x, y, width, height);
}

const char* PlayerTypeName(int type) {
    // Any type outside 0-3 gives the first name.
    return kTypeNames[type >= 0 && type < 4 ? type : 0];
}

int PlayerTypeOfName(const std::string& name) {
    for (int t = 0; t < 4; ++t)
        if (name == kTypeNames[t]) return t;
    return -1;
}

void SetWorldPlayerType(int type) {
    if (type < 0 || type > 3) return;
    if (g_ShootingWorld) {
        // With a world, the world takes both the type and its name. Without one, only the record's
        // name is set, and with neither nothing changes.
        g_ShootingWorld->playerType = type;
        g_ShootingWorld->SetPlayerTypeName(type);
    } else if (g_GameData) {
        g_GameData->SetPlayerTypeName(kTypeNames[type]);
    }
}

CGraphicDialog* OpenDifficultyDialog(float x, float y) {
    auto* dialog = new CGraphicDialog("System\\Dialog\\Difficulty\\difficulty_main.png", x, y);
    if (!dialog) return nullptr;
    static constexpr const char* kNames[3] = {"easy", "normal", "hard"};
    for (int i = 0; i < 3; ++i) {
        const std::string stem = std::string("System\\Dialog\\Difficulty\\difficulty_") + kNames[i];
        // Three buttons, 60 pixels apart, at y 195, 255 and 315 before CenterButtons.
        dialog->AddButton(stem + ".png", stem + "_over.png", 130, 195 + 60 * i);
    }
    dialog->CenterButtons();
    return dialog;
}

bool ApplyDifficultyAnswer(int answer) {
    if (answer < 0 || answer > 2 || !g_GameData) return false;
    // The answer indexes kDifficulties directly: 1 gives level 3 with speed 1.0.
    g_GameData->SetDifficulty(kDifficulties[answer].level);
    g_GameData->speedFactor = kDifficulties[answer].speed;
    return true;
}

bool DevicePushedDecide() {
    if (!g_Main) return false;
    const CInput& in = g_Main->input;
    // Bits that are set now and were clear in the previous word, so a press counts only in the
    // frame it begins and a held key does not repeat.
    return ((in.padWord ^ in.prevPadWord) & in.padWord & inputbit::kDecide) != 0;
}

void FadeOutMusic() {
    CSoundObjects* s = MainSounds();
    if (!s) return;
    s->bgm.currentName.clear();
    s->bgm.Current().FadeTo(0.0f);
}

}  // namespace tolvimar
