// The icon picker and the click map: the icons' row layout and wrap, the slot range and the
// record's texts, the mask's regions, and a scenario that waits in SELECT_MOUSECLICK for a click
// on the mask and then for a click on an icon.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adv/screens/widgets/icon_select.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "platform/plat_test.h"
#include "tests/adv_screens/picture_fixture.h"

namespace {

uint8_t* IconRecord(int n) {
    return g_GameData->block() + gameblock::kIconSlots + size_t(n) * gameblock::kIconSlotSize;
}

std::string RecordText(int n, size_t offset) {
    return reinterpret_cast<const char*>(IconRecord(n) + offset);
}

class IconSelectTest : public vgtest::PictureScreensTest {
protected:
    void SetUp() override {
        PictureScreensTest::SetUp();
        if (HasFatalFailure()) return;
        Solid("icon\\a.png", 100, 30, 0xFF000000u | 0xC04040);
        Solid("icon\\b.png", 100, 40, 0xFF000000u | 0x40C040);
        Solid("icon\\c.png", 100, 20, 0xFF000000u | 0x4040C0);
        Solid("icon\\d.png", 50, 10, 0xFF000000u | 0xC0C040);
        // The mask: red = 2 y (a region per row), green = x.
        Picture("mask.png", 64, 128,
                [](int x, int y) { return 0xFF000000u | uint32_t(2 * y) << 16 | uint32_t(x) << 8; });
        Wav("Parts\\IconSelect\\over.wav");
        Wav("Parts\\IconSelect\\click.wav");
    }
    void Begin(const std::string& script = "WAIT 10000\n") {
        Start(std::string(), vgtest::AdvHarness::Crlf(script));
    }
    double Var(const char* name) const { return h.engine()->GetVariable(name); }
};

TEST_F(IconSelectTest, IconsStandSideBySideAndWrapAfterTheIconThatPassesTheLimit) {
    Begin();
    CIconSelect picker;
    // Screen 640 wide: a row ends with the icon whose right edge passes 640 - 384 = 256.
    picker.SetIcon(0, "icon\\a.png", "");
    picker.SetIcon(2, "icon\\b.png", "");
    picker.SetIcon(5, "icon\\c.png", "");  // 200 .. 300: the row's last; the next row 20 lower
    picker.SetIcon(7, "icon\\d.png", "");
    picker.SetIcon(9, "icon\\d.png", "");
    int32_t x[16], y[16];
    picker.Layout(x, y);
    const int32_t wantX[16] = {0, -1, 100, -1, -1, 200, -1, 0, -1, 50, -1, -1, -1, -1, -1, -1};
    const int32_t wantY[16] = {0, -1, 0, -1, -1, 0, -1, 20, -1, 20, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(std::vector<int32_t>(x, x + 16), std::vector<int32_t>(wantX, wantX + 16));
    EXPECT_EQ(std::vector<int32_t>(y, y + 16), std::vector<int32_t>(wantY, wantY + 16));

    // A slot added again keeps its place in the row with its new picture: 0, 100, 150, then slot 7
    // at 250 passes the limit and slot 9 opens the next row, 10 (slot 7's height) lower.
    picker.SetIcon(2, "icon\\d.png", "");
    picker.Layout(x, y);
    EXPECT_EQ(x[2], 100);
    EXPECT_EQ(x[5], 150);
    EXPECT_EQ(x[7], 250);
    EXPECT_EQ(y[7], 0);
    EXPECT_EQ(x[9], 0);
    EXPECT_EQ(y[9], 10);
    // Cleared, nothing stands anywhere.
    picker.ClearSlots();
    picker.Layout(x, y);
    EXPECT_EQ(std::vector<int32_t>(x, x + 16), std::vector<int32_t>(16, -1));
}

TEST_F(IconSelectTest, SlotsOutsideTheRangeAreRefusedAndTextsAreCutTo127Bytes) {
    Begin(
        "SELECT_ICON_INIT\nSELECT_ICON_ADD 15, \"icon\\a.png\", \"last\"\nSELECT_ICON_ADD 16, "
        "\"icon\\b.png\", \"x\"\n"
        "SELECT_ICON_ADD -1, \"icon\\b.png\", \"x\"\nDONE = 1\nWAIT 10000\n");
    plat::test::ClearMessageBoxes();
    h.RunFrames(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    std::vector<std::string> boxes;  // as the engine wrote them (Shift-JIS)
    for (const auto& box : plat::test::MessageBoxes()) boxes.push_back(box.text);
    // Each refusal raises its box, naming the statement's line.
    ASSERT_EQ(boxes.size(), 2u);
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_NE(boxes[i].find("アイコン格納番号が範囲外です 0～15の間で設定してください"),
                  std::string::npos);
        EXPECT_NE(boxes[i].find("(" + std::to_string(3 + i) + "行目)\n"), std::string::npos) << boxes[i];
    }
    int active = 0;
    for (int n = 0; n < 16; ++n) active += IconRecord(n)[0];
    EXPECT_EQ(active, 1);
    EXPECT_EQ(IconRecord(15)[0], 1);
    EXPECT_EQ(RecordText(15, iconrecord::kPicture), "icon\\a.png");
    EXPECT_EQ(RecordText(15, iconrecord::kTip), "last");

    auto* picker = h.engine()->widgets[19].As<CIconSelect>();
    ASSERT_NE(picker, nullptr);
    std::memset(IconRecord(3) + 1, 0x77, 4);  // reserved bytes stay as they are
    picker->SetIcon(3, "icon\\c.png" + std::string(200, 'p'), std::string(300, 't'));
    EXPECT_EQ(RecordText(3, iconrecord::kPicture).size(), 127u);
    EXPECT_EQ(RecordText(3, iconrecord::kTip), std::string(127, 't'));
    EXPECT_EQ(IconRecord(3)[4], 0x77);
}

TEST_F(IconSelectTest, TheMaskAnswersWithTheRedOfThePixelUnderThePoint) {
    Begin();
    CClickMap map;
    EXPECT_EQ(map.GetRegion(5, 5), 0);  // no mask
    ASSERT_TRUE(map.Load(100, 50, "mask.png"));
    struct Case {
        int x, y, region;
    } cases[] = {
        {130, 70, 40}, {100, 50, 0}, {163, 177, 254}, {130, 51, 2},         {99, 70, 0},
        {164, 70, 0},  {130, 49, 0}, {130, 178, 0},   {-2147483647, 70, 0}, {2147483647, 2147483647, 0}};
    for (const Case& c : cases) EXPECT_EQ(map.GetRegion(c.x, c.y), c.region) << c.x << "," << c.y;
    // A mask that cannot be loaded leaves none: every point is 0.
    EXPECT_FALSE(map.Load(0, 0, "missing.png"));
    EXPECT_EQ(map.mask, -1);
    EXPECT_EQ(map.GetRegion(30, 20), 0);
}

TEST_F(IconSelectTest, MouseClickWaitsForAClickAndKeepsTheIconsForTheNextOne) {
    Begin(
        "SELECT_ICON_INIT\nSELECT_ICON_ADD 0, \"icon\\a.png\", \"a\"\nSELECT_ICON_ADD 2, \"icon\\b.png\", "
        "\"b\"\n"
        "SELECT_MOUSECLICK \"mask.png\", 100, 50\nFIRST = 1\nSELECT_MOUSECLICK\nSECOND = 1\nWAIT 10000\n");
    // The pointer is pressed in one frame: the frame's input reads it after the interpreter has
    // stepped, so the wait sees it in the next frame.
    int pressFrame = -1, px = 0, py = 0;
    h.beforeFrame = [&](int f) { plat::test::SetMouse(px, py, f == pressFrame ? plat::MouseLeft : 0); };
    h.RunFrames(3);  // frames 0 .. 2
    EXPECT_EQ(Var("FIRST"), 0.0);
    // A click beside the icons, on the mask. "_Y" is stretched to a 960-line picture
    // (70 + 70 / 480 x 480 = 140) and the region is read there: the mask's pixel (30, 90), red 180.
    px = 130;
    py = 70;
    pressFrame = 5;
    h.RunFrames(3);
    EXPECT_EQ(Var("FIRST"), 0.0);
    h.RunFrames(1);
    EXPECT_EQ(Var("FIRST"), 1.0);
    EXPECT_EQ(Var("_X"), 130.0);
    EXPECT_EQ(Var("_Y"), 140.0);
    EXPECT_EQ(Var("_COLOR"), 180.0);
    EXPECT_EQ(Var("_SELECT"), -1.0);
    EXPECT_EQ(Var("_LAYER"), 0.0);
    EXPECT_EQ(Var("SECOND"), 0.0);
    EXPECT_TRUE(h.engine()->widgets[19].As<CIconSelect>());  // the picker stays

    // The second wait ends on icon b (slot 2, at 100 .. 200); the mask went with the first wait.
    px = 150;
    py = 20;
    pressFrame = 12;
    h.RunFrames(6);  // frames 7 .. 12
    EXPECT_EQ(Var("SECOND"), 0.0);
    h.RunFrames(1);
    EXPECT_EQ(Var("SECOND"), 1.0);
    EXPECT_EQ(Var("_SELECT"), 2.0);
    EXPECT_EQ(Var("_COLOR"), 0.0);
    h.beforeFrame = nullptr;
}

// Without a mouse: while the scenario waits, the first press shows a focus on the first icon (lit
// as if pointed at), the directions move it through the icons in slot order, and decide picks the
// focused icon
// wherever the pointer rests; outside the wait no icon is lit and decide picks nothing. The mouse
// hides the focus and a click works as before.
TEST_F(IconSelectTest, KeysAndPadMoveAFocusOverTheIconsAndPickIt) {
    Begin(
        "SELECT_ICON_INIT\nSELECT_ICON_ADD 0, \"icon\\a.png\", \"a\"\nSELECT_ICON_ADD 2, \"icon\\b.png\", "
        "\"b\"\nSELECT_ICON_ADD 5, \"icon\\c.png\", \"c\"\nWAIT 5\nSELECT_MOUSECLICK\nA = _SELECT\n"
        "SELECT_MOUSECLICK\nB = _SELECT\nSELECT_MOUSECLICK\nC = _SELECT\nWAIT 10000\n");
    plat::test::SetPadConnected(true);
    plat::test::SetMouse(300, 200, 0);  // over no icon
    auto press = [&](const std::function<void(bool)>& f) {
        f(true);
        h.RunFrames(1);
        f(false);
        h.RunFrames(1);
    };
    auto key = [&](int code) { press([code](bool on) { plat::test::SetKey(code, on); }); };
    auto pad = [&](uint32_t dirs) {
        press([dirs](bool on) { plat::test::SetPadDirections(on ? dirs : 0); });
    };
    h.RunFrames(2);
    auto* picker = h.engine()->widgets[19].As<CIconSelect>();
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->icons[0].hover) << "not waiting yet: nothing lit";
    h.RunFrames(8);
    EXPECT_FALSE(picker->icons[0].hover) << "waiting, the player on the mouse: nothing lit";
    key(plat::key::Up);
    EXPECT_TRUE(picker->icons[0].hover) << "the first press: the first icon has the focus";
    key(plat::key::Right);
    EXPECT_TRUE(picker->icons[2].hover);
    EXPECT_FALSE(picker->icons[0].hover);
    key(plat::key::Down);
    key(plat::key::Right);  // the last icon keeps it
    EXPECT_TRUE(picker->icons[5].hover);
    key(plat::key::Left);
    key(plat::key::Z);
    h.RunFrames(1);
    EXPECT_EQ(Var("A"), 2.0);
    // The pad: the next wait shows nothing until a press made while it waits; that press shows the
    // focus where the last pick left it and picks nothing.
    h.RunFrames(2);
    EXPECT_FALSE(picker->icons[2].hover);
    pad(plat::pad::Down);
    EXPECT_TRUE(picker->icons[2].hover);
    EXPECT_EQ(Var("B"), 0.0) << "nothing picked yet";
    pad(plat::pad::Down);
    press([](bool on) { plat::test::SetPadButton(1, on); });
    h.RunFrames(1);
    EXPECT_EQ(Var("B"), 5.0);
    // The mouse moves over icon b: the focus goes, and a click picks what it points at.
    plat::test::SetMouse(150, 5, 0);
    h.RunFrames(2);
    EXPECT_FALSE(picker->icons[5].hover);
    EXPECT_TRUE(picker->icons[2].hover);
    plat::test::SetMouse(150, 5, plat::MouseLeft);
    h.RunFrames(1);
    plat::test::SetMouse(150, 5, 0);
    h.RunFrames(2);
    EXPECT_EQ(Var("C"), 2.0);
    key(plat::key::Right);  // would show the focus again while waiting
    EXPECT_FALSE(picker->icons[0].hover || picker->icons[5].hover) << "the wait is over: no focus";
}

}  // namespace
