// The picture dialog: its slide, the answer through CMain (dialogResult, dialogOpen, modal) in
// the frames after a decision, disabled buttons, the frozen choice buttons, and a dialog and a
// button group that outlive each other.
#include "adv/screens/effects/graphic_dialog.h"
#include "core/app/cmain.h"
#include "media/button/button_ctrl.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "tests/adv_effects/effects_fixture.h"

namespace effectstest {
namespace {

constexpr int kDialogX = 100, kDialogY = 100;

class Dialogs : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* name : {"dlg\\a.png", "dlg\\a_over.png", "dlg\\b.png", "dlg\\b_over.png"})
            WritePicture(name, 100, 40, [](int, int) { return 0xFF808080u; });
        plat::test::SetMouse(0, 0, 0);
    }
    void TearDown() override {
        plat::test::SetMouse(0, 0, 0);
        EffectsTest::TearDown();
    }

    // A dialog made through the engine's factory, with button 0 at (0, 0) and button 1 at (0, 60)
    // of the dialog (disabled ones where asked).
    CAdvGraphicDialog* Open(bool releaseModal, bool disable0 = false, bool disable1 = false) {
        auto ref = CreateAdvScreen<IAdvGraphicDialog>(g_AdvScreenFactories.createGraphicDialog, "dialog",
                                                      kDialogX, kDialogY, releaseModal, std::string());
        auto* d = dynamic_cast<CAdvGraphicDialog*>(ref.GetTask());
        if (!d) return nullptr;
        auto add = [&](bool disabled, const char* n, const char* o, int y) {
            if (disabled)
                d->AddDisabledButton(n, o, 0, y);
            else
                d->AddButton(n, o, 0, y);
        };
        add(disable0, "dlg\\a.png", "dlg\\a_over.png", 0);
        add(disable1, "dlg\\b.png", "dlg\\b_over.png", 60);
        return d;
    }
    // One frame with the mouse on button n at its resting place, clicking or not.
    void FrameOn(int button, bool click) {
        plat::test::SetMouse(kDialogX + 50, kDialogY + 60 * button + 20, click ? plat::MouseLeft : 0);
        h.RunFrames(1);
    }
};

TEST(DialogSlide, AnEightHundredPixelScreenSlidesInFromTwoThirdsAndOutToTheRight) {
    const struct {
        int n;
        float enter, leave;
    } rows[] = {{1, -498.9f, 1.1f}, {15, -137.6f, 137.6f}, {29, -1.1f, 498.9f}, {30, 0.0f, 533.3f}};
    for (const auto& r : rows) {
        EXPECT_NEAR(CAdvGraphicDialog::EnterOffset(r.n, 800), r.enter, 0.05f) << r.n;
        EXPECT_NEAR(CAdvGraphicDialog::LeaveOffset(r.n, 800), r.leave, 0.05f) << r.n;
    }
}

TEST_F(Dialogs, TheGroupAndTheVeilFollowTheSlide) {
    CAdvGraphicDialog* d = Open(true);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.main().modal, 1);
    EXPECT_EQ(h.main().dialogOpen, 1);
    EXPECT_EQ(h.main().dialogResult, -1);
    EXPECT_EQ(d->kind, CAdvGraphicDialog::kTaskKind);
    EXPECT_FLOAT_EQ(d->GetPriority(), 6000.0f);
    // 640 wide: 2W/3 = 426.67 to the left at first.
    const struct {
        int n;
        float x;
        int veiledWhite;  // a white screen under the veil
    } rows[] = {{1, kDialogX - 399.14f, 251},
                {15, kDialogX - 110.1f, 192},
                {29, kDialogX - 0.92f, 132},
                {30, float(kDialogX), 128}};
    int n = 0;
    for (const auto& r : rows) {
        while (n < r.n) d->Update(), ++n;
        ASSERT_NE(d->Group(), nullptr);
        EXPECT_NEAR(d->Group()->positionX, r.x, 0.05f) << r.n;
        EXPECT_FLOAT_EQ(d->Group()->positionY, float(kDialogY));
        Clear(0xFFFFFF);
        d->Draw();
        EXPECT_NEAR(Red(Pixel(5, 5)), r.veiledWhite, 1) << r.n;
        EXPECT_EQ(Blue(Pixel(5, 5)), Red(Pixel(5, 5)));
    }
    EXPECT_EQ(d->entering, 0);
    delete d;
}

TEST_F(Dialogs, AnswersInTheFrameAfterTheDecisionAndGoesThirtyFramesLater) {
    for (bool release : {true, false}) {
        SCOPED_TRACE(release);
        h.main().modal = 0;
        CAdvGraphicDialog* d = Open(release);
        ASSERT_NE(d, nullptr);
        TaskHandle dialog = d->Handle(), group = d->Group()->Handle();
        FrameOn(1, true);  // a click in the slide-in is refused
        for (int i = 0; i < 30; ++i) FrameOn(1, false);
        EXPECT_EQ(h.main().dialogResult, -1);
        EXPECT_EQ(h.main().dialogOpen, 1);
        FrameOn(1, true);  // the group decides in this frame
        ASSERT_EQ(d->Group()->decided, 1);
        EXPECT_EQ(h.main().dialogResult, -1);
        FrameOn(1, false);
        EXPECT_EQ(h.main().dialogResult, 1);
        EXPECT_EQ(h.main().dialogOpen, 0);
        EXPECT_EQ(d->leaving, 1);
        EXPECT_EQ(h.main().modal, 1);
        for (int i = 0; i < 29; ++i) FrameOn(1, false);
        EXPECT_TRUE(dialog.Get());
        FrameOn(1, false);
        EXPECT_FALSE(dialog.Get());
        EXPECT_EQ(h.main().modal, release ? 0 : 1);
        EXPECT_TRUE(group.Get());  // the group goes 50 frames after the decision, by itself
        h.RunFrames(20);
        EXPECT_FALSE(group.Get());
    }
}

TEST_F(Dialogs, DisabledButtonsAreCountedButNeverChosen) {
    CAdvGraphicDialog* d = Open(true, true, false);
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 40; ++i) FrameOn(0, i % 2 == 0);
    EXPECT_EQ(h.main().dialogResult, -1);
    EXPECT_EQ(h.main().dialogOpen, 1);
    FrameOn(1, true);
    FrameOn(1, false);
    EXPECT_EQ(h.main().dialogResult, 1);
}

TEST_F(Dialogs, ADialogWithAllButtonsDisabledStaysOpen) {
    CAdvGraphicDialog* d = Open(true, true, true);
    ASSERT_NE(d, nullptr);
    TaskHandle dialog = d->Handle();
    for (int i = 0; i < 200; ++i) FrameOn(i % 4 < 2 ? 0 : 1, i % 2 == 0);
    EXPECT_TRUE(dialog.Get());
    EXPECT_EQ(h.main().dialogOpen, 1);
    EXPECT_EQ(h.main().modal, 1);
}

TEST_F(Dialogs, TheRunningChoiceIsFrozenWhileTheDialogIsUp) {
    auto* choice = new CSpriteButtonCtrl(false);
    h.engine()->buttonControl = choice->Handle();
    CAdvGraphicDialog* d = Open(true);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(choice->frozen, 1);
    delete d;
    EXPECT_EQ(choice->frozen, 0);
    // A choice that went first is left alone.
    d = Open(true);
    delete choice;
    delete d;
    EXPECT_EQ(h.main().modal, 0);
}

TEST_F(Dialogs, DialogAndGroupOutliveEachOtherSafely) {
    CAdvGraphicDialog* d = Open(true);
    ASSERT_NE(d, nullptr);
    TaskHandle dialog = d->Handle();
    KillTasksOfKind(CButton::kKind);  // the group and its buttons go first
    EXPECT_EQ(d->Group(), nullptr);
    h.RunFrames(40);
    EXPECT_TRUE(dialog.Get());
    EXPECT_EQ(h.main().dialogResult, -1);
    delete d;

    d = Open(true);
    TaskHandle group = d->Group()->Handle();
    delete d;  // the group stays until it is closed
    h.RunFrames(5);
    EXPECT_TRUE(group.Get());
    delete group.Get();
}

}  // namespace
}  // namespace effectstest
