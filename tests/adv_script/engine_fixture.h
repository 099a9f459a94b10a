// An engine on a fresh game record with a headless platform (for the error boxes).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adv/script/adv_script.h"
#include "adv/script/screen_seams.h"
#include "core/base/folders.h"
#include "core/save/game_data.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "tests/support/headless.h"
#include "tests/support/test_support.h"

namespace advtest {

class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        vgtest::InitHeadlessPlatform();
        record_ = std::make_unique<CGameData>();
        g_GameData = record_.get();
        // The language alone: no task system, so the engine makes none of its windows.
        savedFactories_ = g_AdvScreenFactories;
        g_AdvScreenFactories = AdvScreenFactories{};
        engine_ = std::make_unique<CAdvScript>();
    }
    void TearDown() override {
        engine_.reset();
        g_AdvScreenFactories = savedFactories_;
        g_GameData = nullptr;
        record_.reset();
        plat::Shutdown();
    }

    // Makes the text the scenario and scans its first token.
    void Load(std::string_view text) {
        engine_->SetScenarioText(text);
        engine_->ScanFrom(engine_->TextStart());
    }

    // Writes the files (name, bytes) into a data folder of the test, lists them in order and
    // loads the scenario from them.
    bool LoadFiles(const std::vector<std::pair<std::string, std::string>>& files) {
        g_DataFolder = EnginePath(dir_.path() + "/data/");
        g_UserFolder = EnginePath(dir_.path() + "/user/");
        engine_->scenarioFiles.clear();
        for (const auto& [name, bytes] : files) {
            vgtest::WriteBytes(dir_ / ("data/" + name), bytes);
            engine_->scenarioFiles.push_back(name);
        }
        return engine_->LoadScenario();
    }
    static std::string EnginePath(std::string disk) {
        for (char& c : disk)
            if (c == '/') c = '\\';
        return disk;
    }

    // Texts of the message boxes shown so far (Shift-JIS, as the literals of the tests).
    static std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& box : plat::test::MessageBoxes()) out.push_back(box.text);
        return out;
    }
    // The bracketed message of each error box ("ERROR : (n行目)\n[message]\nsource.\n").
    static std::vector<std::string> ErrorMessages() {
        std::vector<std::string> out;
        for (const std::string& text : Boxes()) {
            const size_t open = text.find("\n[");
            const size_t close = text.rfind("]\n");
            if (open != std::string::npos && close != std::string::npos && close > open)
                out.push_back(text.substr(open + 2, close - open - 2));
        }
        return out;
    }

    vgtest::TempDir dir_;
    std::unique_ptr<CGameData> record_;
    std::unique_ptr<CAdvScript> engine_;
    AdvScreenFactories savedFactories_;
};

}  // namespace advtest
