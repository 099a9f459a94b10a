// A save slot keeps the life-simulation widgets: after a load the open life bar slides in again
// with its stored values (the maximum at once, the value counting up from 0), a hidden bar stays
// hidden in its slot, and the money panels and the date card come back with the record's values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/screens/widgets/date_card.h"
#include "adv/screens/widgets/life_bar.h"
#include "adv/screens/widgets/money_panel.h"
#include "core/save/game_data.h"
#include "tests/adv_screens/lifesim_fixture.h"
#include "tests/adv_screens/picture_fixture.h"

namespace {

std::vector<uint8_t> BarBytes(int n) {
    const uint8_t* r = g_GameData->block() + gameblock::kLifeBars + size_t(n) * gameblock::kLifeBarSize;
    return std::vector<uint8_t>(r, r + gameblock::kLifeBarSize);
}

class LifeSimSaveTest : public vgtest::PictureScreensTest {};

TEST_F(LifeSimSaveTest, ALoadBringsTheBarsPanelsAndDateCardBackWithTheirValues) {
    lifesim::WriteFiles(h);
    Solid("Parts\\calendar\\base.png", 200, 160, 0xFF303030u);
    Start(std::string(),
          vgtest::AdvHarness::Crlf(
              "LIFEBAR_LOAD 1, \"frame.png\"\nLIFEBAR_SETMAX 1, 200\nLIFEBAR_SET 1, 150\n"
              "LIFEBAR_SETLEVEL 1, 4\nLIFEBAR_POSITION 1, 10, 300\nLIFEBAR_OPEN 1\n"
              "LIFEBAR_LOAD 2, \"frame.png\"\nMONEY_SET 12345, 777\nMONEY_OPEN\nMINIMONEY_OPEN\n"
              "DATE_SET 2024, 3, 9\nDATE_OPEN\nWAIT 10000\n"));
    ASSERT_FALSE(HasFatalFailure());
    h.RunFrames(120);
    CAdvScript& e = *h.engine();
    const std::vector<uint8_t> bar1 = BarBytes(1), bar2 = BarBytes(2);
    ASSERT_TRUE(e.SaveToSlot(3));
    e.ClearStage();
    EXPECT_EQ(e.LifeBarAt(1), nullptr);
    EXPECT_FALSE(e.moneyDisplay);
    g_GameData->SetInt(gameblock::kMoney, 1);
    ASSERT_TRUE(e.LoadFromSlot(3));

    EXPECT_EQ(BarBytes(1), bar1);
    EXPECT_EQ(BarBytes(2), bar2);
    auto* shown = dynamic_cast<CLifeBar*>(e.LifeBarAt(1));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetFlag(lifebar::kShown), 1);
    EXPECT_EQ(shown->slideOffset, 800);
    EXPECT_EQ(shown->maxFigure.value, 200);
    EXPECT_EQ(shown->maxFigure.remainder, 0.0f);  // the maximum at once
    EXPECT_EQ(shown->valueFigure.value, 150);
    EXPECT_EQ(shown->valueFigure.remainder, -150.0f);  // the value counts up from 0
    EXPECT_EQ(shown->levelFigure.value, 4);
    EXPECT_EQ(shown->levelFigure.remainder, -3.0f);  // the level from 1
    EXPECT_TRUE(shown->framePicture.loaded);
    auto* hidden = dynamic_cast<CLifeBar*>(e.LifeBarAt(2));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->GetFlag(lifebar::kShown), 0);
    EXPECT_EQ(e.LifeBarAt(0), nullptr);

    auto* money = e.moneyDisplay.As<CMoney>();
    ASSERT_NE(money, nullptr);
    EXPECT_TRUE(money->shown);
    EXPECT_EQ(money->moneyFigure.value, 12345);
    EXPECT_EQ(money->repaymentFigure.value, 777);
    auto* mini = e.miniMoneyDisplay.As<CMiniMoney>();
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->shown);
    EXPECT_EQ(mini->moneyFigure.value, 12345);
    auto* card = e.dateDisplay.As<CDate>();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->shown);
    EXPECT_EQ(card->state, CDate::kOpen);

    // The bar slides in again from 800.
    h.RunFrames(1);
    EXPECT_EQ(shown->slideOffset, 727);
}

}  // namespace
