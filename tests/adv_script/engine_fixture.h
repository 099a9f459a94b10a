// An engine on a fresh game record with a headless platform (for the error boxes).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adv/script/adv_script.h"
#include "core/save/game_data.h"
#include "platform/plat.h"
#include "platform/plat_test.h"

namespace advtest {

class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        plat::PlatformOptions options;
        options.headless = true;
        plat::test::SetOptions(options);
        plat::Init();
        plat::test::ClearMessageBoxes();
        record_ = std::make_unique<CGameData>();
        g_GameData = record_.get();
        engine_ = std::make_unique<CAdvScript>();
    }
    void TearDown() override {
        engine_.reset();
        g_GameData = nullptr;
        record_.reset();
        plat::Shutdown();
    }

    // Makes the text the scenario and scans its first token.
    void Load(std::string_view text) {
        engine_->SetScenarioText(text);
        engine_->ScanFrom(engine_->TextStart());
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

    std::unique_ptr<CGameData> record_;
    std::unique_ptr<CAdvScript> engine_;
};

}  // namespace advtest
