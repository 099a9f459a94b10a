// One button: appear and close effects, decided fade, hit box, press shift, pictures by state,
// and the three sliders' values, drags and bars.
#include <cmath>

#include "tests/media_button/button_fixture.h"

namespace buttontest {
namespace {

using Buttons = ButtonTest;

// Updates the button n times (not through the frame loop).
void Updates(CButton* b, int n) {
    for (int i = 0; i < n; ++i) b->Update();
}

TEST_F(Buttons, AppearAndCloseEffectsFollowTheFrameCount) {
    struct Case {
        int effect;
        bool closing;
        int t;
        float alpha, xOffset;
    };
    const Case cases[] = {
        {CButton::kAppearFade, false, 6, 0.4f, 0},         {CButton::kAppearFade, false, 15, 1.0f, 0},
        {CButton::kAppearFade, false, 40, 1.0f, 0},        {CButton::kAppearFade, true, 15, 0.5f, 0},
        {CButton::kAppearSlide, false, 15, 0.5f, -33.03f}, {CButton::kAppearSlide, false, 30, 1.0f, 0},
        {CButton::kAppearSlide, true, 15, 0.5f, 33.03f},
    };
    CSpriteButtonCtrl* g = NewGroup();
    for (const Case& c : cases) {
        CButton* b = g->AddButton(0, "b\\red.png", "", 10, 10, true);
        b->appearEffect = c.effect;
        if (c.closing) {
            Updates(b, 40);
            b->Close();
        }
        Updates(b, c.t);
        EXPECT_NEAR(b->alpha, c.alpha, 1e-5) << c.effect << " " << c.closing << " t " << c.t;
        EXPECT_NEAR(b->xOffset, c.xOffset, 0.01) << c.effect << " " << c.closing << " t " << c.t;
    }
}

// The close fade lands on exactly 0 at t = 30 and the button is gone; with no close effect the
// button leaves at once instead of staying on screen for ever.
TEST_F(Buttons, ClosedButtonDeletesItselfWhenItsFadeEnds) {
    CSpriteButtonCtrl* g = NewGroup();
    for (int effect : {CButton::kAppearFade, CButton::kAppearSlide}) {
        CButton* b = g->AddButton(1, "b\\red.png", "", 0, 0, true);
        b->appearEffect = effect;
        Updates(b, 40);
        b->Close();
        TaskHandle h = b->Handle();
        Updates(b, 29);
        ASSERT_TRUE(h) << effect;
        EXPECT_GT(b->alpha, 0.0f);
        if (effect == CButton::kAppearSlide) {
            EXPECT_NEAR(b->xOffset, 119.74f, 0.01f);
        }
        b->Update();
        EXPECT_FALSE(h) << effect;
    }
    CButton* plain = g->AddButton(2, "b\\red.png", "", 0, 0, true);
    plain->appearEffect = 0;
    TaskHandle h = plain->Handle();
    plain->Close();
    plain->Update();
    EXPECT_FALSE(h);
    EXPECT_EQ(g->Button(1), nullptr);  // a button deleted behind the group's back is not reached
}

TEST_F(Buttons, DecidedButtonFadesPastZeroAndStays) {
    CSpriteButtonCtrl* g = NewGroup();
    CButton* b = g->AddButton(0, "b\\red.png", "", 0, 0, true);
    Updates(b, 20);
    b->state = CButton::kDecided;
    Updates(b, 25);
    EXPECT_NEAR(b->alpha, 0.5f, 1e-4);
    Updates(b, 40);
    EXPECT_LT(b->alpha, 0.0f);
    EXPECT_TRUE(b->IsAlive());
}

TEST_F(Buttons, HitBoxIsStrictAndHonoursInsetCentringAndState) {
    CSpriteButtonCtrl* g = NewGroup();
    CButton* b = g->AddButton(0, "b\\red.png", "", 0, 0, true);
    b->hitInset = 8;
    struct Case {
        int x, y;
        bool hit;
    };
    for (const Case& c : {Case{9, 9, true}, Case{91, 31, true}, Case{8, 20, false}, Case{92, 20, false},
                          Case{50, 8, false}, Case{50, 32, false}})
        EXPECT_EQ(b->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(b->mouseOver, 0);

    // The group's origin moves the box; a centred button is centred on its position.
    g->positionX = 200;
    g->scrollY = -10;
    b->hitInset = 0;
    b->SetCentred(1);
    b->x = 100;
    b->y = 100;
    EXPECT_TRUE(b->HitTest(251, 71));
    EXPECT_FALSE(b->HitTest(250, 71));
    EXPECT_FALSE(b->HitTest(349, 110));
    EXPECT_TRUE(b->HitTest(349, 109));
    EXPECT_FLOAT_EQ(b->GetX(), 250.0f);
    EXPECT_FLOAT_EQ(b->GetY(), 70.0f);

    b->enabled = 0;
    EXPECT_FALSE(b->HitTest(300, 90));
    b->enabled = 1;
    b->Deactivate();
    EXPECT_FALSE(b->HitTest(300, 90));
}

// Without an over picture the pointed button lifts by one pixel a draw up to three (read before
// it changes), its shadow staying behind; it settles back after the mouse leaves.
TEST_F(Buttons, PressShiftLiftsThePointedButtonAndSettles) {
    Solid("b\\shadow.png", 100, 40, 0xFF000000u);
    CSpriteButtonCtrl* g = NewGroup();
    g->shadowImage.Load(false, true, true, "b\\shadow.png");
    CButton* b = g->AddButton(0, "b\\red.png", "", 20, 20, true);
    b->state = CButton::kOver;
    std::vector<float> stored;
    std::vector<uint32_t> corner;
    for (int i = 0; i < 5; ++i) {
        ClearTarget();
        b->Draw();
        stored.push_back(b->pressShiftX);
        corner.push_back(At(17, 17));  // red once the button is up three pixels
    }
    EXPECT_EQ(stored, (std::vector<float>{1, 2, 3, 3, 3}));
    EXPECT_EQ(corner[2], kBackground);
    EXPECT_EQ(corner[3], kRed);
    EXPECT_EQ(At(124 + 3 - 1, 60 + 3 - 1), 0xFF000000u);  // the shadow's far corner moved down-right
    b->state = CButton::kNormal;
    for (float expect : {2.0f, 1.0f, 0.0f, 0.0f}) {
        b->Draw();
        EXPECT_EQ(b->pressShiftX, expect);
    }
}

TEST_F(Buttons, PictureFollowsStateAndDisabledDrawsAtHalfAlpha) {
    CSpriteButtonCtrl* g = NewGroup();
    CButton* b = g->AddButton3(0, "b\\red.png", "b\\green.png", "b\\blue.png", 10, 10, true);
    struct Case {
        int state;
        uint8_t third;
        uint32_t expect;
    };
    for (const Case& c : {Case{CButton::kNormal, 0, kRed}, Case{CButton::kNormal, 1, kBlue},
                          Case{CButton::kDecided, 0, kGreen}, Case{CButton::kClosing, 0, kRed}}) {
        ClearTarget();
        b->state = c.state;
        b->thirdImageFlag = c.third;
        b->Draw();
        EXPECT_EQ(At(50, 30), c.expect) << c.state << " " << int(c.third);
    }
    ClearTarget();
    b->state = CButton::kNormal;
    b->thirdImageFlag = 0;
    b->enabled = 0;
    b->Draw();
    const uint32_t half = At(50, 30);
    EXPECT_NE(half, kRed);
    EXPECT_NE(half, kBackground);
    g->hidden = 1;
    ClearTarget();
    b->Draw();
    EXPECT_EQ(At(50, 30), kBackground);
}

// Texts of 45 bytes and more are drawn at two thirds of the size and a quarter of it lower.
TEST_F(Buttons, LabelSizePlaceAndDrawing) {
    CSpriteButtonCtrl* g = NewGroup();
    CButton* b = g->AddButton(0, "b\\red.png", "", 10, 10, true);
    struct Case {
        size_t length;
        int fontSize, y;
    };
    for (const Case& c : {Case{44, 24, 5}, Case{45, 16, 11}}) {
        b->SetLabel(3, 5, 24, false, std::string(c.length, 'A'));
        EXPECT_EQ(b->label.fontSize, c.fontSize) << c.length;
        EXPECT_EQ(b->labelY, c.y) << c.length;
        EXPECT_EQ(b->labelX, 3);
    }
    b->SetLabel(0, 0, 24, true, "OK");
    const int width = plat::GetTextWidth("OK", 2, b->label.font);
    ASSERT_GT(width, 0);
    EXPECT_EQ(b->labelX, 50 - width / 2);
    EXPECT_EQ(b->label.edge, 1);

    // The label is drawn over the picture.
    b->Draw();
    int marked = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 110; ++x) marked += At(x, y) != kRed;
    EXPECT_GT(marked, 20);
    EXPECT_EQ(b->hasLabel, 1);
}

TEST_F(Buttons, SliderValueSnapsAtTheEndsAndClamps) {
    CSpriteButtonCtrl* g = NewGroup();
    CButton* s = g->AddVolumeButton2(0, "b\\red.png", "b\\knob.png", 0, 0, true);
    struct Case {
        float value;
        int read;
    };
    for (const Case& c : {Case{1.9f, 0}, Case{97.5f, 97}, Case{98.2f, 100}, Case{50.7f, 50}, Case{150, 100},
                          Case{-5, 0}, Case{NAN, 0}}) {
        s->SetValue(c.value);
        EXPECT_EQ(s->GetValue(), c.read) << c.value;
    }
    s->SetValue(42.9f);
    EXPECT_EQ(static_cast<CSliderButton*>(s)->valueText.sourceText, "42%");
    s->AddValue(100);
    EXPECT_EQ(static_cast<CSliderButton*>(s)->value, 100.0f);
    EXPECT_EQ(static_cast<CSliderButton*>(s)->valueText.sourceText, "42%");  // adding does not renew the text
    EXPECT_EQ(g->GetValue(0), 100.0f);
    EXPECT_EQ(g->GetValue(7), 0.0f);
}

// Each slider maps the mouse onto its track; an empty range or a track eaten by its margins never
// divides by zero.
TEST_F(Buttons, SliderDragMapsTheMouseOntoTheTrack) {
    CSpriteButtonCtrl* g = NewGroup();
    g->positionX = 50;
    CButton* bar = g->AddVolumeButton(0, "b\\red.png", "b\\green.png", 10, 20, true);  // 100 wide at x 60
    CButton* knob = g->AddVolumeButton2(1, "b\\red.png", "b\\knob.png", 10, 80, true);
    knob->SetMargin(10);
    CButton* vert = g->AddVVolumeButton(2, "b\\vtrack.png", "b\\vknob.png", "b\\vfill.png", 200, 20, true);
    vert->SetMargin(10);  // 100 high at y 20: usable 80 from y 30
    struct Case {
        CButton* b;
        int mx, my;
        float value;
    };
    for (const Case& c :
         {Case{bar, 85, 0, 25}, Case{bar, 10, 0, 0}, Case{knob, 110, 0, 50}, Case{knob, 70, 0, 0},
          Case{knob, 150, 0, 100}, Case{vert, 0, 30, 100}, Case{vert, 0, 50, 75}, Case{vert, 0, 110, 0}}) {
        c.b->Drag(c.mx, c.my);
        EXPECT_FLOAT_EQ(static_cast<CSliderButton*>(c.b)->value, c.value) << c.mx << "," << c.my;
    }
    knob->SetMargin(60);  // wider margins than the track
    knob->SetValue(30);
    knob->Drag(100, 0);
    EXPECT_EQ(knob->GetValue(), 30);
    bar->SetMax(0);
    bar->Drag(85, 0);
    EXPECT_EQ(static_cast<CSliderButton*>(bar)->value, 0.0f);
    ClearTarget();
    bar->Draw();  // nothing to fill
    EXPECT_EQ(At(61, 30), kBackground);
}

TEST_F(Buttons, SliderBarsDrawTheValue) {
    CSpriteButtonCtrl* g = NewGroup();
    CButton* bar = g->AddVolumeButton(0, "b\\red.png", "b\\green.png", 10, 10, true);
    bar->SetValue(30);
    CButton* knob = g->AddVolumeButton2(1, "b\\red.png", "b\\knob.png", 10, 60, true);
    knob->SetValue(50);
    CButton* vert = g->AddVVolumeButton(2, "b\\vtrack.png", "b\\vknob.png", "b\\vfill.png", 200, 10, true);
    vert->SetValue(25);
    DrawAllTasks();
    EXPECT_EQ(At(11, 20), kRed);
    EXPECT_EQ(At(39, 20), kRed);
    EXPECT_EQ(At(41, 20), kBackground);
    EXPECT_EQ(At(20, 70), kRed);
    EXPECT_EQ(At(60, 70), kWhite);  // knob centred on 50 %
    EXPECT_EQ(At(66, 70), kRed);
    EXPECT_EQ(At(210, 30), kBlue);    // track above the fill
    EXPECT_EQ(At(210, 100), kGreen);  // fill from 75 % of the height
    EXPECT_EQ(At(210, 85), kWhite);   // knob at 75 % down
    // Pointed, the bar shows its over picture.
    bar->state = CButton::kOver;
    ClearTarget();
    bar->Draw();
    EXPECT_EQ(At(20, 20), kGreen);
}

// A lit knob slider shows a faint knob where a click would put it only while the pointer rests on
// its track: lit by the keys with the pointer at the corner, it drew half a knob at the screen's
// left edge.
TEST_F(Buttons, SliderHintKnobFollowsOnlyAPointerOnTheTrack) {
    CSpriteButtonCtrl* g = NewGroup();
    CButton* knob = g->AddVolumeButton2(0, "b\\red.png", "b\\knob.png", 60, 60, true);  // x 60..159
    knob->SetValue(50);
    knob->state = CButton::kOver;
    struct Case {
        int mx, my;
        bool hint;
    } cases[] = {{0, 0, false}, {30, 70, false}, {80, 200, false}, {80, 70, true}};
    for (const Case& c : cases) {
        main_->input.mouseX = c.mx;
        main_->input.mouseY = c.my;
        ClearTarget();
        knob->Draw();
        EXPECT_EQ(At(110, 70), kWhite) << "the knob at 50 %";
        int off = 0;
        for (int x = 0; x < 60; ++x) off += At(x, 70) != kBackground;
        EXPECT_EQ(off, 0) << "nothing left of the track, pointer at " << c.mx << "," << c.my;
        const uint32_t under = At(80, 70);
        EXPECT_EQ(under != kRed, c.hint) << "a faint knob at the pointer " << c.mx << "," << c.my;
    }
}

}  // namespace
}  // namespace buttontest
