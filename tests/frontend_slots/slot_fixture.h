// A headless game with the sample data, a preloaded shooting world and the seams of the title and
// the stage start counted, for the tests of the save-slot ring and the screens after it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/folders.h"
#include "core/config/global_config.h"
#include "core/input/input.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "media/button/button_ctrl.h"
#include "platform/input/input.h"
#include "platform/input/input_state.h"
#include "platform/plat_test.h"
#include "platform/plat_test_display.h"
#include "shooting/graphic_dialog.h"
#include "shooting/stage_seams.h"
#include "shooting/world_seams.h"
#include "tests/support/shooting_stage_fixture.h"

namespace slottest {

using tolvimar::CGraphicDialog;

struct Calls {
    int titles = 0;
    std::vector<int> stages;
};
inline Calls* g_Calls = nullptr;

// A run stored in a slot through the record's own save.
struct SlotRun {
    int slot;
    int type;
    int difficulty;
    int ex;
    int stage;
    const char* name = "PLAYER";
    int64_t score = 0;
};

class SlotTest : public stagetest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        savedStage_ = g_StageSeams;
        savedShooting_ = g_ShootingSeams;
        g_Calls = &calls;
        g_StageSeams.createTitle = [](bool) { ++g_Calls->titles; };
        g_ShootingSeams.createStage = [](int stage, bool) {
            g_Calls->stages.push_back(stage);
            return true;
        };
        g_GlobalFlag->setSavingFlag(1);
        world->ResetRun();
        plat::test::ClearMessageBoxes();
    }
    void TearDown() override {
        for (int k : {plat::key::Up, plat::key::Down, plat::key::Left, plat::key::Right, plat::key::Z,
                      plat::key::X, plat::key::Return, plat::key::Escape})
            plat::test::SetKey(k, false);
        plat::test::SetMouse(0, 0, 0);
        g_StageSeams = savedStage_;
        g_ShootingSeams = savedShooting_;
        g_Calls = nullptr;
        StageTest::TearDown();
    }

    // Writes the run into its slot file (no replay file) and leaves the current record reset.
    void Store(const SlotRun& r) {
        CGameData& d = *g_GameData;
        world->ResetRun();
        world->playerType = r.type;
        world->SetPlayerTypeName(r.type);
        d.SetDifficulty(r.difficulty);
        d.SetExMode(r.ex);
        d.SetInt(gameblock::kStage, r.stage);
        d.SetPlayerName(r.name);
        d.SetScore(r.score);
        ASSERT_TRUE(d.SaveSlotWithoutReplay(r.slot));
        world->ResetRun();
    }
    void Frames(int n) { h.RunFrames(n); }
    // A file of the save folder holding these bytes (and no backup beside it).
    static void WriteRaw(const std::string& name, const std::string& bytes) {
        ASSERT_EQ(plat::WriteWholeFile(g_SaveFolder + name, bytes.data(), bytes.size()), 0);
        plat::DeleteFile(g_SaveFolder + name + ".bak");
    }
    void Tap(int key) {
        plat::test::SetKey(key, true);
        Frames(1);
        plat::test::SetKey(key, false);
        Frames(1);
    }
    // Answers the open dialog with button n and runs until its answer is taken.
    void Answer(int n) {
        CGraphicDialog* d = nullptr;
        ForEachTask([&d](Task* t) {
            if (auto* g = dynamic_cast<CGraphicDialog*>(t); g && !g->closing) d = g;
        });
        ASSERT_NE(d, nullptr) << "no dialog open";
        ASSERT_NE(d->Group(), nullptr);
        d->Group()->decided = n;
        Frames(32);
    }
    // Runs until the screen's fade reaches its target (at most `limit` frames).
    void SettleFade(int limit = 220) {
        for (int i = 0; i < limit && Main().fadeValue != Main().fadeTarget; ++i) Frames(1);
    }
    template <typename T>
    static T* First() {
        std::vector<T*> all = All<T>();
        return all.empty() ? nullptr : all.front();
    }
    // The boxes shown since the set-up (as UTF-8 text).
    static std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const auto& box : plat::test::MessageBoxes()) texts.push_back(box.text);
        return texts;
    }

    Calls calls;
    StageSeams savedStage_;
    ShootingSeams savedShooting_;
};

}  // namespace slottest
