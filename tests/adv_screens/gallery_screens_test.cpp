// The picture galleries and their viewers driven by whole frames: which cells are unlocked in
// each gallery (and with show-all), what the viewers are given, the viewer's key sequences, the
// zoom clamp, reset and pan, the fixed gallery's close on an exact black, and the veil drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "adv/screens/gallery_system.h"
#include "adv/screens/gallery_viewer.h"
#include "adv/screens/thumbnail_select.h"
#include "core/config/global_config.h"
#include "media/button/button_ctrl.h"
#include "platform/gfx/image.h"
#include "tests/adv_screens/extras_fixture.h"

namespace {

using vgtest::ExtrasTest;

constexpr uint32_t kThumb = 0xFF40A0E0u;

struct Cell {
    std::string picture;
    bool enabled;
    bool operator==(const Cell&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Cell& c) {
    return os << c.picture << (c.enabled ? " on" : " off");
}

std::vector<Cell> Cells(const CThumbnailSelect& grid) {
    std::vector<Cell> out;
    for (int i = 0; i < grid.entryCount; ++i)
        out.push_back({grid.entries[size_t(i)].picture, grid.entries[size_t(i)].enabled != 0});
    return out;
}

template <typename T>
T* OnlyTaskOfKind(int32_t kind) {
    T* found = nullptr;
    int count = 0;
    ForEachTaskOfKind(kind, [&](Task* t) {
        if (auto* v = dynamic_cast<T*>(t)) {
            found = v;
            ++count;
        }
    });
    return count == 1 ? found : nullptr;
}

// A task of a kind that does nothing (a menu backdrop, an information band).
class KindTask : public Task {
public:
    explicit KindTask(int32_t k) { kind = k; }
    void Update() override {}
    void Draw() override {}
};

class Galleries : public ExtrasTest {
protected:
    void SetUp() override {
        ExtrasTest::SetUp();
        Start(vgtest::ExtrasLayout());
        h.RunFrames(2);  // past the input of the start
        for (const char* t : {"a", "b", "c", "m"}) Solid(std::string("thumbnail\\") + t + ".png", 40, 30, kThumb);
        // Entry 0: image 0 seen. Entry 1: only image 1 seen (registered as ".jpg"). Entry 2:
        // nothing seen. Entry 3: a movie entry, its second image seen.
        CGlobalFlag& flags = h.main().globalFlag;
        flags.ClearGallery();
        for (const char* p : {"A.png", "a2.png", "a3.png"}) flags.AddGalleryImage(0, p);
        for (const char* p : {"b.png", "b2.png"}) flags.AddGalleryImage(1, p);
        for (const char* p : {"c.png", "c2.png"}) flags.AddGalleryImage(2, p);
        for (const char* p : {"m.ogv", "m2.ogv"}) flags.AddGalleryImage(3, p);
        flags.RegisterPicture("cg\\a.png");
        flags.RegisterPicture("cg\\a3.png");
        flags.RegisterPicture("ev\\b2.jpg");
        flags.RegisterPicture("m2.ogv");
    }
    void TearDown() override {
        if (g_GlobalConfig) g_GlobalConfig->viewAll = 0;
        ExtrasTest::TearDown();
    }
    static void ShowAll(bool on) { g_GlobalConfig->viewAll = on ? 1 : 0; }
};

TEST_F(Galleries, CellsAreUnlockedByImageZeroInTheFixedGalleryAndByAnyImageInTheLaidOutOne) {
    const Cell a{"thumbnail\\a.png", true}, b{"thumbnail\\b.png", true}, c{"thumbnail\\c.png", true},
        m{"thumbnail\\m.png", true}, locked{"thumbnail\\empty.png", false};
    const struct {
        bool laidOut, showAll;
        std::vector<Cell> cells;
    } cases[] = {
        {false, false, {a, locked, locked, locked}},
        {true, false, {a, b, locked, m}},
        {false, true, {a, b, c, {"thumbnail\\m.ogv", true}}},
        {true, true, {a, b, c, m}},
    };
    for (const auto& k : cases) {
        ShowAll(k.showAll);
        Task* screen = k.laidOut ? static_cast<Task*>(new CGallerySystem2()) : new CGallerySystem();
        CThumbnailSelect* grid = k.laidOut ? static_cast<CGallerySystem2*>(screen)->Grid()
                                           : static_cast<CGallerySystem*>(screen)->Grid();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(Cells(*grid), k.cells) << "laid out " << k.laidOut << ", show-all " << k.showAll;
        if (k.laidOut) {
            EXPECT_EQ(grid->originX, vgtest::kCellX);
            EXPECT_EQ(grid->columns, 2);
            EXPECT_EQ(grid->Control()->ScrollMode(), 0);
            EXPECT_EQ(static_cast<CGallerySystem2*>(screen)->folder, "event\\");
        } else {
            EXPECT_EQ(grid->columnStep, 150);
            EXPECT_EQ(grid->rowStep, 120);
            EXPECT_EQ(h.main().modal, 1) << "the fixed gallery holds the scenario";
        }
        delete screen;
        EXPECT_FALSE(FindTaskOfKind(CThumbnailSelect::kKind)) << "the grid goes with its screen";
        EXPECT_EQ(h.main().modal, 0);
    }
}

TEST_F(Galleries, ViewersAreGivenTheSeenPicturesAndPlaceholders) {
    const struct {
        bool laidOut, showAll;
        int entry;
        std::vector<std::string> images;
    } cases[] = {
        {false, false, 0, {"cg\\a.png", "parts\\gallery\\empty.png", "cg\\a3.png"}},
        // Show-all opens the cell but not the pictures of the fixed gallery.
        {false, true, 1, {"parts\\gallery\\empty.png", "cg\\b2.png"}},
        {false, true, 2, {"parts\\gallery\\empty.png", "parts\\gallery\\empty.png"}},
        {true, false, 0, {"parts\\gallery\\ev_empty.png", "event\\a3.png"}},
        {true, false, 1, {"event\\b2.png"}},
        {true, true, 2, {"event\\c2.png"}},
    };
    for (const auto& k : cases) {
        ShowAll(k.showAll);
        Task* screen = k.laidOut ? static_cast<Task*>(new CGallerySystem2()) : new CGallerySystem();
        if (k.laidOut) {
            static_cast<CGallerySystem2*>(screen)->chosen = k.entry;
            static_cast<CGallerySystem2*>(screen)->state = CGallerySystem2::kOpening;
        } else {
            static_cast<CGallerySystem*>(screen)->chosen = k.entry;
            static_cast<CGallerySystem*>(screen)->state = CGallerySystem::kOpening;
        }
        screen->Update();
        auto* viewer = OnlyTaskOfKind<CGallerySystemSub>(CGallerySystemSub::kKind);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->images, k.images) << "entry " << k.entry;
        EXPECT_EQ(dynamic_cast<CGallerySystem2Sub*>(viewer) != nullptr, k.laidOut);
        delete viewer;
        delete screen;
    }
}

// Choosing a cell with the mouse opens the viewer in the next frame with the grid held; when the
// viewer has gone the grid takes input again with its choice forgotten.
TEST_F(Galleries, AChosenCellOpensTheViewerAndTheGridComesBackAfterIt) {
    Solid("cg\\a.png", 60, 40, 0xFF00C000u);
    Solid("cg\\a3.png", 60, 40, 0xFF0000C0u);
    Solid("parts\\gallery\\empty.png", 60, 40, 0xFF808080u);
    auto* gallery = new CGallerySystem();
    h.RunFrames(60);  // the fade in
    ClickAt(CGallerySystem::kOriginX + 5, CGallerySystem::kOriginY + 5);
    EXPECT_EQ(gallery->state, CGallerySystem::kOpening) << "seen in the frame of the choice";
    h.RunFrames(1);
    EXPECT_EQ(gallery->state, CGallerySystem::kViewing);
    auto* viewer = OnlyTaskOfKind<CGallerySystemSub>(CGallerySystemSub::kKind);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(gallery->Grid()->Control()->Suspended(), 1);
    EXPECT_EQ(viewer->images.size(), 3u);
    h.RunFrames(CSpriteButtonCtrl::kInputLock);  // the decision locks the input
    // Decide, right and P step forward; past the last the viewer ends without a sound.
    Press(plat::key::Z);
    EXPECT_EQ(viewer->current, 1);
    Press(plat::key::Right);
    EXPECT_EQ(viewer->current, 2);
    Press(plat::key::P);
    EXPECT_FALSE(FindTaskOfKind(CGallerySystemSub::kKind));
    EXPECT_TRUE(playedSounds.empty());
    h.RunFrames(1);
    EXPECT_EQ(gallery->state, CGallerySystem::kBrowsing);
    EXPECT_EQ(gallery->Grid()->Control()->Suspended(), 0);
    EXPECT_EQ(gallery->Grid()->Control()->DecidedId(), -1);
    EXPECT_EQ(gallery->Grid()->Control()->DecidedLatch(), 0);
    delete gallery;
}

TEST_F(Galleries, ViewerKeysWrapBackwardsEndForwardsAndCancelWithTheSound) {
    for (const char* p : {"v\\1.png", "v\\2.png", "v\\3.png"}) Solid(p, 30, 30, 0xFF102030u);
    auto make = []() {
        auto* v = new CGallerySystemSub();
        for (const char* p : {"v\\1.png", "v\\2.png", "v\\3.png"}) v->AddImage(p);
        return v;
    };
    CGallerySystemSub* v = make();
    EXPECT_TRUE(v->picture && v->picture->loaded) << "the first picture loads with the first add";
    Press(plat::key::Left);
    EXPECT_EQ(v->current, 2) << "left on the first picture wraps to the last";
    EXPECT_FLOAT_EQ(v->outgoingAlpha, 1.0f - 2 * CGallerySystemSub::kFadeStep) << "two frames of the press";
    Press(plat::key::Left);
    EXPECT_EQ(v->current, 1);
    Press(plat::key::X);
    EXPECT_FALSE(FindTaskOfKind(CGallerySystemSub::kKind));
    EXPECT_EQ(playedSounds, std::vector<std::string>{"cancel"});

    // Any number of pictures is held; the cross-fade runs 0.05 a frame each way.
    auto* many = new CGallerySystemSub();
    for (int i = 0; i < 200; ++i) many->AddImage("v\\1.png");
    EXPECT_EQ(many->images.size(), 200u);
    for (int i = 0; i < 199; ++i) Press(plat::key::Right);
    EXPECT_EQ(many->current, 199);
    Press(plat::key::Right);
    EXPECT_FALSE(FindTaskOfKind(CGallerySystemSub::kKind));

    // An entry without pictures to show (a laid-out entry of one image) ends at once.
    new CGallerySystem2Sub();
    EXPECT_EQ(h.main().modal, 1);
    h.RunFrames(1);
    EXPECT_FALSE(FindTaskOfKind(CGallerySystemSub::kKind));
    EXPECT_EQ(h.main().modal, 0);
}

TEST_F(Galleries, ZoomClampsAtThreeResetsOnANewSizeAndPansWithTheMouse) {
    Solid("z\\small.png", 40, 30, 0xFF102030u);
    Solid("z\\small2.png", 40, 30, 0xFF203040u);
    Solid("z\\big.png", 1280, 960, 0xFF304050u);
    auto* v = new CGallerySystem2Sub();
    for (const char* p : {"z\\small.png", "z\\small2.png", "z\\big.png"}) v->AddImage(p);
    plat::test::SetMouse(0, 0, 0);
    plat::test::SetKey(plat::key::Up, true);
    h.RunFrames(200);
    plat::test::SetKey(plat::key::Up, false);
    EXPECT_EQ(v->scaleX, 3.0f);
    EXPECT_EQ(v->scaleY, 3.0f);
    h.RunFrames(1);
    EXPECT_NEAR(v->speedX, 0.01f * (1 - std::pow(1 / 1.1f, 200)) / (1 - 1 / 1.1f) / 1.1f, 1e-4)
        << "the speed dies away by 1/1.1 a frame";

    // Held down shrinks to 0.3 at least; a picture of the same size keeps the zoom.
    plat::test::SetKey(plat::key::Down, true);
    h.RunFrames(300);
    plat::test::SetKey(plat::key::Down, false);
    EXPECT_FLOAT_EQ(v->scaleX, 0.3f);
    h.RunFrames(100);
    const float kept = v->scaleX;
    // The smaller picture is centred.
    EXPECT_FLOAT_EQ(v->x, 320.0f - 40 * kept / 2);
    EXPECT_FLOAT_EQ(v->y, 240.0f - 30 * kept / 2);
    Press(plat::key::Right);
    EXPECT_EQ(v->current, 1);
    EXPECT_FLOAT_EQ(v->scaleX, kept) << "same size: the zoom stays";
    Press(plat::key::Right);
    EXPECT_EQ(v->current, 2);
    EXPECT_EQ(v->scaleX, 1.0f) << "another size resets the zoom";
    EXPECT_EQ(v->outgoingScaleX, kept) << "the outgoing picture keeps its own";

    // The big picture follows the mouse: top-left shows its top-left, bottom-right its corner;
    // beyond the screen the mouse counts as its edge.
    const struct {
        int mx, my;
        float x, y;
    } pans[] = {{0, 0, 0.0f, 0.0f}, {640, 480, -640.0f, -480.0f}, {320, 120, -320.0f, -120.0f}, {900, -50, -640.0f, 0.0f}};
    for (const auto& p : pans) {
        plat::test::SetMouse(p.mx, p.my, 0);
        h.RunFrames(1);
        h.main().input.mouseX = p.mx;  // as the mouse was read, unclamped
        h.main().input.mouseY = p.my;
        v->Update();
        EXPECT_FLOAT_EQ(v->x, p.x) << p.mx << "," << p.my;
        EXPECT_FLOAT_EQ(v->y, p.y) << p.mx << "," << p.my;
    }
    delete v;
    EXPECT_EQ(h.main().modal, 0);
}

// The zoom viewer holds the scenario's button group while it is up (so a click meant for the
// picture never reaches the scenario's buttons), and leaves a group that was held before as it was.
TEST_F(Galleries, TheZoomViewerHoldsTheScenariosButtonsWhileItIsUp) {
    for (const bool heldBefore : {false, true}) {
        auto* buttons = new CSpriteButtonCtrl(false);
        buttons->Suspended() = heldBefore ? 1 : 0;
        h.engine()->buttonControl = buttons->Handle();
        auto* viewer = new CGallerySystem2Sub();
        EXPECT_EQ(buttons->Suspended(), 1) << heldBefore;
        EXPECT_EQ(h.main().modal, 1);
        delete viewer;
        EXPECT_EQ(buttons->Suspended(), heldBefore ? 1 : 0);
        EXPECT_EQ(h.main().modal, 0);
        delete buttons;
    }
    h.engine()->buttonControl = TaskHandle();
}

TEST_F(Galleries, TheFixedGalleryClosesOnlyOnceTheFadeIsExactlyBlack) {
    auto* gallery = new CGallerySystem();
    const TaskHandle handle = gallery->Handle();
    EXPECT_EQ(h.main().fadeValue, -1.0f) << "black at once";
    EXPECT_EQ(h.main().fadeTarget, 0.0f);
    // A menu backdrop and an information band go with the gallery.
    new KindTask(CGridScreen::kMenuBackdropKind);
    new KindTask(CGridScreen::kInformationKind);
    h.RunFrames(60);
    EXPECT_EQ(h.main().fadeValue, 0.0f);
    Press(plat::key::X);
    EXPECT_EQ(gallery->state, CGallerySystem::kClosing);
    EXPECT_EQ(gallery->Grid(), nullptr) << "the grid goes at once";
    // The fade steps after the updates: the gallery sees the exact black in the next frame.
    int black = -1, gone = -1;
    for (int frame = 0; frame < 200 && gone < 0; ++frame) {
        h.RunFrames(1);
        if (black < 0 && h.main().fadeValue == -1.0f) black = frame;
        if (!handle.Get()) gone = frame;
    }
    EXPECT_GT(black, 40) << "0.02 a frame from clear to black";
    EXPECT_EQ(gone, black + 1);
    EXPECT_FALSE(FindTaskOfKind(CGridScreen::kMenuBackdropKind));
    EXPECT_FALSE(FindTaskOfKind(CGridScreen::kInformationKind));
    EXPECT_EQ(h.main().modal, 0);
}

// The viewer covers the game with black at 127 of 255 and draws its picture at (0, 0) over it.
TEST_F(Galleries, TheViewerDrawsItsPictureOverAHalfBlackVeil) {
    Solid("v\\red.png", 50, 40, 0xFFFF0000u);
    auto* v = new CGallerySystemSub();
    v->AddImage("v\\red.png");
    v->alpha = 1.0f;
    ClearScreen(0xFFFFFF);
    v->Draw();
    uint32_t argb = 0;
    ASSERT_TRUE(plat::GetImagePixel(h.main().mainSurface, 300, 300, &argb));
    EXPECT_NEAR(int(argb & 0xFF), 255 - 127, 1) << std::hex << argb;
    EXPECT_EQ(argb & 0xFFFFFF, ((argb & 0xFF) * 0x010101u)) << "grey";
    ASSERT_TRUE(plat::GetImagePixel(h.main().mainSurface, 10, 10, &argb));
    EXPECT_EQ(argb & 0xFFFFFF, 0xFF0000u);
    delete v;
}

TEST_F(Galleries, ALayoutWithoutColumnsShowsAnEmptyGridAndAMissingLayoutIsReported) {
    h.WriteDataFile("system.xml", vgtest::ExtrasLayout("row=\"2\""));
    auto* g = new CGallerySystem2();
    ASSERT_NE(g->Grid(), nullptr);
    EXPECT_EQ(g->Grid()->columns, 0);
    h.RunFrames(2);
    EXPECT_EQ(g->Grid()->lastPage, 0);
    g->Close();
    EXPECT_FALSE(FindTaskOfKind(CThumbnailSelect::kKind));

    h.main().settingFilePath = g_DataFolder + "missing.xml";
    const size_t boxes = h.Boxes().size();
    g = new CGallerySystem2();
    EXPECT_EQ(g->Grid()->entryCount, 0);
    ASSERT_EQ(h.Boxes().size(), boxes + 1);
    EXPECT_NE(h.Boxes().back().find("missing.xml"), std::string::npos);
    g->Close();
}

}  // namespace
