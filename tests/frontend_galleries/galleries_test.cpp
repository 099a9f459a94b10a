// The bonus menu's galleries on a headless game with a shooting world: the cells made from the
// gallery and scene tables, the grid's layout, the viewer's steps, opening and closing an entry,
// replaying a scene, refusing a label that names no script function, leaving for the title, and
// what the viewer's frame shows.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "adv/screens/thumbnail_select.h"
#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/config/global_config.h"
#include "core/save/global_flag.h"
#include "frontend/galleries/galleries.h"
#include "media/button/button_ctrl.h"
#include "media/sound/sound_objects.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "platform/plat_test.h"
#include "shooting/adventure.h"
#include "shooting/scenery/backgrounds.h"
#include "shooting/stage_seams.h"
#include "tests/script_api/script_world.h"
#include "tools/shootingdata/gallery_sample.h"

namespace {

using tolvimar::CPictureReplay;
using tolvimar::CPictureReplaySub;
using tolvimar::CSceneReplay;

constexpr int kThumbW = 64, kThumbH = 48;
constexpr uint32_t kPictureColour = 0xFF20C040u;
constexpr uint32_t kUnderColour = 0xFFF0F0F0u;

int g_titles = 0;
bool g_keepMusic = false;

std::string Layout(const std::string& cgmode) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<system>\n" + cgmode + "\n</system>\n";
}
const std::string kGridLayout =
    "<cgmode x=\"40\" y=\"60\" stepx=\"100\" stepy=\"80\" column=\"2\" row=\"2\"/>";

// A grid cell: its picture and whether it can be chosen.
struct Cell {
    std::string picture;
    bool enabled;
    bool operator==(const Cell&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Cell& c) {
    return out << c.picture << (c.enabled ? " (enabled)" : " (locked)");
}

// A white field under everything, so the viewer's veil shows as a darker grey.
class WhiteField : public Task {
public:
    WhiteField() { SetPriority(1.0f); }
    void Update() override {}
    void Draw() override {
        SetBlend(0, 255);
        plat::FillRect(0, 0, g_Main->screenWidth, g_Main->screenHeight, kUnderColour);
    }
};

class Galleries : public scriptworld::ScriptWorld {
protected:
    Galleries() {
        saved_ = g_StageSeams;
        g_titles = 0;
        g_StageSeams.createTitle = [](bool keep) {
            ++g_titles;
            g_keepMusic = keep;
        };
        h.WriteDataFile("system.xml", Layout(kGridLayout));
        for (const char* name : {"a", "c", "e", "scene"})
            Solid(std::string("thumbnail/") + name + ".png", kThumbW, kThumbH, 0xFFC0C000u);
        Solid("gallery/big.png", 200, 100, kPictureColour);
        plat::InvalidatePathCache();
        plat::test::ClearMessageBoxes();
    }
    ~Galleries() override {
        for (int k : {plat::key::Left, plat::key::Right, plat::key::Z, plat::key::X, plat::key::P})
            plat::test::SetKey(k, false);
        plat::test::SetMouse(0, 0, 0);
        g_StageSeams = saved_;
        if (g_GlobalConfig) g_GlobalConfig->viewAll = 0;
    }
    void Solid(const std::string& name, int w, int ht, uint32_t colour) {
        ASSERT_TRUE(
            vgtest::WritePngFile(h.DataDisk() + name, std::vector<uint32_t>(size_t(w * ht), colour), w, ht));
    }
    static CGlobalFlag& Flags() { return *g_GlobalFlag; }
    // The left button on the grid's first cell.
    void ClickFirstCell() {
        plat::test::SetMouse(40 + 10, 60 + 10, 0);
        h.RunFrames(2);
        plat::test::SetMouse(40 + 10, 60 + 10, plat::MouseLeft);
        h.RunFrames(1);
        plat::test::SetMouse(40 + 10, 60 + 10, 0);
        h.RunFrames(2);
    }
    static std::vector<Cell> Cells(const CThumbnailSelect* grid) {
        std::vector<Cell> cells;
        for (int i = 0; grid && i < grid->entryCount; ++i)
            cells.push_back({grid->entries[size_t(i)].picture, grid->entries[size_t(i)].enabled != 0});
        return cells;
    }
    // Sets the input words of one frame and runs the viewer's own update.
    void Step(CPictureReplaySub* viewer, uint32_t word) {
        M().input.prevInputWord = M().input.inputWord;
        M().input.inputWord = word;
        viewer->Update();
    }

    StageSeams saved_;
};

// Entry 0 is a movie seen first: its cell shows the still of the same name. Entry 1's later
// picture was seen but not its first; entry 2 holds nothing; entry 3 was never seen. Show-all
// opens every entry that has a picture, never the empty one.
TEST_F(Galleries, PictureCellsFollowTheFirstPictureSeen) {
    Flags().AddGalleryImage(0, "movie\\a.ogv");
    Flags().AddGalleryImage(0, "cg\\b.png");
    Flags().AddGalleryImage(1, "cg\\c.png");
    Flags().AddGalleryImage(1, "cg\\d.png");
    Flags().AddGalleryImage(3, "cg\\e.png");
    Flags().RegisterPicture("movie\\a.ogv");
    Flags().RegisterPicture("cg\\d.png");
    const std::string locked = CPictureReplay::kLockedPicture;
    const struct {
        bool showAll;
        std::vector<Cell> cells;
    } cases[] = {
        {false, {{"thumbnail\\a.png", true}, {locked, false}, {locked, false}, {locked, false}}},
        {true,
         {{"thumbnail\\a.png", true},
          {"thumbnail\\c.png", true},
          {locked, false},
          {"thumbnail\\e.png", true}}},
    };
    for (const auto& c : cases) {
        g_GlobalConfig->viewAll = c.showAll ? 1 : 0;
        auto* gallery = new CPictureReplay();
        EXPECT_EQ(Cells(gallery->Grid()), c.cells) << "show-all " << c.showAll;
        delete gallery;
    }
}

// Tables fuller than the grid: every entry is kept, only the first 100 can get a button, and the
// grid's pages stop at them.
TEST_F(Galleries, FullTablesShowOnlyTheFirstHundredEntries) {
    g_GlobalConfig->viewAll = 1;
    for (int i = 0; i < CGlobalFlag::kGalleryEntries + 4; ++i) Flags().AddGalleryImage(i, "cg\\e.png");
    for (int i = 0; i < CGlobalFlag::kSceneEntries + 4; ++i) Flags().AddSceneEntry("Scene", "scene.png", "k");
    auto* pictures = new CPictureReplay();
    EXPECT_EQ(pictures->Grid()->entryCount, CGlobalFlag::kGalleryEntries);
    EXPECT_EQ(pictures->Grid()->lastPage, 24) << "entries 0..99 on pages of four";
    pictures->Grid()->currentPage = 24;
    pictures->Grid()->BuildPage();
    EXPECT_NE(pictures->Grid()->Control()->Button(99), nullptr);
    delete pictures;
    auto* scenes = new CSceneReplay();
    EXPECT_EQ(scenes->Grid()->entryCount, CGlobalFlag::kSceneEntries);
    delete scenes;
}

// The grid's places from the layout's cgmode element: without it the defaults; a missing
// attribute reads 0; digits are read up to the first other character; no columns or rows shows
// no cell.
TEST_F(Galleries, LayoutPlacesTheGrid) {
    g_GlobalConfig->viewAll = 1;
    Flags().AddGalleryImage(0, "cg\\e.png");
    const struct {
        std::string cgmode;
        std::vector<int> expected;  // x, y, step x, step y, columns, rows
        bool hasButton;
    } cases[] = {
        {"<other/>", {32, 100, 195, 120, 4, 4}, true},
        {"<cgmode y=\"7\" stepx=\"10\" stepy=\"11\" column=\"3\" row=\"2\"/>", {0, 7, 10, 11, 3, 2}, true},
        {"<cgmode x=\"12px\" y=\"abc\" stepx=\"5\" stepy=\"6\" column=\"1\" row=\"1\"/>",
         {12, 0, 5, 6, 1, 1},
         true},
        {"<cgmode x=\"1\" y=\"2\" stepx=\"5\" stepy=\"6\" column=\"0\" row=\"3\"/>",
         {1, 2, 5, 6, 0, 3},
         false},
        {"<cgmode x=\"1\" y=\"2\" stepx=\"5\" stepy=\"6\" column=\"3\"/>", {1, 2, 5, 6, 3, 0}, false},
    };
    for (const auto& c : cases) {
        h.WriteDataFile("system.xml", Layout(c.cgmode));
        auto* gallery = new CPictureReplay();
        const CThumbnailSelect* g = gallery->Grid();
        EXPECT_EQ((std::vector<int>{g->originX, g->originY, g->columnStep, g->rowStep, g->columns, g->rows}),
                  c.expected)
            << c.cgmode;
        EXPECT_EQ(g->Control()->Button(0) != nullptr, c.hasButton) << c.cgmode;
        h.RunFrames(1);
        delete gallery;
    }
}

// A layout that cannot be read is reported; the screen keeps an empty grid and cancel still
// leaves it for the title screen.
TEST_F(Galleries, UnreadableLayoutLeavesAnEmptyScreenThatCancelCloses) {
    Flags().AddGalleryImage(0, "cg\\e.png");
    M().settingFilePath = g_DataFolder + "missing.xml";
    for (bool scenes : {false, true}) {
        g_titles = 0;
        plat::test::ClearMessageBoxes();
        CGridScreen* gallery = scenes ? static_cast<CGridScreen*>(new CSceneReplay()) : new CPictureReplay();
        ASSERT_FALSE(plat::test::MessageBoxes().empty());
        EXPECT_NE(plat::test::MessageBoxes().back().text.find("missing.xml"), std::string::npos);
        EXPECT_EQ(gallery->Grid()->entryCount, 0);
        EXPECT_EQ(g_LoadingFlag, 0);
        h.RunFrames(60);
        Tap(plat::key::X);
        h.RunFrames(60);
        EXPECT_EQ(First<CGridScreen>(), nullptr);
        EXPECT_EQ(g_titles, 1);
    }
}

// The viewer's steps over three pictures: left from the first shows the last, right or decide
// from the last shows the first, right and decide together step two, P steps like decide.
TEST_F(Galleries, ViewerStepsAndWraps) {
    using namespace inputbit;
    const struct {
        int from;
        uint32_t word;
        int to;
    } cases[] = {
        {0, kLeft, 2},
        {2, kRight, 0},
        {2, kDecide, 0},
        {0, kRight, 1},
        {0, kRight | kDecide, 2},
        {1, kRight | kDecide, 0},
        {2, kRight | kDecide, 0},
        {1, kP, 2},
        {1, kLeft | kDecide, 1},
    };
    for (const auto& c : cases) {
        auto* viewer = new CPictureReplaySub();
        for (const char* p : {"cg\\x.png", "cg\\y.png", "cg\\z.png"}) viewer->AddPicture(p);
        viewer->current = c.from;
        Step(viewer, 0);
        Step(viewer, c.word);
        EXPECT_EQ(viewer->current, c.to) << c.from << " word " << c.word;
        EXPECT_EQ(viewer->number.value, c.to == c.from ? 1 : c.to + 1);
        delete viewer;
    }
}

// The guarded ends: one picture never changes and shows no number; no picture at all stays on
// index 0 and loads nothing; more than 64 pictures are all kept and reachable.
TEST_F(Galleries, ViewerHoldsAnyNumberOfPictures) {
    using namespace inputbit;
    auto* one = new CPictureReplaySub();
    one->AddPicture("gallery\\big.png");
    for (uint32_t w : {kLeft, 0u, kRight, 0u, kDecide}) Step(one, w);
    EXPECT_EQ(one->current, 0);
    EXPECT_EQ(one->outgoing, nullptr) << "nothing was swapped";
    delete one;

    auto* none = new CPictureReplaySub();
    for (uint32_t w : {kLeft, 0u, kRight, 0u, kDecide | kRight}) Step(none, w);
    EXPECT_EQ(none->current, 0);
    EXPECT_EQ(none->picture, nullptr);
    none->Draw();
    delete none;

    auto* many = new CPictureReplaySub();
    for (int i = 0; i < 100; ++i) many->AddPicture("cg\\p" + std::to_string(i) + ".png");
    EXPECT_EQ(many->PictureCount(), 100);
    Step(many, 0);
    Step(many, kLeft);
    EXPECT_EQ(many->current, 99);
    EXPECT_EQ(many->number.value, 100);
    delete many;
}

// The viewer's frame: the screen darkened by half and the picture centred, its number hidden.
TEST_F(Galleries, ViewerFrameDarkensTheScreenAndCentresThePicture) {
    new WhiteField();
    auto* viewer = new CPictureReplaySub();
    viewer->AddPicture("gallery\\big.png");
    h.RunFrames(25);
    EXPECT_GE(viewer->alpha, 1.0f);
    // Looked up at every read: the lookup waits for the drawing threads to finish the last frame.
    auto pixel = [this](int x, int y) {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(M().mainSurface);
        return s->pixels[y * s->stride + x] & 0xFFFFFFu;
    };
    const int cx = M().screenWidth / 2, cy = M().screenHeight / 2;
    for (auto [x, y] : {std::pair{cx, cy}, {cx - 99, cy - 49}, {cx + 99, cy + 49}})
        EXPECT_EQ(pixel(x, y), kPictureColour & 0xFFFFFFu) << x << "," << y;
    for (auto [x, y] :
         {std::pair{0, 0}, {cx - 102, cy}, {cx, cy + 52}, {M().screenWidth - 1, M().screenHeight - 1}}) {
        const uint32_t p = pixel(x, y);
        for (int shift : {0, 8, 16}) {
            const int c = int((p >> shift) & 0xFF);
            EXPECT_NEAR(c, 0xF0 * 128 / 255, 3) << x << "," << y;
        }
    }
}

// Choosing a cell opens its viewer with every picture of the entry, the grid held and the bar
// sliding out; cancel closes the viewer only, and the next cancel fades out to the title screen,
// the menu backdrop gone.
TEST_F(Galleries, PictureGalleryOpensAnEntryAndLeavesForTheTitle) {
    Flags().AddGalleryImage(0, "movie\\a.ogv");
    Flags().AddGalleryImage(0, "gallery\\big.png");
    Flags().AddGalleryImage(0, "cg\\unseen.png");
    Flags().RegisterPicture("movie\\a.ogv");
    tolvimar::OpenPictureGallery();
    auto* gallery = First<CPictureReplay>();
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(CountKind(tolvimar::CMenuBack::kTaskKind), 1);
    EXPECT_EQ(MainSounds()->bgm.currentName, CPictureReplay::kMusic);
    h.RunFrames(50);
    ClickFirstCell();
    auto* viewer = First<CPictureReplaySub>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->images,
              (std::vector<std::string>{"movie\\a.ogv", "gallery\\big.png", "cg\\unseen.png"}));
    EXPECT_EQ(gallery->state, CPictureReplay::kShowing);
    EXPECT_EQ(gallery->Grid()->Control()->Suspended(), 1);
    h.RunFrames(70);
    EXPECT_EQ(gallery->barOffset, CPictureReplay::kBarSlide);

    Tap(plat::key::X);
    EXPECT_EQ(First<CPictureReplaySub>(), nullptr);
    EXPECT_EQ(gallery->state, CPictureReplay::kBrowsing) << "one cancel closes the viewer only";
    EXPECT_EQ(gallery->Grid()->Control()->Suspended(), 0);
    EXPECT_EQ(gallery->Grid()->Control()->DecidedId(), -1);
    h.RunFrames(10);
    EXPECT_LT(gallery->barOffset, CPictureReplay::kBarSlide);

    Tap(plat::key::X);
    EXPECT_EQ(gallery->state, CPictureReplay::kLeaving);
    for (int i = 0; i < 120 && First<CPictureReplay>(); ++i) h.RunFrames(1);
    EXPECT_EQ(First<CPictureReplay>(), nullptr);
    EXPECT_EQ(First<CThumbnailSelect>(), nullptr);
    EXPECT_EQ(CountKind(tolvimar::CMenuBack::kTaskKind), 0);
    EXPECT_EQ(g_titles, 1);
    EXPECT_TRUE(g_keepMusic);
}

// A seen scene replays its script function as a skippable sequence with the grid hidden and held;
// when the sequence ends, or is skipped, the grid comes back and the menu music is asked for again.
TEST_F(Galleries, SceneGalleryReplaysASceneAndComesBack) {
    ASSERT_TRUE(
        Run("scene_frames, scene_length = 0, 20\n"
            "function SceneA() for i = 1, scene_length do scene_frames = i coroutine.yield() end end"));
    Flags().AddSceneEntry("SceneA", "event\\scene.png", "key_a");
    Flags().AddSceneEntry("SceneB", "event\\other.png", "key_b");
    Flags().RegisterScene("key_a", 1);
    tolvimar::OpenSceneGallery();
    auto* gallery = First<CSceneReplay>();
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(Cells(gallery->Grid()),
              (std::vector<Cell>{{"thumbnail\\scene.png", true}, {CSceneReplay::kLockedPicture, false}}));
    h.RunFrames(50);
    ClickFirstCell();
    ASSERT_NE(First<tolvimar::CAdv>(), nullptr);
    EXPECT_EQ(world_->adventureRunning, 1);
    CSpriteButtonCtrl* control = gallery->Grid()->Control();
    EXPECT_EQ(control->hidden, 1);
    EXPECT_EQ(control->Suspended(), 1);
    EXPECT_EQ(control->DecidedId(), -1);
    MainSounds()->bgm.currentName = "bgm\\scene.ogg";
    for (int i = 0; i < 60 && First<tolvimar::CAdv>(); ++i) h.RunFrames(1);
    EXPECT_EQ(Value("scene_frames"), 20);
    h.RunFrames(1);
    EXPECT_EQ(gallery->state, CSceneReplay::kBrowsing);
    EXPECT_EQ(control->hidden, 0);
    EXPECT_EQ(control->Suspended(), 0);
    EXPECT_EQ(MainSounds()->bgm.currentName, CSceneReplay::kMusic);
    EXPECT_EQ(M().fadeTarget, 0.0f);

    // Skipped this time: the cancel that skips the scene does not reach the gallery.
    h.RunFrames(60);
    ASSERT_TRUE(Run("scene_length = 1000"));
    ClickFirstCell();
    ASSERT_NE(First<tolvimar::CAdv>(), nullptr);
    h.RunFrames(CSpriteButtonCtrl::kInputLock);
    Tap(plat::key::X);
    EXPECT_EQ(First<tolvimar::CAdv>(), nullptr);
    h.RunFrames(2);
    EXPECT_EQ(gallery->state, CSceneReplay::kBrowsing);
    EXPECT_EQ(control->hidden, 0);

    h.RunFrames(60);
    Tap(plat::key::X);
    EXPECT_EQ(gallery->state, CSceneReplay::kLeaving);
    for (int i = 0; i < 120 && First<CSceneReplay>(); ++i) h.RunFrames(1);
    EXPECT_EQ(First<CSceneReplay>(), nullptr);
    EXPECT_EQ(g_titles, 1);
}

// Only a function the scripts defined is run: a built-in function, a missing name, a field path
// or a non-function global is refused, and the grid takes input again.
TEST_F(Galleries, SceneLabelsNamingNoScriptFunctionAreRefused) {
    ASSERT_TRUE(Run("not_a_function = 3\nfunction Fine() end"));
    EXPECT_TRUE(CSceneReplay::PlayableLabel("Fine"));
    for (const char* label :
         {"dofile", "loadstring", "print", "Missing", "string.rep", "not_a_function", "", "Fine ", "1x"})
        EXPECT_FALSE(CSceneReplay::PlayableLabel(label)) << label;

    g_GlobalConfig->viewAll = 1;
    Flags().AddSceneEntry("dofile", "event\\scene.png", "k");
    auto* gallery = new CSceneReplay();
    h.RunFrames(50);
    ClickFirstCell();
    EXPECT_EQ(First<tolvimar::CAdv>(), nullptr);
    EXPECT_EQ(world_->adventureRunning, 0);
    EXPECT_EQ(gallery->state, CSceneReplay::kBrowsing);
    EXPECT_EQ(gallery->Grid()->Control()->Suspended(), 0);
    EXPECT_EQ(gallery->Grid()->Control()->DecidedId(), -1);
}

// The sample data: its script fills both tables and defines the scene; the gallery's first cell
// shows the entry's thumbnail and its viewer the entry's first picture in the middle of the screen.
TEST_F(Galleries, SampleGalleriesShowTheirPictures) {
    ASSERT_TRUE(Run(vgshooting::GallerySampleScript()));
    ASSERT_TRUE(Run(vgshooting::GallerySampleScript())) << "a second load adds nothing";
    EXPECT_EQ(Flags().galleryHighest(), 1);
    EXPECT_EQ(Flags().galleryEntry(0).count, 2);
    ASSERT_EQ(Flags().sceneCount(), 1);
    EXPECT_TRUE(CSceneReplay::PlayableLabel(Flags().GetSceneName(0)));
    Flags().RegisterPicture(Flags().GetGalleryImagePath(0, 0));
    plat::test::ClearMessageBoxes();
    tolvimar::OpenPictureGallery();
    h.RunFrames(60);
    // Looked up at every read: the lookup waits for the drawing threads to finish the last frame.
    auto pixel = [this](int x, int y) {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(M().mainSurface);
        return s->pixels[y * s->stride + x] & 0xFFFFFFu;
    };
    const uint32_t colour = vgshooting::kGalleryPictureColour & 0xFFFFFFu;
    EXPECT_EQ(pixel(40 + 80, 60 + 45), colour);
    EXPECT_NE(pixel(40 + 100 + 80, 60 + 45), colour) << "entry 1 is locked";
    ClickFirstCell();
    h.RunFrames(30);
    EXPECT_EQ(pixel(M().screenWidth / 2, M().screenHeight / 2), colour);
    for (const auto& box : plat::test::MessageBoxes())
        EXPECT_EQ(box.text.find("gallery"), std::string::npos) << box.text;
}

}  // namespace
