// The staff roll: the timeline the scenario's commands build (argument order, spacing, negative
// spacers, heading pictures, the 256-entry bound), lines rising one pixel a frame and leaving above
// the screen, late entries never shown, the modal flag freezing everything, closing, and the text
// picture composited without a dark fringe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/screens/staff_roll.h"
#include "platform/gfx/image.h"
#include "tests/adv_screens/extras_fixture.h"

namespace {

constexpr int kRollH = vgtest::AdvHarness::kHeight;
constexpr int kRollW = vgtest::AdvHarness::kWidth;

std::vector<CStaffRollSub*> Lines() {
    std::vector<CStaffRollSub*> out;
    ForEachTaskOfKind(CStaffRoll::kLineKind, [&](Task* t) {
        if (auto* l = dynamic_cast<CStaffRollSub*>(t)) out.push_back(l);
    });
    return out;
}

class StaffRoll : public vgtest::ExtrasTest {
protected:
    void Begin(const std::string& scenario = "\r\n") {
        Solid("credits\\head.png", 100, 20, 0xFFC08040u);
        Start(vgtest::ExtrasLayout(), scenario);
    }
    CStaffRoll* Roll() { return h.engine()->staffRoll.As<CStaffRoll>(); }
};

TEST_F(StaffRoll, CommandsBuildTheTimeline) {
    Begin(vgtest::AdvHarness::Crlf("ADDSTAFFROLLNAME \"Alice\"\n"
                                   "ADDSTAFFROLLNAME \"Direction\", \"Bob\"\n"
                                   "ADDSTAFFROLLNAME \"\", \"Carol\"\n"
                                   "ADDSTAFFROLLSPACER -30.7\n"
                                   "ADDSTAFFROLLCATEGORY \"credits\\head.png\"\n"
                                   "ADDSTAFFROLLNAME \"Dan\"\n"
                                   "ADDSTAFFROLLCATEGORY \"credits\\missing.png\"\n"
                                   "ADDSTAFFROLLNAME \"Eve\"\n"
                                   "WAIT 100000\n"));
    h.RunFrames(1);
    CStaffRoll* roll = Roll();
    ASSERT_NE(roll, nullptr);
    const struct {
        int x, y, start, height;
    } expected[] = {
        {700, kRollH, 0, 44},            // one string: the main text
        {700, kRollH, 60, 44},           // two strings: the second is the main text ...
        {400, kRollH + 3, 60, 36},       // ... the first the caption, three pixels lower
        {700, kRollH, 120, 44},          // an empty caption makes no entry
        {kRollW / 2 - 50, kRollH, 150, 20},  // cursor 180 - 30 (truncated); a centred heading
        {700, kRollH, 150 + 20 + 60, 44},
        {kRollW / 2, kRollH, 290, 1},  // a heading that does not load: 1 x 1, the cursor 61 on
        {700, kRollH, 351, 44},
    };
    ASSERT_EQ(roll->entryCount, 8);
    EXPECT_EQ(roll->cursor, 411);
    for (int i = 0; i < 8; ++i) {
        const CStaffRoll::Entry& e = roll->entries[size_t(i)];
        EXPECT_EQ(e.used, 1) << i;
        EXPECT_EQ(e.x, expected[i].x) << i;
        EXPECT_EQ(e.y, expected[i].y) << i;
        EXPECT_EQ(e.start, expected[i].start) << i;
        if (i == 0) continue;  // started in the first update: its line holds the picture
        ASSERT_TRUE(e.picture) << i;
        EXPECT_EQ(e.picture->height, expected[i].height) << i;
    }
    EXPECT_GT(roll->entries[1].picture->width, 6) << "the text's width + 6";
    EXPECT_GT(roll->entries[3].picture->width, roll->entries[1].picture->width - 16) << "Carol ~ Bob";
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0]->picture->height, 44);
    EXPECT_EQ(roll->entries[7].used, 1);
    EXPECT_EQ(roll->entries[8].used, 0);
    EXPECT_EQ(roll->entries[8].start, -1);
}

// Lines start in the frame their start names and rise a pixel a frame; a name's line lives
// H + h + 33 frames. Lines with one start rise together; the next name is 60 pixels below.
TEST_F(StaffRoll, LinesRiseOnePixelAFrameAndLeaveAboveTheScreen) {
    Begin();
    auto* roll = new CStaffRoll();
    roll->AddName("Alice", "Lead");
    roll->AddName("Bob", "");
    h.RunFrames(1);
    std::vector<CStaffRollSub*> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->y, float(kRollH - 1));
    EXPECT_EQ(lines[1]->y, float(kRollH + 3 - 1));
    h.RunFrames(59);
    EXPECT_EQ(Lines().size(), 2u) << "the counter reaches 60 in the 61st update";
    h.RunFrames(1);
    lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->y, float(kRollH - 61));
    EXPECT_EQ(lines[2]->y, float(kRollH - 1));
    EXPECT_EQ(lines[2]->y - lines[0]->y, 60.0f) << "60 pixels apart";
    CStaffRollSub* first = lines[0];
    const TaskHandle firstHandle = first->Handle();
    // 61 frames so far; the first line goes after H + 44 + 33 frames of its own.
    h.RunFrames(kRollH + 44 + 33 - 61 - 1);
    ASSERT_NE(firstHandle.Get(), nullptr);
    EXPECT_EQ(first->y, float(-44 - 32));
    h.RunFrames(1);
    EXPECT_EQ(firstHandle.Get(), nullptr);

    // The modal flag freezes the counter and every line.
    const int32_t counter = roll->frameCounter;
    const float y = Lines().back()->y;
    h.main().modal = 1;
    h.RunFrames(10);
    EXPECT_EQ(roll->frameCounter, counter);
    EXPECT_EQ(Lines().back()->y, y);
    h.main().modal = 0;
    h.RunFrames(1);
    EXPECT_EQ(Lines().back()->y, y - 1);

    // An entry whose start the counter has passed never shows; the roll keeps counting, empty.
    roll->cursor = 10;
    roll->AddName("Late", "");
    h.RunFrames(kRollH + 100);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(roll->frameCounter, counter + 1 + kRollH + 100);
    delete roll;
}

TEST_F(StaffRoll, ClosingRemovesEveryLineAndALaterAddStartsAFreshRoll) {
    Begin(vgtest::AdvHarness::Crlf("ADDSTAFFROLLNAME \"A\"\nADDSTAFFROLLSPACER 0\nADDSTAFFROLLNAME \"B\"\n"
                                   "WAIT 90\nCLOSESTAFFROLLSYSTEM\nCLOSESTAFFROLLSYSTEM\nWAIT 2\n"
                                   "ADDSTAFFROLLNAME \"C\"\nWAIT 100000\n"));
    h.RunFrames(80);
    EXPECT_EQ(Lines().size(), 2u);
    int frames = 0;
    while (Roll() && frames++ < 100) h.RunFrames(1);
    ASSERT_EQ(Roll(), nullptr);
    EXPECT_TRUE(Lines().empty()) << "closed with the roll";
    while (!Roll() && frames++ < 100) h.RunFrames(1);
    CStaffRoll* roll = Roll();
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->entryCount, 1);
    EXPECT_EQ(roll->entries[0].start, 0);
    EXPECT_EQ(Lines().size(), 1u) << "counter and cursor from 0 again";

    // The timeline holds 256 entries; further adds are ignored, and pictures of entries that never
    // started go with the roll.
    for (int i = 0; i < 300; ++i) roll->AddName("X", "y");
    EXPECT_EQ(roll->entryCount, CStaffRoll::kEntries);
    delete roll;
    EXPECT_TRUE(Lines().empty());
}

// The text picture is white with a black edge on transparency: drawn over a colour, the pixels the
// text does not cover keep the colour exactly, the core is white; a frame later the same picture
// stands one pixel higher.
TEST_F(StaffRoll, TextRisesOnePixelAFrameWithoutADarkFringe) {
    Begin();
    auto* roll = new CStaffRoll();
    roll->AddName("IIII", "");
    h.RunFrames(1);
    ASSERT_EQ(Lines().size(), 1u);
    CStaffRollSub* line = Lines()[0];
    line->x = 100.0f;
    line->y = 100.0f;
    const CSurface& pic = *line->picture;
    const uint32_t background = 0x2060A0;
    auto drawAlone = [&]() {
        ClearScreen(background);
        line->Draw();
    };
    drawAlone();
    int clear = 0, white = 0, coverage = 0;
    std::vector<uint32_t> first;
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            uint32_t src = 0, dst = 0;
            ASSERT_TRUE(pic.GetPixel(x, y, &src));
            ASSERT_TRUE(plat::GetImagePixel(h.main().mainSurface, 100 + x, 100 + y, &dst));
            first.push_back(dst & 0xFFFFFF);
            if ((src >> 24) == 0) {
                EXPECT_EQ(dst & 0xFFFFFF, background) << x << "," << y;
                ++clear;
            } else {
                ++coverage;
            }
            if ((src >> 24) == 0xFF && (src & 0xFFFFFF) == 0xFFFFFF) {
                EXPECT_EQ(dst & 0xFFFFFF, 0xFFFFFFu);
                ++white;
            }
        }
    }
    EXPECT_GT(clear, 0);
    EXPECT_GT(white, 0) << "the text's core is white";
    EXPECT_GT(coverage, white) << "and has an edge";
    line->Update();
    EXPECT_EQ(line->y, 99.0f);
    drawAlone();
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            uint32_t dst = 0;
            ASSERT_TRUE(plat::GetImagePixel(h.main().mainSurface, 100 + x, 99 + y, &dst));
            ASSERT_EQ(dst & 0xFFFFFF, first[size_t(y * pic.width + x)]) << x << "," << y;
        }
    delete roll;
}

}  // namespace
