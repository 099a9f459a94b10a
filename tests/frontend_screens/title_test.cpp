// The title screen: its start prompt and the menus it opens, every menu path to its screen after
// the fade to black, cancel paths, entries whose screen is not there, the attract movie cycle,
// the hidden sequences, the exit and what the first frames show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/screens/slots/settings_screen.h"
#include "core/config/global_config.h"
#include "core/file/file_preload.h"
#include "core/save/game_data.h"
#include "frontend/galleries/galleries.h"
#include "frontend/medals/medals.h"
#include "frontend/option/option_screen.h"
#include "frontend/ranking/ranking_screen.h"
#include "frontend/title/title.h"
#include "media/button/button.h"
#include "media/button/button_ctrl.h"
#include "platform/gfx/image.h"
#include "shooting/adventure.h"
#include "shooting/scenery/overlays.h"
#include "tests/frontend_screens/front_end_fixture.h"
#include "tests/support/theora_encode.h"

using frontendtest::g_opened;
using tolvimar::CTitle;

namespace {

class Title : public frontendtest::FrontEnd {
protected:
    // Every test here sees the recorders, so deciding an entry only appends its name to g_opened.
    Title() { RecordDestinations(); }
    // A title whose start prompt has taken decide: its main menu is open and takes input.
    CTitle* OpenMainMenu() {
        g_StageSeams.createTitle(true);
        CTitle* title = First<CTitle>();
        EXPECT_NE(title, nullptr);
        // A decide before this many frames is ignored as a menu press (see the first test).
        h.RunFrames(CTitle::kMenuInputFrames);
        Tap(plat::key::Z);
        // The button control delays its decide; one frame more lets the state change.
        h.RunFrames(CSpriteButtonCtrl::kDecideDelay + 1);
        EXPECT_EQ(title->state, CTitle::kMainMenu);
        return title;
    }
    // Moves the open menu's keyboard focus onto entry i and decides it.
    void Choose(int entry) {
        // The first Down lands on entry 1; entry 0 is reached by going Up from there, and each
        // further Down adds one, so entry 3 takes three Downs.
        Tap(plat::key::Down);
        if (entry == 0) Tap(plat::key::Up);
        for (int i = 1; i < entry; ++i) Tap(plat::key::Down);
        Tap(plat::key::Z);
    }
    // Frames until the screen is black and one more (the title then opens its destination).
    void RunToBlack() {
        // At most 200 frames; the assertion fails if the fade never reaches black.
        for (int i = 0; i < 200 && M().fadeValue != -1.0f; ++i) h.RunFrames(1);
        ASSERT_EQ(M().fadeValue, -1.0f);
    }
};

TEST_F(Title, DecideBeforeFrame30IsIgnoredButTheMenuOpensAfterwardWithFiveButtons) {
    g_StageSeams.createTitle(false);
    CTitle* title = First<CTitle>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(M().fadeValue, -1.0f) << "the title fades in from black";
    h.RunFrames(10);
    // Around frame 10 the press does not open the menu, yet it counts as the first step of a
    // hidden sequence.
    Tap(plat::key::Z);
    EXPECT_EQ(title->state, CTitle::kPrompt);
    EXPECT_EQ(title->sequenceProgress, 1) << "the early press still counts for the hidden sequences";
    h.RunFrames(40);
    // 10 + 2 (the tap) + 40 = 52 frames, past the 50-frame fade-in.
    EXPECT_EQ(M().fadeValue, 0.0f) << "faded in over 50 frames";
    Tap(plat::key::Z);
    ASSERT_EQ(title->state, CTitle::kMainMenu);
    auto* control = title->Control();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, 1);
    for (int i = 0; i < CTitle::kMainButtons; ++i) {
        CButton* b = control->Button(i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->x, 50.0f);
        // Buttons are 40 px apart from y 290, so button 4 sits at 450.
        EXPECT_EQ(b->y, 290.0f + 40.0f * i);
    }
    // There is no sixth button.
    EXPECT_EQ(control->Button(CTitle::kMainButtons), nullptr);
}

TEST_F(Title, EveryMenuPathOpensItsScreenOnceTheScreenIsBlack) {
    // Main entries 2 and 3 open the extra and bonus submenus; entries 0 and 1 both open the slots,
    // entry 1 with ex mode 1.
    const struct {
        int mainEntry;
        int subEntry;  // -1: the main entry itself leads there
        const char* opened;
        int exMode;
    } paths[] = {
        {0, -1, "slots", 0}, {1, -1, "slots", 1}, {2, 0, "stage select", 0}, {2, 1, "ranking", 0},
        {2, 2, "medals", 0}, {2, 3, "option", 0}, {3, 0, "tutorial", 0},     {3, 1, "pictures", 0},
        {3, 2, "scenes", 0}, {3, 3, "gohan", 0},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.opened);
        g_opened.clear();
        // Set again each round because the option path clears it.
        g_FilePreloadEnabled = 1;
        CTitle* title = OpenMainMenu();
        const TaskHandle handle = title->Handle();
        Choose(p.mainEntry);
        if (p.subEntry >= 0) {
            // The submenu appears only after the decide delay.
            h.RunFrames(CSpriteButtonCtrl::kDecideDelay + 1);
            ASSERT_EQ(title->state, p.mainEntry == 2 ? CTitle::kExtraMenu : CTitle::kBonusMenu);
            ASSERT_NE(title->Control(), nullptr);
            Choose(p.subEntry);
        }
        EXPECT_EQ(M().fadeTarget, -1.0f);
        EXPECT_FLOAT_EQ(M().fadeSpeed, 0.01f) << "the title fades out over 100 frames";
        EXPECT_TRUE(g_opened.empty()) << "nothing opens before black";
        RunToBlack();
        // The destination opens on the frame after the screen is black.
        h.RunFrames(1);
        EXPECT_EQ(g_opened, std::vector<std::string>{p.opened});
        EXPECT_FALSE(handle) << "the title is gone";
        EXPECT_EQ(Count<CTitle>(), 0);
        EXPECT_EQ(g_GameData->GetExMode(), p.exMode);
        const bool option = p.mainEntry == 2 && p.subEntry == 3;
        EXPECT_EQ(g_FilePreloadEnabled, option ? 0 : 1) << "only the option entry stops preload stepping";
        if (option) {
            EXPECT_EQ(M().fadeTarget, 0.0f) << "the option screen comes in fading";
        }
        // The fade is reset so the next round's title starts from a known state.
        M().fadeValue = M().fadeTarget = 0.0f;
    }
    g_FilePreloadEnabled = 1;
}

TEST_F(Title, AnEntryWhoseScreenIsMissingOffersTheSameMenuAgain) {
    // Main entry 0 and bonus entry 1 now have no screen.
    tolvimar::g_TitleDestinations.saveSlots = nullptr;
    tolvimar::g_TitleDestinations.pictureGallery = nullptr;
    CTitle* title = OpenMainMenu();
    Choose(0);
    h.RunFrames(2);
    // The missing screen starts no fade-out, and the title offers a new main menu instead.
    EXPECT_EQ(title->state, CTitle::kMainMenu);
    EXPECT_NE(M().fadeTarget, -1.0f);
    ASSERT_NE(title->Control(), nullptr) << "a new main menu";
    h.RunFrames(CSpriteButtonCtrl::kDecideDelay + 1);
    Choose(3);  // bonus
    h.RunFrames(CSpriteButtonCtrl::kDecideDelay + 1);
    ASSERT_EQ(title->state, CTitle::kBonusMenu);
    Choose(1);
    // The same happens inside the bonus menu: it stays open and nothing is recorded.
    h.RunFrames(2);
    EXPECT_EQ(title->state, CTitle::kBonusMenu);
    EXPECT_TRUE(g_opened.empty());
    EXPECT_EQ(Count<CTitle>(), 1);
}

TEST_F(Title, CancelLeadsFromASubmenuToTheMainMenuAndFromThereToThePrompt) {
    CTitle* title = OpenMainMenu();
    Choose(2);
    h.RunFrames(CSpriteButtonCtrl::kDecideDelay + 1);
    ASSERT_EQ(title->state, CTitle::kExtraMenu);
    Tap(plat::key::X);
    EXPECT_EQ(title->state, CTitle::kMainMenu) << "not the prompt";
    h.RunFrames(CSpriteButtonCtrl::kDecideDelay + 1);
    Tap(plat::key::X);
    EXPECT_EQ(title->state, CTitle::kPrompt);
    // The frame counter restarts; the tap's two frames leave it at 2 at most.
    EXPECT_LE(title->frame, 2) << "the attract timer starts again";
    EXPECT_TRUE(g_opened.empty());
}

TEST_F(Title, ExitEndsTheProgramAfterTheFade) {
    OpenMainMenu();
    // Entry 4 is the exit: nothing opens and a quit is requested once the screen is black.
    Choose(4);
    RunToBlack();
    h.RunFrames(1);
    EXPECT_EQ(M().quitRequest, 1);
    EXPECT_EQ(Count<CTitle>(), 0);
    EXPECT_TRUE(g_opened.empty());
}

TEST_F(Title, IdleTitleCyclesThroughTheAttractMoviesAndDecideBringsThePromptBack) {
    ASSERT_EQ(g_GameData->GetFurthestStage(), 1) << "a new run has reached stage 1";
    const char* expected[] = {"movie\\opening.ogv", "movie\\tolv1.ogv", "movie\\opening_hardcore.ogv",
                              "movie\\tolv1.ogv"};
    // The cycle alternates the opening movies with the stage-1 movie, which follows from the
    // furthest stage being 1.
    for (int cycle = 0; cycle < 4; ++cycle) EXPECT_EQ(CTitle::AttractMovie(cycle), expected[cycle]) << cycle;

    // An idle minute, then the fade to black (decide during the fade brings the prompt back).
    const auto idleToBlack = [&](CTitle* title, bool decideFirst) {
        h.RunFrames(50);  // faded in
        // The frame counter jumps straight to the attract point instead of idling a whole minute.
        title->frame = CTitle::kAttractFrames;
        h.RunFrames(2);
        ASSERT_EQ(title->state, CTitle::kAttract);
        EXPECT_EQ(M().fadeTarget, -1.0f);
        // Decide during the attract fade returns to the prompt and fades back in; the idle is then
        // forced again.
        if (decideFirst) {
            Tap(plat::key::Z);
            EXPECT_EQ(title->state, CTitle::kPrompt);
            EXPECT_EQ(M().fadeTarget, 0.0f);
            title->frame = CTitle::kAttractFrames;
            h.RunFrames(2);
            ASSERT_EQ(title->state, CTitle::kAttract);
        }
        RunToBlack();
        h.RunFrames(1);
    };

    // The sample data has no movies: each is passed over, logged once in the run, and the title
    // comes back with its prompt, with no box.
    tolvimar::g_AttractCycle = 0;
    g_StageSeams.createTitle(true);
    // Stderr is captured to check how often each missing movie is logged.
    testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CTitle* title = First<CTitle>();
        ASSERT_NE(title, nullptr);
        const TaskHandle handle = title->Handle();
        idleToBlack(title, round == 0);
        EXPECT_TRUE(handle) << "the title stays";
        EXPECT_EQ(title->state, CTitle::kPrompt);
        EXPECT_EQ(M().fadeTarget, 0.0f);
        EXPECT_EQ(Count<tolvimar::COpening>(), 0);
        // Four movies, none present, all tried: the turn wraps from 4 back to 0.
        EXPECT_EQ(tolvimar::g_AttractCycle, 0) << "all four turns were tried";
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // tolv1.ogv comes up twice per cycle over two rounds, yet each name must appear only once,
    // logged with forward slashes.
    for (const char* name : {"opening.ogv", "tolv1.ogv", "opening_hardcore.ogv"}) {
        const size_t at = log.find(std::string("movie/") + name);
        EXPECT_NE(at, std::string::npos) << name << "\n" << log;
        EXPECT_EQ(log.find(std::string("movie/") + name, at + 1), std::string::npos)
            << name << " logged twice";
    }
    EXPECT_TRUE(h.Boxes().empty());

    // With the first stage's movie there, the missing opening is passed over and it plays.
    const std::vector<uint8_t> movie = videotest::EncodeTheora(32, 32, 240, 30, 1, 30, [](int, int, int) {
        return videotest::Yuv{128, 128, 128};
    });
    h.WriteDataFile("movie\\tolv1.ogv", std::string(movie.begin(), movie.end()));
    // The path cache is cleared so the new data file is found.
    plat::InvalidatePathCache();
    CTitle* title = First<CTitle>();
    ASSERT_NE(title, nullptr);
    const TaskHandle handle = title->Handle();
    idleToBlack(title, false);
    EXPECT_FALSE(handle) << "the title made way for the movie";
    ASSERT_EQ(Count<tolvimar::COpening>(), 1);
    EXPECT_TRUE(First<tolvimar::COpening>()->movie.loaded);
    // Turn 0 (opening, missing) is passed over and turn 1 plays, so the next turn is 2.
    EXPECT_EQ(tolvimar::g_AttractCycle, 2);
    EXPECT_TRUE(h.Boxes().empty());
}

TEST_F(Title, InputClassesFollowTheLastMatchingRow) {
    using namespace inputbit;
    const struct {
        uint32_t word, previous;
        int32_t cls;
    } rows[] = {
        {kUp, 0, 8},
        {kUp | kDecide, kUp, 10},  // decide went down: the later row wins
        {kUp | kRight, kUp, 6},
        {kUp, kUp, 0},           // nothing changed
        {kUp | kRapid, kUp, 8},  // another bit changed while up is held: an up step
        {kDown, kUp, 2},
        {0, kLeft, 0},  // a release
        {kCancel | kLeft, 0, 11},
    };
    // Each row sets the current and previous input words; the class is checked against the last
    // matching row.
    for (const auto& r : rows)
        EXPECT_EQ(CTitle::InputClass(r.word, r.previous), r.cls) << r.word << " " << r.previous;
}

TEST_F(Title, TheFirstHiddenSequenceTogglesShowAllAndSetsThreeFlags) {
    g_StageSeams.createTitle(true);
    CTitle* title = First<CTitle>();
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(g_GlobalConfig->viewAll, 0);
    // Eight directions, then cancel and decide twice; all are entered at the prompt.
    const int keys[] = {plat::key::Up,   plat::key::Up,    plat::key::Down, plat::key::Down,
                        plat::key::Left, plat::key::Right, plat::key::Left, plat::key::Right};
    auto enter = [&] {
        for (int k : keys) Tap(k);
        // Cancel, decide, cancel, decide, entered at the prompt: decide would open the menu
        // after frame 30, so the sequence is entered early.
        Tap(plat::key::X);
        Tap(plat::key::Z);
        Tap(plat::key::X);
        Tap(plat::key::Z);
    };
    enter();
    EXPECT_EQ(title->sequenceProgress, CTitle::kSequenceSteps);
    EXPECT_EQ(g_GlobalConfig->viewAll, 1);
    // Completion sets global flags 201 to 203 and leaves 200 alone.
    for (int flag : {201, 202, 203}) EXPECT_EQ(M().globalFlag.GetGlobal(flag), 1) << flag;
    EXPECT_EQ(M().globalFlag.GetGlobal(200), 0);

    // A wrong step restarts it; after a completed sequence the next class starts from zero.
    KillTasksOfKind(CTitle::kTaskKind);
    g_StageSeams.createTitle(true);
    title = First<CTitle>();
    Tap(plat::key::Up);
    Tap(plat::key::Left);
    // Left where the second Up was expected resets the progress to 0.
    EXPECT_EQ(title->sequenceProgress, 0);
    enter();
    EXPECT_EQ(g_GlobalConfig->viewAll, 0) << "a second completion toggles back";
    // Show-all is global config, so it is reset whatever the result.
    g_GlobalConfig->viewAll = 0;
}

TEST_F(Title, TheFirstFramesShowTheTitlePictureAndThePromptAt512By450) {
    g_StageSeams.createTitle(true);
    CTitle* title = First<CTitle>();
    ASSERT_NE(title, nullptr);
    // With the music kept, the title loads no movie.
    EXPECT_FALSE(title->movie.loaded) << "no title movie while the music is kept";
    EXPECT_TRUE(title->picture.loaded);
    EXPECT_TRUE(title->sprite.loaded);
    h.RunFrames(60);
    const plat::gfx::Surface* screen = plat::gfx::LookupSurface(M().mainSurface);
    ASSERT_NE(screen, nullptr);
    // The top byte is masked off so only the colour is compared.
    auto pixel = [screen](int x, int y) { return screen->pixels[y * screen->stride + x] & 0xFFFFFFu; };
    // The sample picture and the prompt's picture are 32 x 32 placeholders: the title picture at
    // the origin, the prompt's motion around (512, 450), nothing between them.
    EXPECT_NE(pixel(10, 10), 0u) << "the title picture";
    EXPECT_NE(pixel(512, 450), 0u) << "the prompt";
    EXPECT_EQ(pixel(700, 300), 0u);
    EXPECT_TRUE(h.Boxes().empty());
}

}  // namespace

namespace {

// The title's own destinations, as the front-end installs them: each opens its screen task.
class TitleToScreens : public frontendtest::FrontEnd {};

TEST_F(TitleToScreens, ExtraAndBonusEntriesOpenTheirScreens) {
    // Unlike the Title fixture, no recorders are installed, so the front-end's real opener
    // functions are checked.
    EXPECT_EQ(tolvimar::g_TitleDestinations.ranking, &tolvimar::OpenRankingScreen);
    EXPECT_EQ(tolvimar::g_TitleDestinations.pictureGallery, &tolvimar::OpenPictureGallery);
    EXPECT_EQ(tolvimar::g_TitleDestinations.sceneGallery, &tolvimar::OpenSceneGallery);
    // Script functions named tutorial and gohan yield three times each, so their sequences end
    // within a few frames.
    ASSERT_TRUE(
        Run("function tutorial() for i = 1, 3 do coroutine.yield() end end "
            "function gohan() for i = 1, 3 do coroutine.yield() end end"));
    const struct {
        int menu, entry;  // 2 extra, 3 bonus
        int kind;
        const char* name;
    } screens[] = {
        {2, 2, tolvimar::CMedalHolder::kTaskKind, "medals"},
        {2, 3, tolvimar::COption2::kTaskKind, "option"},
        {3, 0, tolvimar::CTutorial::kTaskKind, "tutorial"},
        {3, 3, tolvimar::CGohan::kTaskKind, "gohan"},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        g_StageSeams.createTitle(true);
        CTitle* title = First<CTitle>();
        ASSERT_NE(title, nullptr);
        const TaskHandle handle = title->Handle();
        h.RunFrames(CTitle::kMenuInputFrames);
        Tap(plat::key::Z);
        h.RunFrames(CSpriteButtonCtrl::kDecideDelay + 1);
        // Same navigation as Choose: the first Down lands on entry 1, so s.menu Downs reach main
        // entry s.menu.
        for (int step = 0; step < s.menu; ++step) Tap(plat::key::Down);
        Tap(plat::key::Z);
        h.RunFrames(CSpriteButtonCtrl::kDecideDelay + 1);
        Tap(plat::key::Down);
        if (s.entry == 0) Tap(plat::key::Up);
        for (int step = 1; step < s.entry; ++step) Tap(plat::key::Down);
        Tap(plat::key::Z);
        // Runs until the title has removed itself, for at most 200 frames.
        for (int i = 0; i < 200 && handle; ++i) h.RunFrames(1);
        ASSERT_FALSE(handle);
        bool found = false;
        // The task of the given kind must also be of the expected class, checked with
        // dynamic_cast.
        ForEachTaskOfKind(s.kind, [&](Task* t) {
            found = found ||
                    (std::string(s.name) == "medals"     ? dynamic_cast<tolvimar::CMedalHolder*>(t) != nullptr
                     : std::string(s.name) == "option"   ? dynamic_cast<tolvimar::COption2*>(t) != nullptr
                     : std::string(s.name) == "tutorial" ? dynamic_cast<tolvimar::CTutorial*>(t) != nullptr
                                                         : dynamic_cast<tolvimar::CGohan*>(t) != nullptr);
        });
        EXPECT_TRUE(found);
        // The bonus entries run a script sequence; ten frames cover its three yields, after which
        // the title returns.
        if (s.menu == 3) {
            // The sequence runs, then the title comes back.
            EXPECT_EQ(Count<tolvimar::CAdv>(), 1);
            h.RunFrames(10);
            EXPECT_EQ(Count<tolvimar::CAdv>(), 0);
            EXPECT_EQ(Count<CTitle>(), 1);
        }
        // Cleanup so the next round starts with a single new title, no modal screen and no fade.
        KillTasksOfKind(tolvimar::CMedalHolder::kTaskKind);
        KillTasksOfKind(tolvimar::COption2::kTaskKind);
        KillTasksOfKind(CSetting2::kKind);  // the option screen's settings screen holds the game
        KillTasksOfKind(CTitle::kTaskKind);
        M().modal = 0;
        M().fadeValue = M().fadeTarget = 0.0f;
    }
}

}  // namespace
