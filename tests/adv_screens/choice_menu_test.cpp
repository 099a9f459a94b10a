// The choice menu on a headless game: the slide in and out with its veil, decisions by mouse,
// keys and pad reaching the menu's chosen id, the modal freeze, the sounds it takes from the
// engine, and what becomes of its button group when the menu goes early.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "adv/screens/adv_select.h"
#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "media/button/button_ctrl.h"
#include "media/surface.h"
#include "tests/adv_screens/picture_fixture.h"

namespace {

constexpr int kMenuX = 100, kMenuY = 60;
constexpr float kWidth = float(vgtest::AdvHarness::kWidth);  // 640

class ChoiceMenuTest : public vgtest::PictureScreensTest {
protected:
    void SetUp() override {
        PictureScreensTest::SetUp();
        if (HasFatalFailure()) return;
        Start();
        Solid("sel\\a.png", 80, 30, 0xFFC03030u);
        Solid("sel\\a_on.png", 80, 30, 0xFF30C030u);
        Solid("sel\\base.png", 200, 120, 0xFF3030C0u);
    }

    CAdvSelect* NewMenu(bool veil = true, const std::string& base = "sel\\base.png") {
        Task* t = g_AdvScreenFactories.createSelect(kMenuX, kMenuY, veil, base);
        return dynamic_cast<CAdvSelect*>(t);
    }
    void Frame() { h.RunFrames(1); }
    void Frames(int n) { h.RunFrames(n); }
};

// The slide by hand: in, x - W + W * ((61 - t) t / 2) / 465; out, x + W * ((t + 1) t / 2) / 465.
TEST_F(ChoiceMenuTest, SlidesInOverTheVeilThenOutAfterTheDecision) {
    CAdvSelect* menu = NewMenu();
    ASSERT_NE(menu, nullptr);
    menu->AddChoice(42, "sel\\a.png", "sel\\a_on.png", 20, 40);
    TaskHandle self = menu->Handle();
    CSpriteButtonCtrl* group = menu->Control();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->positionX, -kWidth);
    EXPECT_EQ(group->background.width, 200);

    struct Step {
        int t;
        float x, veil;
    };
    const Step opening[] = {
        {1, kMenuX - kWidth + 30 * kWidth / 465, 0.5f / 30},
        {15, kMenuX - kWidth + 345 * kWidth / 465, 0.25f},
        {29, kMenuX - kWidth + 464 * kWidth / 465, 0.5f * 29 / 30},
        {30, float(kMenuX), 0.5f},
    };
    int ran = 0;
    for (const Step& s : opening) {
        Frames(s.t - ran);
        ran = s.t;
        EXPECT_NEAR(group->positionX, s.x, 1e-3) << s.t;
        EXPECT_NEAR(menu->veilAlpha, s.veil, 1e-6) << s.t;
        EXPECT_EQ(group->positionY, float(kMenuY)) << s.t;
    }
    EXPECT_EQ(group->positionX, float(kMenuX));  // exactly in place
    EXPECT_EQ(menu->veilAlpha, 0.5f);
    EXPECT_EQ(menu->opening, 0);
    EXPECT_EQ(group->GetPriority(), CAdvSelect::kPriority + 1.0f);

    // Waiting: the button stands at the menu's place plus its own.
    Frames(5);
    EXPECT_EQ(menu->ChosenId(), -1);
    plat::test::SetMouse(kMenuX + 20 + 40, kMenuY + 40 + 15, plat::MouseLeft);
    Frame();  // the group decides
    plat::test::SetMouse(kMenuX + 20 + 40, kMenuY + 40 + 15, 0);
    EXPECT_EQ(group->decided, 42);
    Frame();  // the menu reads it and starts closing
    EXPECT_EQ(menu->ChosenId(), 42);
    EXPECT_EQ(menu->closing, 1);
    EXPECT_EQ(menu->frameCounter, 0);

    const Step closing[] = {
        {1, kMenuX + 1 * kWidth / 465, 0.5f - 0.5f / 30},
        {29, kMenuX + 435 * kWidth / 465, 0.5f - 0.5f * 29 / 30},
    };
    ran = 0;
    for (const Step& s : closing) {
        Frames(s.t - ran);
        ran = s.t;
        EXPECT_NEAR(group->positionX, s.x, 1e-3) << s.t;
        EXPECT_NEAR(menu->veilAlpha, s.veil, 1e-6) << s.t;
        EXPECT_EQ(menu->ChosenId(), 42) << "readable until the menu goes";
    }
    TaskHandle groupHandle = group->Handle();
    Frame();
    EXPECT_FALSE(self) << "deleted at the end of the closing slide";
    EXPECT_TRUE(groupHandle) << "the decided group fades out on its own";
    Frames(60);
    EXPECT_FALSE(groupHandle);
}

// Decisions through every input: ids reach the menu, and nothing is taken while it opens. The keys'
// and the pad's down press shows the focus on the first button (the first press only shows it).
TEST_F(ChoiceMenuTest, MouseKeysAndPadDecideOnlyOnceTheMenuHasOpened) {
    struct Case {
        const char* name;
        int expected;
        std::function<void(bool)> point;   // on: point at the second button
        std::function<void(bool)> decide;  // on: hold decide
    };
    const int secondX = kMenuX + 20 + 40, secondY = kMenuY + 80 + 15;
    const Case cases[] = {
        {"mouse", 1, [&](bool on) { plat::test::SetMouse(on ? secondX : 0, on ? secondY : 0, 0); },
         [&](bool on) { plat::test::SetMouse(secondX, secondY, on ? plat::MouseLeft : 0); }},
        {"keys", 0, [](bool on) { plat::test::SetKey(plat::key::Down, on); },
         [](bool on) { plat::test::SetKey(plat::key::Z, on); }},
        {"pad", 0, [](bool on) { plat::test::SetPadDirections(on ? plat::pad::Down : 0); },
         [](bool on) { plat::test::SetPadButton(1, on); }},
    };
    plat::test::SetPadConnected(true);
    for (const Case& c : cases) {
        CAdvSelect* menu = NewMenu(false, "");
        ASSERT_NE(menu, nullptr);
        // Numbered as the picture dialog numbers them: 0, then 1.
        menu->AddButton("sel\\a.png", "sel\\a_on.png", 20, 40);
        menu->AddButton("sel\\a.png", "", 20, 80);
        TaskHandle self = menu->Handle();
        c.point(true);
        Frame();
        c.point(false);
        if (std::string(c.name) == "mouse") c.point(true);
        Frame();
        // A decide press during the opening slide is not taken.
        c.decide(true);
        Frame();
        c.decide(false);
        Frames(20);
        EXPECT_EQ(menu->ChosenId(), -1) << c.name;
        EXPECT_EQ(menu->opening, 1) << c.name;
        Frames(10);
        ASSERT_EQ(menu->opening, 0) << c.name;
        c.decide(true);
        Frame();
        c.decide(false);
        Frame();
        EXPECT_EQ(menu->ChosenId(), c.expected) << c.name;
        EXPECT_EQ(menu->closing, 1) << c.name;
        Frames(30);
        EXPECT_FALSE(self) << c.name;
        ReleaseInput();
        Frames(60);
    }
}

TEST_F(ChoiceMenuTest, StandsStillWithItsButtonsLockedWhileModal) {
    CAdvSelect* menu = NewMenu();
    menu->AddChoice(3, "sel\\a.png", "sel\\a_on.png", 20, 40);
    CSpriteButtonCtrl* group = menu->Control();
    Frames(10);
    const float x = group->positionX;
    const int groupFrames = group->frameCounter;
    h.main().modal = 1;
    Frames(40);
    EXPECT_EQ(menu->frameCounter, 10);
    EXPECT_EQ(group->positionX, x);
    EXPECT_EQ(group->frozen, 1);
    EXPECT_EQ(group->frameCounter, groupFrames);
    h.main().modal = 0;
    Frames(20);
    EXPECT_EQ(menu->frameCounter, 30);
    EXPECT_EQ(group->frozen, 0);
    EXPECT_EQ(group->positionX, float(kMenuX));

    // A click while modal decides nothing.
    h.main().modal = 1;
    plat::test::SetMouse(kMenuX + 30, kMenuY + 50, plat::MouseLeft);
    Frame();
    plat::test::SetMouse(kMenuX + 30, kMenuY + 50, 0);
    Frames(2);
    EXPECT_EQ(group->decided, -1);
    EXPECT_EQ(menu->ChosenId(), -1);
    h.main().modal = 0;
}

// The engine's choice sounds: open when the menu is made, over / click / cancel for the group.
TEST_F(ChoiceMenuTest, PlaysTheEngineChoiceSounds) {
    CAdvScript* engine = h.engine();
    ASSERT_NE(engine, nullptr);
    const int open = 6, over = 8, click = 9, cancel = 10;
    for (int i : {open, over, click, cancel}) {
        Wav("se\\choice" + std::to_string(i) + ".wav");
        ASSERT_TRUE(engine->systemSounds[size_t(i)].Load("se\\choice" + std::to_string(i) + ".wav"));
    }
    CAdvSelect* menu = NewMenu();
    EXPECT_TRUE(Heard(engine->systemSounds[open]));
    menu->AddChoice(0, "sel\\a.png", "sel\\a_on.png", 20, 40);
    CSpriteButtonCtrl* group = menu->Control();
    EXPECT_EQ(group->cursorSound, &engine->systemSounds[over]);
    EXPECT_EQ(group->decideSound, &engine->systemSounds[click]);
    EXPECT_EQ(group->closeSound, &engine->systemSounds[cancel]);
    Frames(31);
    plat::test::SetMouse(kMenuX + 30, kMenuY + 50, plat::MouseLeft);
    Frame();
    EXPECT_TRUE(Heard(engine->systemSounds[over]));
    EXPECT_TRUE(Heard(engine->systemSounds[click]));
}

// A menu deleted before a decision (a load, the run-state reset) takes its waiting group with it;
// a decided group stays to fade out.
TEST_F(ChoiceMenuTest, AMenuDeletedEarlyTakesItsUndecidedGroup) {
    CAdvSelect* menu = NewMenu();
    menu->AddChoice(0, "sel\\a.png", "sel\\a_on.png", 20, 40);
    TaskHandle group = menu->Control()->Handle();
    TaskHandle button = menu->Control()->Button(0)->Handle();
    Frames(35);
    delete menu;
    EXPECT_FALSE(group);
    EXPECT_FALSE(button);

    menu = NewMenu();
    menu->AddChoice(0, "sel\\a.png", "sel\\a_on.png", 20, 40);
    group = menu->Control()->Handle();
    Frames(35);
    plat::test::SetMouse(kMenuX + 30, kMenuY + 50, plat::MouseLeft);
    Frame();
    plat::test::SetMouse(kMenuX + 30, kMenuY + 50, 0);
    delete menu;
    EXPECT_TRUE(group);
    Frames(60);
    EXPECT_FALSE(group);
}

// The veil is black at its alpha over the whole screen; without the flag nothing is drawn.
TEST_F(ChoiceMenuTest, VeilDarkensTheWholeScreen) {
    struct Case {
        bool veil;
        uint32_t expected;
    };
    for (const Case& c : {Case{true, 0x7F7F7F}, Case{false, 0xFFFFFF}}) {
        CAdvSelect* menu = NewMenu(c.veil, "");
        Frames(30);
        ClearScreen(0xFFFFFF);
        menu->Draw();
        for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 479}, std::pair{320, 240}}) {
            const uint32_t p = Pixel(x, y);
            EXPECT_NEAR(int(p & 255), int(c.expected & 255), 2) << c.veil << " " << x << "," << y;
            EXPECT_EQ(p >> 16, p & 255) << "grey";
        }
        delete menu;
    }
}

// Picture choices whose pictures do not load: GSELECT's buttons and the choice menu's (both its
// forms) stay as plain boxes with the picture's name, drawn where the pictures would stand, and
// answer the mouse, the keys and the pad.
class MissingChoicePictures : public vgtest::PictureScreensTest {};

TEST_F(MissingChoicePictures, PictureChoicesStayChoosableAsPlainBoxes) {
    struct Command {
        const char* name;
        const char* line;
        int secondX, secondY;  // a point inside the second box once the choice stands
    };
    const Command commands[] = {
        {"GSELECT", "GSELECT V, \"gone\\a.png\", \"gone\\a_on.png\", \"gone\\b.png\", \"\"", 150 + 20,
         200 + 15},
        {"GBASESELECT_CUSTOM",
         "GBASESELECT_CUSTOM V, \"gone\\base.png\", 100, 60, 20, 40, 0, 80, \"gone\\a.png\", \"\", "
         "\"gone\\b.png\"",
         100 + 20 + 20, 60 + 40 + 80 + 15},
        {"GBASESELECT", "GBASESELECT V, \"gone\\a.png\", \"\", \"gone\\b.png\"", -1, -1},
    };
    struct Input {
        const char* name;
        std::function<void(int, int)> choose;  // chooses the second box at (x, y)
    };
    const auto tap = [this](const std::function<void(bool)>& hold) {
        hold(true);
        h.RunFrames(1);
        hold(false);
        h.RunFrames(1);
    };
    const auto down = [&] { tap([](bool on) { plat::test::SetKey(plat::key::Down, on); }); };
    const Input inputs[] = {
        {"mouse", [this](int x, int y) { Click(x, y); }},
        {"keys",
         [&](int, int) {
             // The first press may only bring the focus up; the focus then stays on the last box.
             down();
             down();
             down();
             tap([](bool on) { plat::test::SetKey(plat::key::Z, on); });
         }},
        {"pad",
         [&](int, int) {
             for (int i = 0; i < 3; ++i)
                 tap([](bool on) { plat::test::SetPadDirections(on ? plat::pad::Down : 0); });
             tap([](bool on) { plat::test::SetPadButton(1, on); });
         }},
    };
    // One scenario asks each choice once for each input, in this order, storing each answer apart.
    std::string scenario;
    int k = 0;
    for (const Command& c : commands)
        for (size_t i = 0; i < std::size(inputs); ++i)
            scenario += "V = -1\r\n" + std::string(c.line) + "\r\nR" + std::to_string(k++) + " = V + 10\r\n";
    scenario += "WAIT 100000\r\n";
    plat::test::SetPadConnected(true);
    Start("", scenario);
    CAdvScript& engine = *h.engine();
    k = 0;
    for (const Command& c : commands) {
        for (const Input& in : inputs) {
            SCOPED_TRACE(std::string(c.name) + " by " + in.name);
            h.RunFrames(45);  // the menu has slid in; the group takes decisions
            CSpriteButtonCtrl* group = nullptr;
            if (std::string(c.name) == "GSELECT") {
                group = engine.ButtonGroup();
            } else if (auto* menu = dynamic_cast<CAdvSelect*>(engine.choiceMenu.GetTask())) {
                group = menu->Control();
            }
            ASSERT_NE(group, nullptr);
            CButton* second = group->Button(1);
            ASSERT_NE(second, nullptr) << "the second box is there";
            ASSERT_NE(group->Button(0), nullptr);
            EXPECT_EQ(second->label.sourceText, "b.png");
            EXPECT_GE(second->GetWidth(), 120);
            const int x = c.secondX >= 0 ? c.secondX : int(second->GetX()) + 20;
            const int y = c.secondY >= 0 ? c.secondY : int(second->GetY()) + 15;
            EXPECT_NEAR(second->GetX() + 20, x, 0.5);
            EXPECT_NEAR(second->GetY() + 15, y, 0.5);
            ClearScreen(0);
            group->Draw();
            for (int i = 0; i < CSpriteButtonCtrl::kSlots; ++i)
                if (CButton* b = group->Button(i)) b->Draw();
            EXPECT_NE(Pixel(x, y), 0u) << "the box is drawn";
            in.choose(x, y);
            h.RunFrames(40);
            EXPECT_EQ(engine.GetVariable("R" + std::to_string(k++)), 11.0) << "the second box answered";
            ReleaseInput();
        }
    }
}

}  // namespace
