// The thumbnail grid driven by whole frames: which buttons a page build leaves, the last page,
// page turns by the page buttons, held directions and the wheel (wrapping both ways), the owner's
// choice and suspension, and the drawn page with its shadow.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "adv/screens/thumbnail_select.h"
#include "media/button/button_ctrl.h"
#include "platform/input/input_state.h"
#include "tests/adv_screens/picture_fixture.h"

namespace {

using vgtest::PictureScreensTest;

constexpr uint32_t kGridThumb = 0xFF40A0E0u, kShadow = 0xFF202020u, kPage = 0xFFE0E000u;
constexpr int kThumbW = 40, kThumbH = 30;

class Grid : public PictureScreensTest {
protected:
    void SetUp() override {
        PictureScreensTest::SetUp();
        Start();
        Solid("thumb\\t.png", kThumbW, kThumbH, kGridThumb);
        Solid("thumb\\shadow.png", kThumbW, kThumbH, kShadow);
        Solid("thumb\\page.png", 20, 20, kPage);
    }

    // A grid of n entries laid out columns x rows; every seventh entry is locked.
    CThumbnailSelect* Make(int n, int columns = 3, int rows = 3) {
        auto* g = new CThumbnailSelect();
        g->columns = columns;
        g->rows = rows;
        for (int i = 0; i < n; ++i) g->AddEntry("", "thumb\\t.png", i % 7 != 6);
        return g;
    }
    static std::set<int> Ids(const CThumbnailSelect& g) {
        std::set<int> ids;
        for (int id = 0; id < CSpriteButtonCtrl::kSlots; ++id)
            if (g.Control()->Button(id)) ids.insert(id);
        return ids;
    }
    static std::set<int> Range(int first, int last) {
        std::set<int> ids;
        for (int i = first; i <= last; ++i) ids.insert(i);
        return ids;
    }
    void Hold(int key, bool down) { plat::test::SetKey(key, down); }
};

TEST_F(Grid, PageBuildsShowTheEntriesOfTheCurrentPage) {
    std::set<int> nine = Range(0, 8);
    std::set<int> noFour = nine;
    noFour.erase(4);
    const struct {
        const char* what;
        int entries, columns, rows, page;
        int lastPage, builtPage;
        std::set<int> ids;
        int withoutPicture = -1;
    } cases[] = {
        {"nine fill one page", 9, 3, 3, 0, 0, 0, nine},
        {"the tenth opens a second page", 10, 3, 3, 1, 1, 1, {9}},
        {"no entries", 0, 3, 3, 0, 0, 0, {}},
        {"a page past the last shows the last", 10, 3, 3, 5, 1, 1, {9}},
        {"a negative page shows the first", 10, 3, 3, -3, 1, 0, nine},
        {"a cell without a picture stays empty", 9, 3, 3, 0, 0, 0, noFour, 4},
        {"no columns: nothing, and no division by zero", 10, 0, 3, 0, 0, 0, {}},
        {"no rows", 10, 3, 0, 0, 0, 0, {}},
        {"entries from 100 on are never shown", 150, 4, 5, 4, 4, 4, Range(80, 99)},
        {"nor counted as pages", 150, 4, 5, 6, 4, 4, Range(80, 99)},
    };
    for (const auto& c : cases) {
        CThumbnailSelect* g = Make(c.entries, c.columns, c.rows);
        if (c.withoutPicture >= 0) g->entries[size_t(c.withoutPicture)].picture.clear();
        g->SetNextPageButton("thumb\\page.png", 600, 200);
        g->SetPrevPageButton("thumb\\page.png", 10, 200);
        EXPECT_EQ(g->lastPage, c.lastPage) << c.what;
        g->currentPage = c.page;
        g->BuildPage();
        EXPECT_EQ(g->currentPage, c.builtPage) << c.what;
        std::set<int> expected = c.ids;
        expected.insert({100, 101});  // the page buttons stay
        EXPECT_EQ(Ids(*g), expected) << c.what;
        g->DeleteWithChild();
    }

    // Cells run across, then down, from the origin; locked entries are disabled; labels only on
    // buttons that exist.
    CThumbnailSelect* g = Make(8);
    g->entries[1].label = "One";
    g->entries[2].label = "Two";
    g->entries[2].picture.clear();
    g->BuildPage();
    CSpriteButtonCtrl* control = g->Control();
    EXPECT_FLOAT_EQ(control->Button(4)->x, 180 + 212);
    EXPECT_FLOAT_EQ(control->Button(4)->y, 130 + 128);
    EXPECT_EQ(control->Button(1)->hasLabel, 1);
    EXPECT_EQ(control->Button(0)->hasLabel, 0);
    EXPECT_EQ(control->Button(6)->enabled, 0);
    EXPECT_EQ(control->Button(5)->shadow, 1);
    for (int i = 0; i < 600; ++i) g->AddEntry("", "thumb\\t.png", true);
    EXPECT_EQ(g->entryCount, CThumbnailSelect::kMaxEntries);
    g->DeleteWithChild();
    EXPECT_EQ(FindTaskOfKind(CThumbnailSelect::kKind), false);
}

// A held direction turns a page, then the input is locked for 30 frames: 62 frames of held down
// turn twice, in frames 1 and 32.
TEST_F(Grid, AHeldDirectionTurnsAPageEveryThirtyOneFrames) {
    CThumbnailSelect* g = Make(40);  // pages 0..4
    g->BuildPage();
    std::vector<int> turns;
    Hold(plat::key::Down, true);
    for (int frame = 1; frame <= 62; ++frame) {
        const int before = g->currentPage;
        h.RunFrames(1);
        if (g->currentPage != before) turns.push_back(frame);
    }
    Hold(plat::key::Down, false);
    EXPECT_EQ(turns, (std::vector<int>{1, 32}));
    EXPECT_EQ(g->currentPage, 2);
    EXPECT_EQ(Ids(*g), Range(18, 26));
    EXPECT_EQ(g->Control()->GetPriority(), CThumbnailSelect::kControlPriority);
}

// Up and down wrap, whatever the page buttons' states; held together only up counts. The page
// buttons are enabled only where they lead somewhere, and a click on one turns the page once.
TEST_F(Grid, PagesWrapBothWaysAndThePageButtonsFollowThePage) {
    CThumbnailSelect* g = Make(20);  // pages 0..2
    g->SetNextPageButton("thumb\\page.png", 600, 200);
    g->SetPrevPageButton("thumb\\page.png", 10, 200);
    g->BuildPage();
    CSpriteButtonCtrl* control = g->Control();
    h.RunFrames(1);
    EXPECT_EQ(control->Button(101)->enabled, 0);
    EXPECT_EQ(control->Button(100)->enabled, 1);
    const struct {
        const char* what;
        bool up, down;
        int page;
    } steps[] = {
        {"up from the first page wraps to the last", true, false, 2},
        {"down from the last wraps to the first", false, true, 0},
        {"both held: up only", true, true, 2},
        {"up", true, false, 1},
    };
    for (const auto& s : steps) {
        Hold(plat::key::Up, s.up);
        Hold(plat::key::Down, s.down);
        h.RunFrames(1);
        Hold(plat::key::Up, false);
        Hold(plat::key::Down, false);
        EXPECT_EQ(g->currentPage, s.page) << s.what;
        h.RunFrames(31);  // the lock
        EXPECT_EQ(g->currentPage, s.page) << s.what;
    }
    EXPECT_EQ(control->Button(101)->enabled, 1);
    EXPECT_EQ(control->Button(100)->enabled, 1);

    // The next-page button: the group reports 100, the grid turns in its next update.
    plat::test::SetMouse(610, 210, 0);
    h.RunFrames(1);
    plat::test::SetMouse(610, 210, plat::MouseLeft);
    h.RunFrames(1);
    EXPECT_EQ(control->decided, 100);
    EXPECT_EQ(g->TakeChoice(), -1) << "page buttons are no choice";
    plat::test::SetMouse(610, 210, 0);
    h.RunFrames(1);
    EXPECT_EQ(g->currentPage, 2);
    EXPECT_EQ(control->decided, -1);
    EXPECT_EQ(control->decidedLatch, 0);
    h.RunFrames(1);  // the page buttons' states follow at the next update
    EXPECT_EQ(control->Button(100)->enabled, 0);
    EXPECT_EQ(Ids(*g), (std::set<int>{18, 19, 100, 101}));

    // The wheel turns like the directions.
    h.RunFrames(29);
    plat::detail::AddWheel(-1);
    h.RunFrames(1);
    EXPECT_EQ(g->currentPage, 0);
}

// An owner above the grid sees the chosen entry in the frame of the choice, suspends the group
// while it shows it, then resumes; the grid turns no page meanwhile.
class StubOwner : public Task {
public:
    explicit StubOwner(CThumbnailSelect* grid) : grid_(grid) { SetPriority(20000.0f); }
    void Update() override {
        if (showing > 0) {  // showing the entry: the group keeps its decision meanwhile
            if (--showing == 0) grid_->Resume();
            return;
        }
        const int chosen = grid_->TakeChoice();
        if (chosen >= 0) {
            seen.push_back(chosen);
            grid_->Suspend();
            showing = 10;
        }
    }
    void Draw() override {}
    std::vector<int> seen;
    int showing = 0;

private:
    CThumbnailSelect* grid_;
};

TEST_F(Grid, TheOwnerTakesAChoiceAndSuspendsTheGroupMeanwhile) {
    CThumbnailSelect* g = Make(12);
    g->BuildPage();
    auto* owner = new StubOwner(g);
    CSpriteButtonCtrl* control = g->Control();
    h.RunFrames(31);
    const int x5 = 180 + 2 * 212 + 5, y5 = 130 + 128 + 5;  // entry 5: column 2, row 1
    plat::test::SetMouse(x5, y5, 0);
    h.RunFrames(1);
    plat::test::SetMouse(x5, y5, plat::MouseLeft);
    h.RunFrames(1);
    EXPECT_EQ(owner->seen, (std::vector<int>{5}));
    EXPECT_EQ(control->Suspended(), 1);
    Hold(plat::key::Down, true);  // a suspended grid turns no page
    h.RunFrames(3);
    Hold(plat::key::Down, false);
    EXPECT_EQ(g->currentPage, 0);
    plat::test::SetMouse(x5, y5, 0);
    h.RunFrames(10);
    EXPECT_EQ(control->Suspended(), 0);
    EXPECT_EQ(control->decided, -1);
    EXPECT_EQ(control->decidedLatch, 0);
    EXPECT_EQ(owner->seen.size(), 1u);

    // A locked entry (6: column 0, row 2) is never chosen.
    h.RunFrames(30);
    const int x6 = 180 + 5, y6 = 130 + 2 * 128 + 5;
    plat::test::SetMouse(x6, y6, 0);
    h.RunFrames(1);
    plat::test::SetMouse(x6, y6, plat::MouseLeft);
    h.RunFrames(1);
    EXPECT_EQ(owner->seen.size(), 1u);
    delete owner;
    g->DeleteWithChild();
}

// Page 1 of ten entries: one cell, at the origin, over its shadow four pixels down and right.
TEST_F(Grid, TheLastPageOfTenShowsOneShadowedCell) {
    CThumbnailSelect* g = Make(10);
    g->shadowPicture = "thumb\\shadow.png";
    g->LoadShadow();
    g->currentPage = 1;
    g->BuildPage();
    h.RunFrames(40);  // the buttons have faded in
    const struct {
        int x, y;
        uint32_t rgb;
        const char* what;
    } probes[] = {
        {180 + 5, 130 + 5, kGridThumb & 0xFFFFFF, "the cell"},
        {180 + kThumbW + 2, 130 + kThumbH + 2, kShadow & 0xFFFFFF, "its shadow"},
        {180 + kThumbW + 6, 130 + 10, 0, "nothing right of the shadow"},
        {180 + 212 + 5, 130 + 5, 0, "no second cell"},
    };
    ClearScreen(0);
    DrawAllTasks();
    for (const auto& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.rgb) << p.what;
    g->DeleteWithChild();
}

}  // namespace
