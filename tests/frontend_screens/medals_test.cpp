// Medals: the award (numbers, owned medals, playback, the system save file), the banner's rise,
// sparkles and fade, and the medal gallery against a system save with most medals owned.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "adv/screens/effects/small_effects.h"
#include "frontend/medals/medals.h"
#include "platform/gfx/image.h"
#include "tests/frontend_screens/front_end_fixture.h"

namespace {

using tolvimar::CGetMedal;
using tolvimar::CMedal;
using tolvimar::CMedalHolder;

// Whether a loaded picture came from the data file `name` (loaded names are whole lower-case paths).
bool LoadedFrom(const CSurface& picture, std::string name) {
    // Only ASCII A to Z are lowered, in the by-value copy, so callers may pass mixed-case names
    // such as the gallery's own picture paths.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // Suffix match: a loaded name ending in "system\\medalholder\\medal_empty.png" matches that
    // argument, and a picture that never loaded matches nothing.
    return picture.loaded && picture.name.size() >= name.size() &&
           picture.name.compare(picture.name.size() - name.size(), name.size(), name) == 0;
}

class Medals : public frontendtest::FrontEnd {
protected:
    // Playback is switched off on teardown too, so an assertion that fails inside a playback case
    // cannot leave the replay stream playing for the next test.
    ~Medals() override { SetPlayback(false); }
    // Only the replay of the current input stream is changed.
    void SetPlayback(bool on) { M().input.replays[M().input.currentStream].playback = on; }
    void ClearMedals() {
        // Clears every slot in memory only; the file on disk changes just when Save runs.
        for (size_t i = 0; i < globalflag::kMedalCount; ++i) M().globalFlag.SetMedal(int(i), 0);
    }
};

// 3 prior flags × 2 playback states × 5 numbers × 2 award routes gives 60 cases, each starting
// from an empty table and no banners.
TEST_F(Medals, AwardSetsOnlyNewMedalsOfTheTableOutsidePlaybackAndWritesTheSave) {
    for (int before : {0, 1, 2}) {
        for (bool playback : {false, true}) {
            for (int n : {3, 45, 99, 100, -1}) {
                for (bool byScript : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "flag " << before << " playback " << playback << " n "
                                                    << n << (byScript ? " by script" : ""));
                    // Banners left by the previous case are killed so the banner count below sees
                    // only this case's award.
                    KillTasksOfKind(CGetMedal::kTaskKind);
                    ClearMedals();
                    // -1 and 100 lie outside the table, so nothing is stored for them; 99 is
                    // stored but lies past the awardable range tested below.
                    if (n >= 0 && n <= 99) M().globalFlag.SetMedal(n, uint8_t(before));
                    // The file is written first, so the later file check can only pass if the
                    // award itself writes it again.
                    M().globalFlag.Save();
                    SetPlayback(playback);
                    if (byScript)
                        ASSERT_TRUE(Run("System_GetMedal(" + std::to_string(n) + ")"));
                    else
                        AwardMedal(n);
                    SetPlayback(false);
                    // A medal is won only for 0..45, only when not yet owned and only outside
                    // playback; e.g. n 45 with flag 0 and no playback wins, n 99 never does, and a
                    // flag of 1 or 2 stays as it is.
                    const bool won = n >= 0 && n <= 45 && before == 0 && !playback;
                    if (n >= 0 && n <= 99) {
                        EXPECT_EQ(M().globalFlag.GetMedal(n), won ? 2 : before);
                        EXPECT_EQ(SavedMedal(n), won ? 2 : before) << "the file follows at once";
                    }
                    // At most one slot is set per case, so the count is 1 when the slot was
                    // already set or was just won, and 0 for numbers outside the table.
                    EXPECT_EQ(M().globalFlag.CountMedals(), (n >= 0 && n <= 99 && (won || before)) ? 1 : 0);
                    EXPECT_EQ(Count<CGetMedal>(), won ? 1 : 0);
                }
            }
        }
    }
}

TEST_F(Medals, BannerRisesSlowingThenFadesAndShedsSparklesEveryFourthFrame) {
    ClearMedals();
    ASSERT_TRUE(AwardMedal(7));
    CGetMedal* banner = First<CGetMedal>();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->picture.loaded);
    EXPECT_EQ(banner->x, 512.0f);
    EXPECT_EQ(banner->y, 600.0f);
    // The handle outlives the banner, so it tells when the banner has removed itself.
    const TaskHandle handle = banner->Handle();
    // The recurrence, worked out apart: speed v0 = 8, v(n) = v(n-1) x 0.952381, y(n) = y(n-1) - v(n).
    float v = 8.0f, y = 600.0f;
    // The expected path is computed in float with the same operations and order, so
    // EXPECT_FLOAT_EQ holds; frame 1 gives v ≈ 7.619 and y ≈ 592.381.
    for (int frame = 1; frame <= 60; ++frame) {
        v *= 0.952381f;
        y -= v;
        UpdateAllTasks();
        // A sparkle appears on frames 4, 8, 12 and so on; killing it every frame keeps the count
        // at 0 or 1.
        EXPECT_EQ(Count<CStarEffect2>(), frame % 4 == 0 ? 1 : 0) << frame;
        if (frame == 1 || frame == 10 || frame == 60) {
            EXPECT_FLOAT_EQ(banner->y, y) << frame;
        }
        KillTasksOfKind(CStarEffect2::kTaskKind);
    }
    // The rise is bounded by the geometric sum 8 × 0.952381 / (1 − 0.952381) ≈ 160, and after 60
    // frames it already exceeds 150.
    EXPECT_GT(600.0f - banner->y, 150.0f) << "about 160 pixels once the speed has died away";
    // Behind a pause menu (a modal screen) the banner holds still: no step, no sparkle.
    const float held = banner->y;
    M().modal = 1;
    for (int i = 0; i < 8; ++i) UpdateAllTasks();
    M().modal = 0;
    EXPECT_EQ(banner->frame, 60);
    EXPECT_EQ(banner->y, held);
    EXPECT_EQ(Count<CStarEffect2>(), 0);
    // The frame counter resumes at 61, so the fourth update reaches 64, a multiple of four.
    UpdateAllTasks();
    UpdateAllTasks();
    UpdateAllTasks();
    UpdateAllTasks();  // frame 64: a sparkle
    EXPECT_EQ(Count<CStarEffect2>(), 1);
    for (int frame = 65; frame <= 240; ++frame) UpdateAllTasks();
    // Alpha stays full through frame 240.
    EXPECT_EQ(banner->alpha, 1.0f);
    // Frame 241 is the first fading step.
    UpdateAllTasks();
    EXPECT_FLOAT_EQ(banner->alpha, 0.95f);
    int more = 0;
    // Bounded at 40 updates so a banner that never ends cannot hang the test.
    while (handle && more < 40) {
        UpdateAllTasks();
        ++more;
    }
    EXPECT_FALSE(handle);
    // From 0.95, 19 more steps of 0.05 reach zero, when the banner is gone.
    EXPECT_EQ(more, 19) << "twenty steps of 0.05";
}

TEST_F(Medals, BannersOfOneFrameStartTogether) {
    ClearMedals();
    // Three awards in one frame; each banner starts at the same point rather than being stacked.
    for (int n : {12, 30, 43}) AwardMedal(n);
    std::vector<CGetMedal*> banners;
    ForEachTaskOfKind(CGetMedal::kTaskKind, [&](Task* t) { banners.push_back(dynamic_cast<CGetMedal*>(t)); });
    ASSERT_EQ(banners.size(), 3u);
    for (CGetMedal* b : banners) {
        EXPECT_EQ(b->x, 512.0f);
        EXPECT_EQ(b->y, 600.0f);
    }
}

class MedalGallery : public Medals {
protected:
    // Medals 0..44 owned, every third new; 45 not owned.
    void OwnAllButTheLast() {
        ClearMedals();
        // A stored 2 marks a new medal and 1 a seen one: medals 0, 3, …, 42 (15 of them) are new.
        for (int i = 0; i < 45; ++i) M().globalFlag.SetMedal(i, i % 3 == 0 ? 2 : 1);
    }
};

TEST_F(MedalGallery, OpeningAwardsTheLastMedalAndTurnsNewMedalsSeen) {
    OwnAllButTheLast();
    // With 0..44 owned, building the gallery awards medal 45, so one banner appears.
    auto* gallery = new CMedalHolder();
    EXPECT_EQ(Count<CGetMedal>(), 1) << "medal 45's banner";
    for (int i = 0; i < CMedalHolder::kCells; ++i) {
        SCOPED_TRACE(i);
        CMedal* cell = gallery->Cell(i);
        ASSERT_NE(cell, nullptr);
        // Opening turns every 2 into 1, including medal 45, which was just awarded as 2.
        EXPECT_EQ(M().globalFlag.GetMedal(i), 1);
        const bool wasNew = i == 45 || i % 3 == 0;
        EXPECT_EQ(cell->newMarker != nullptr, wasNew);
        EXPECT_TRUE(LoadedFrom(cell->picture, tolvimar::MedalPicturesOf(i).medal));
        EXPECT_TRUE(LoadedFrom(cell->text, tolvimar::MedalPicturesOf(i).text));
        // Twelve columns 75 px apart from x 64 and rows 79 px apart from y 24; e.g. cell 45 is
        // column 9, row 3: (739, 261).
        EXPECT_EQ(cell->x, float(64 + 75 * (i % 12)));
        EXPECT_EQ(cell->y, float(24 + 79 * (i / 12)));
    }
    EXPECT_EQ(SavedMedal(0), 2) << "not written before the gallery is left";
    h.RunFrames(60);
    Tap(plat::key::X);
    EXPECT_EQ(gallery->leaving, 1);
    // 55 frames after the cancel the gallery and its cells are gone, the title is back, and the
    // file now holds 1 for all 46 medals.
    h.RunFrames(55);
    EXPECT_EQ(Count<CMedalHolder>(), 0);
    EXPECT_EQ(Count<CMedal>(), 0);
    EXPECT_EQ(Count<tolvimar::CTitle>(), 1);
    const std::vector<uint8_t> record = SavedRecord();
    ASSERT_FALSE(record.empty());
    for (int i = 0; i < 46; ++i) EXPECT_EQ(record[globalflag::kMedals + size_t(i)], 1) << i;
}

TEST_F(MedalGallery, UnownedCellsShowTheEmptyPictureAndTheHintUnlessShowAllIsOn) {
    ClearMedals();
    M().globalFlag.SetMedal(0, 1);
    auto* gallery = new CMedalHolder();
    // With only medal 0 owned, opening awards nothing.
    EXPECT_EQ(Count<CGetMedal>(), 0);
    EXPECT_EQ(M().globalFlag.GetMedal(45), 0);
    EXPECT_TRUE(LoadedFrom(gallery->Cell(1)->picture, "system\\medalholder\\medal_empty.png"));
    EXPECT_TRUE(LoadedFrom(gallery->Cell(1)->text, tolvimar::MedalPicturesOf(1).hint));
    h.RunFrames(60);
    const plat::gfx::Surface* screen = plat::gfx::LookupSurface(M().mainSurface);
    ASSERT_NE(screen, nullptr);
    auto pixel = [screen](float x, float y) {
        // The top byte is masked off so only the colour is compared.
        return screen->pixels[int(y) * screen->stride + int(x)] & 0xFFFFFFu;
    };
    for (int i : {0, 1, 13}) {
        SCOPED_TRACE(i);
        CMedal* cell = gallery->Cell(i);
        uint32_t expected = 0;
        ASSERT_TRUE(cell->picture.GetPixel(8, 8, &expected));
        // Cells are drawn offset by (15, 81); cells 0, 1 and 13 cover an owned cell, an empty cell
        // and a second-row cell.
        EXPECT_EQ(pixel(15 + cell->x + 8, 81 + cell->y + 8), expected & 0xFFFFFFu);
    }
    uint32_t owned = 0, empty = 0;
    gallery->Cell(0)->picture.GetPixel(8, 8, &owned);
    gallery->Cell(1)->picture.GetPixel(8, 8, &empty);
    // The owned and empty pictures differ at the sampled point, so the screen checks above can
    // tell them apart.
    EXPECT_NE(owned, empty);
    KillTasksOfKind(CMedalHolder::kTaskKind);

    // Show-all is global config that outlives the test, so it is set back to 0 below.
    g_GlobalConfig->viewAll = 1;
    gallery = new CMedalHolder();
    EXPECT_TRUE(LoadedFrom(gallery->Cell(1)->picture, tolvimar::MedalPicturesOf(1).medal));
    EXPECT_EQ(M().globalFlag.GetMedal(1), 0) << "show-all owns nothing";
    g_GlobalConfig->viewAll = 0;
    EXPECT_TRUE(h.Boxes().empty());
}

TEST_F(MedalGallery, CursorMovesByArrowsAndStaysInsideTheCells) {
    ClearMedals();
    auto* gallery = new CMedalHolder();
    h.RunFrames(2);
    // Moves go by 12 per row and clamp at the ends: 3 Up gives 0, 40 Down gives 45 (52 is past the
    // last cell), and 45 Right or Down stays put.
    const struct {
        int from, key, to;
    } moves[] = {
        {0, plat::key::Right, 1},   {0, plat::key::Left, 0},   {3, plat::key::Down, 15},
        {3, plat::key::Up, 0},      {20, plat::key::Up, 8},    {45, plat::key::Down, 45},
        {45, plat::key::Right, 45}, {40, plat::key::Down, 45},
    };
    for (const auto& m : moves) {
        gallery->cursor = m.from;
        Tap(m.key);
        EXPECT_EQ(gallery->cursor, m.to) << m.from << " key " << m.key;
        EXPECT_EQ(gallery->Cell(m.to)->selected, 1);
    }
}

TEST_F(MedalGallery, CellHitTestIsStrictOnEverySide) {
    ClearMedals();
    auto* gallery = new CMedalHolder();
    CMedal* cell = gallery->Cell(0);
    // Screen position of the cell, using the same (15, 81) drawing offset.
    const int left = int(15 + cell->x), top = int(81 + cell->y);
    const int w = cell->picture.width, hgt = cell->picture.height;
    // Inside points hit; the exact left and top edges and the points at width and height past them
    // miss.
    EXPECT_TRUE(cell->HitTest(left + 1, top + 1));
    EXPECT_TRUE(cell->HitTest(left + w - 1, top + hgt - 1));
    EXPECT_FALSE(cell->HitTest(left, top + 1));
    EXPECT_FALSE(cell->HitTest(left + 1, top));
    EXPECT_FALSE(cell->HitTest(left + w, top + 1));
    EXPECT_FALSE(cell->HitTest(left + 1, top + hgt));
    // Centred, the box is centred on the position: (left, top) hits and a point half a width to
    // the left lies on the edge, which misses.
    cell->centred = 1;
    EXPECT_TRUE(cell->HitTest(left, top));
    EXPECT_FALSE(cell->HitTest(left - w / 2, top));
    cell->hitTestable = 0;
    EXPECT_FALSE(cell->HitTest(left, top));
}

}  // namespace
