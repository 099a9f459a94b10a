// The picture dialog's phases and results, and the scene-change wipe against the main surface.
#include <gtest/gtest.h>

#include "core/app/cmain.h"
#include "media/button/button.h"
#include "media/button/button_ctrl.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "platform/plat.h"
#include "shooting/graphic_dialog.h"
#include "shooting/scene_change.h"
#include "shooting/stage_seams.h"
#include "tests/script_api/script_world.h"
#include "tests/shooting_stage/stand_ins.h"

namespace {

using stagetest::Backdrop;

using tolvimar::CGraphicDialog;

// Records the rectangle of each click burst the dialog asks for through the stage seam, so a test
// can check where it would appear and how wide.
struct Burst {
    float x, y, w, h;
};
std::vector<Burst> g_bursts;

class PictureDialog : public scriptworld::ScriptWorld {
protected:
    // The seams are saved before the burst hook is replaced, so the destructor can restore them
    // for the tests that follow.
    PictureDialog() {
        saved_ = g_StageSeams;
        g_bursts.clear();
        // Replaces the burst effect with a recorder: each request appends its rectangle to
        // g_bursts and draws nothing.
        g_StageSeams.createClickBurst = [](float x, float y, float w, float h) {
            g_bursts.push_back({x, y, w, h});
        };
    }
    ~PictureDialog() override { g_StageSeams = saved_; }
    // A Yes / No dialog on the pause panel's pictures.
    CGraphicDialog* YesNo(const std::string& background) {
        auto* d = new CGraphicDialog(background, 300.5f, 100.9f);
        // Button 0 gets the resume pictures and button 1 the quit pictures; the tests treat
        // decided = 1 as No.
        d->AddButton("system\\pause\\resume.png", "system\\pause\\resume_on.png", 320, 150);
        d->AddButton("system\\pause\\quit.png", "system\\pause\\quit_on.png", 320, 220);
        return d;
    }
    // A handle turns false once its task is deleted; the tests use this to see the dialog delete
    // itself.
    static bool Alive(const TaskHandle& h) { return static_cast<bool>(h); }
    StageSeams saved_;
};

TEST_F(PictureDialog, DecidingNoReportsOneAndClosesInTheSameUpdate) {
    CGraphicDialog* d = YesNo("system\\pause\\pause01.png");
    EXPECT_EQ(M().dialogOpen, 1);
    EXPECT_EQ(M().dialogResult, -1);
    CSpriteButtonCtrl* group = d->Group();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->background.loaded);
    EXPECT_EQ(group->Button(0) != nullptr && group->Button(1) != nullptr, true);
    // Forty updates run past the opening, which lasts kPhaseFrames.
    for (int i = 0; i < 40; ++i) d->Update();  // past the opening
    EXPECT_EQ(M().dialogResult, -1);
    // Writing decided, decidedX and decidedWidth by hand acts as a click on button 1; the burst is
    // expected at decidedX with decidedWidth as its width.
    group->decided = 1;
    group->decidedX = 320;
    group->decidedWidth = 32;
    d->Update();
    EXPECT_EQ(M().dialogResult, 1);
    EXPECT_EQ(M().dialogOpen, 0);
    ASSERT_EQ(g_bursts.size(), 1u);
    EXPECT_EQ(g_bursts[0].x, 320.0f);
    EXPECT_EQ(g_bursts[0].w, 32.0f);
    const TaskHandle self = d->Handle();
    // After the decision the dialog survives kPhaseFrames - 1 more updates and is deleted on the
    // next one.
    for (int i = 0; i < CGraphicDialog::kPhaseFrames - 1; ++i) d->Update();
    EXPECT_TRUE(Alive(self));
    d->Update();
    EXPECT_FALSE(Alive(self));
}

// A decision made while the dialog opens is reported when the opening ends, not before.
TEST_F(PictureDialog, ADecisionDuringTheOpeningIsReportedAtItsEnd) {
    CGraphicDialog* d = YesNo("");
    // An empty background name loads no picture, and the dialog runs with its buttons alone.
    EXPECT_FALSE(d->Group()->background.loaded);  // no picture: buttons only
    for (int frame = 1; frame <= CGraphicDialog::kPhaseFrames; ++frame) {
        // The decision set at frame 5 is held back, so the result stays -1 until frame
        // kPhaseFrames reports 0.
        if (frame == 5) d->Group()->decided = 0;
        d->Update();
        EXPECT_EQ(M().dialogResult, frame < CGraphicDialog::kPhaseFrames ? -1 : 0) << frame;
    }
    EXPECT_EQ(M().dialogOpen, 0);
}

// Close keeps the result, closes the group, and a later decision is not read.
TEST_F(PictureDialog, CloseKeepsTheResultAndEndsThirtyFramesLater) {
    CGraphicDialog* d = YesNo("system\\pause\\pause01.png");
    d->CenterButtons();
    EXPECT_EQ(d->Group()->Button(0)->centred, 1);
    EXPECT_EQ(d->Group()->Button(1)->centred, 1);
    for (int i = 0; i < 35; ++i) d->Update();
    // Close clears dialogOpen at once but leaves the result at -1.
    d->Close();
    EXPECT_EQ(M().dialogOpen, 0);
    EXPECT_EQ(M().dialogResult, -1);
    EXPECT_NE(d->Group()->closing, 0);
    // A decision made after Close is never read: the result stays -1 and no burst is requested.
    d->Group()->decided = 1;
    const TaskHandle self = d->Handle();
    for (int i = 0; i < 10; ++i) d->Update();
    // The second Close does not restart the count: 10 + 19 updates keep the dialog alive, and the
    // 30th after the first Close deletes it.
    d->Close();  // already closing: nothing starts again
    for (int i = 0; i < 19; ++i) d->Update();
    EXPECT_TRUE(Alive(self));
    EXPECT_EQ(M().dialogResult, -1);
    d->Update();
    EXPECT_FALSE(Alive(self));
    EXPECT_TRUE(g_bursts.empty());
}

class Wipe : public scriptworld::ScriptWorld {
protected:
    // Reads one pixel of the main surface and masks off alpha, so columns compare as plain RGB.
    uint32_t Pixel(int x, int y) {
        uint32_t argb = 0;
        EXPECT_TRUE(plat::GetImagePixel(M().mainSurface, x, y, &argb));
        return argb & 0xFFFFFF;
    }
    // Counts only the CSceneChangeSub particles among tasks of the scene-change kind.
    static int Particles() {
        int n = 0;
        ForEachTaskOfKind(CSceneChange::kTaskKind,
                          [&n](Task* t) { n += dynamic_cast<CSceneChangeSub*>(t) != nullptr; });
        return n;
    }
};

// The capture shows right of the wipe and the new screen left of it; the capture is gone after
// 43 frames at speed 24 and the wipe at 86.
TEST_F(Wipe, TheOldScreenIsWipedAwayFromLeftToRight) {
    auto* old = new Backdrop(0xFF0000);
    h.RunFrames(1);
    // The colour changes before the wipe is made, yet the capture holds red because the main
    // surface still shows the last drawn frame.
    old->color = 0x0000FF;  // the new screen
    auto* wipe = new CSceneChange(24.0f, &world_->Sprite(WorldSprite::kStar));
    const TaskHandle self = wipe->Handle();
    ASSERT_TRUE(wipe->capture.loaded);
    EXPECT_EQ(wipe->capture.width, 1024);
    // At speed 24, ten frames move the wipe to 10 × 24 = 240.
    h.RunFrames(10);  // position 240
    EXPECT_EQ(wipe->position, 240);
    const struct {
        int x;
        uint32_t rgb;
    } columns[] = {{0, 0x0000FF},   {200, 0x0000FF}, {239, 0x0000FF},
                   {240, 0xFF0000}, {600, 0xFF0000}, {1023, 0xFF0000}};
    // Columns left of 240 show the new blue screen; column 240 and everything to its right still
    // show the red capture.
    for (const auto& c : columns) EXPECT_EQ(Pixel(c.x, 300), c.rgb) << c.x;
    EXPECT_GT(Particles(), 0);
    h.RunFrames(32);
    EXPECT_EQ(wipe->position, 1008);
    EXPECT_EQ(Pixel(1015, 10), 0xFF0000u);
    // 43 × 24 = 1032 passes the last column, 1023, so the capture is gone everywhere.
    h.RunFrames(1);  // 1032: nothing of the capture
    EXPECT_EQ(Pixel(1023, 10), 0x0000FFu);
    h.RunFrames(42);  // frame 85: 2040
    EXPECT_TRUE(static_cast<bool>(self));
    // 86 × 24 = 2064 is past 2048, twice the capture width, so the wipe deletes itself.
    h.RunFrames(1);  // frame 86: 2064 > 2048
    EXPECT_FALSE(static_cast<bool>(self));
    h.RunFrames(15);  // the last particles outlive it by 15 frames
    EXPECT_EQ(Particles(), 0);
}

TEST_F(Wipe, ParticlesFlyLeftAndArePulledUpAndSlowSpeedsStillEnd) {
    // A null sprite is accepted, and the speed is raised to 1.
    auto* wipe = new CSceneChange(0.25f, nullptr);  // below 1: taken as 1
    const TaskHandle self = wipe->Handle();
    wipe->Update();
    EXPECT_EQ(wipe->position, 1);
    std::vector<CSceneChangeSub*> subs;
    ForEachTaskOfKind(CSceneChange::kTaskKind, [&subs](Task* t) {
        if (auto* s = dynamic_cast<CSceneChangeSub*>(t)) subs.push_back(s);
    });
    // The single update has spawned two particles.
    ASSERT_EQ(subs.size(), 2u);
    for (CSceneChangeSub* s : subs) {
        EXPECT_LE(s->vx, 0);
        EXPECT_GE(s->vx, -16);
        EXPECT_GE(s->vy, -16);
        EXPECT_LE(s->vy, 15);
        EXPECT_GE(s->y, 0);
        EXPECT_LT(s->y, 576);
        const int vy = s->vy, x = s->x;
        s->Update();
        // Each particle update takes 2 off vy and adds vx to x, which pulls the particles upward.
        EXPECT_EQ(s->vy, vy - 2);
        EXPECT_EQ(s->x, x + s->vx);
    }
    const TaskHandle particle = subs[0]->Handle();
    for (int i = 0; i < 13; ++i) subs[0]->Update();
    EXPECT_TRUE(static_cast<bool>(particle));
    subs[0]->Update();  // the 15th update: scale 0
    EXPECT_FALSE(static_cast<bool>(particle));
    // One earlier update plus at most 2048 here reaches position 2049, past 2048, so even speed 1
    // ends.
    for (int i = 0; i < 2 * 1024 && self; ++i) wipe->Update();
    EXPECT_FALSE(static_cast<bool>(self));
}

}  // namespace
