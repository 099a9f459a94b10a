// Buttons: one clickable picture as a task, owned by a button group (CSpriteButtonCtrl), with
// appear and close effects, up to five pictures, a pulsing highlight and a press shift; three
// slider kinds that hold a value from 0 to a maximum. Positions are relative to the group's
// origin (its position plus its scroll offset).
#pragma once

#include <cstdint>
#include <string>

#include "core/task/task.h"
#include "media/text/text.h"

class CSurface;
class CSpriteButtonCtrl;

// The face of every button label and tip text (the game's own font).
inline constexpr const char* kButtonLabelFace = "Rounded-X Mgen+ 2c medium";

class CButton : public Task {
public:
    static constexpr float kPriority = 7000.0f;
    static constexpr int kKind = 1;

    enum State { kNormal = 0, kOver = 1, kDecided = 2, kClosing = 3 };
    enum AppearEffect { kAppearFade = 1, kAppearSlide = 2 };

    CButton(float x, float y, CSpriteButtonCtrl* group);
    ~CButton() override;

    // Appear, close and decided effects; a closing button deletes itself when its alpha is 0.
    void Update() override;
    void Draw() override;

    virtual float GetX();
    virtual float GetY();
    virtual int GetWidth();
    virtual int GetHeight();
    virtual int GetValue() { return 0; }
    virtual float GetMax() { return 0; }
    virtual void SetValue(float) {}
    virtual void SetMax(float) {}
    virtual void AddValue(float) {}
    virtual int GetAux(int, int) { return 0; }
    virtual void Activate() { active = 1; }
    virtual void Deactivate() { active = 0; }
    virtual void SetMargin(int margin) { sliderMargin = margin; }
    virtual void SetCentred(uint8_t flag) { centred = flag; }
    // Pictures from the data folder; an empty over name loads no over picture.
    virtual void LoadImages3(const std::string& normal, const std::string& over, const std::string& third);
    virtual void LoadImages2(const std::string& normal, const std::string& over);
    virtual void LoadNormal(const std::string& name);
    virtual void LoadOverlay(const std::string& name, int x, int y);
    // Borrowed pictures: the button stops owning its pictures.
    virtual void SetSurfaces3(CSurface* normal, CSurface* over, CSurface* third);
    virtual void SetSurfaces2(CSurface* normal, CSurface* over);
    virtual void SetSurface(CSurface* normal);
    // Strictly inside the hit box; never for a disabled or inactive button. Sets mouseOver.
    virtual bool HitTest(int mouseX, int mouseY);
    // Sliders take their value from the mouse.
    virtual void Drag(int, int) {}

    // Whether the normal picture is loaded (a failed load leaves a 1 x 1 button no click reaches).
    bool HasPicture() const;
    // Makes the button a plain box of w x h (a dark normal picture and a lighter over picture,
    // made here and owned): for a button whose picture did not load but that must stay choosable.
    void UsePlainBox(int w, int h);

    void LoadGlow(const std::string& name, int x, int y);
    // A text label at (x, y) from the button: below 45 bytes at `size`, else at two thirds of it
    // and a quarter of the size lower; with `centre` centred across the normal picture.
    void SetLabel(int x, int y, int size, bool centre, const std::string& text);
    // Keeps the label inside the picture (as far from its right edge as it starts from the left):
    // a wider one is drawn smaller, down to `smallest`, and what still does not fit is cut and
    // ended with "…". False when it was cut (true without a label or a picture).
    bool FitLabel(int smallest);
    void Close();

    // The group's origin (position plus scroll); the last one seen once the group is gone.
    float OriginX();
    float OriginY();
    // The owning group, or null once it is gone.
    CSpriteButtonCtrl* Group() const;

    CSurface* normalImage = nullptr;
    CSurface* overImage = nullptr;
    CSurface* thirdImage = nullptr;
    CSurface* glowImage = nullptr;
    CSurface* overlayImage = nullptr;
    int overlayX = 0, overlayY = 0;
    int pulseCounter = 0;
    int effectCounter = 0;
    float x, y;
    float xOffset = 0;
    float pressShiftX = 0, pressShiftY = 0;
    int glowX = 0, glowY = 0;
    uint8_t mouseOver = 0;
    int state = kNormal;
    int appearEffect = kAppearFade;
    float alpha = 1.0f;
    uint8_t appearing = 1;
    uint8_t closing = 0;
    uint8_t enabled = 1;
    uint8_t centred = 0;
    uint8_t thirdImageFlag = 0;  // in state 0 show the third picture (else the over one)
    uint8_t noBase = 0;          // do not draw the normal picture
    uint8_t shadow = 1;
    uint8_t ownsImages = 1;
    int hitInset = 0;
    uint8_t active = 1;
    int sliderMargin = 0;
    int labelX = 0, labelY = 0;
    CText label;
    uint8_t hasLabel = 0;
    uint8_t slider = 0;

protected:
    bool GroupHidden();
    bool GroupFrozen();
    // The picture as a plain image's width and height (1 x 1 without one).
    int NormalWidth() const;
    int NormalHeight() const;

private:
    void ReplaceImage(CSurface*& slot, const std::string& name);
    void ReleaseImages();

    TaskHandle group_;
    float lastOriginX_ = 0, lastOriginY_ = 0;
};

// The common value of the three sliders: 0 to a maximum, read back with the ends snapped.
class CSliderButton : public CButton {
public:
    CSliderButton(float x, float y, CSpriteButtonCtrl* group);

    // int(value): 0 below 2, int(maximum) above maximum - 3.
    int GetValue() override;
    float GetMax() override { return maximum; }
    // Clamped to 0..maximum; the value text follows where the slider has one.
    void SetValue(float v) override;
    void SetMax(float m) override { maximum = m; }
    void AddValue(float d) override;

    float value = 50.0f;
    float maximum = 100.0f;
    // The horizontal sliders' value as "N%" (font size 8), for the owner to show; not drawn here.
    CText valueText;

protected:
    // value / maximum, 0 for an empty range.
    float Fraction() const;
    // The slider's left and top on the screen.
    int Left();
    int Top();
    // The value text follows SetValue (the horizontal sliders).
    void KeepValueText();
    bool keepsText_ = false;
};

// A bar filled from the left up to the value.
class CVolumeButton : public CSliderButton {
public:
    CVolumeButton(float x, float y, CSpriteButtonCtrl* group);
    void Draw() override;
    void Drag(int mouseX, int mouseY) override;
};

// A track with a knob; the mouse shows a faint knob where a click would put it.
class CVolumeButton2 : public CSliderButton {
public:
    CVolumeButton2(float x, float y, CSpriteButtonCtrl* group);
    void Draw() override;
    void Drag(int mouseX, int mouseY) override;
};

// A vertical track with a fill and a knob; the top of the track is the maximum.
class CVVolumeButton : public CSliderButton {
public:
    CVVolumeButton(float x, float y, CSpriteButtonCtrl* group);
    void Draw() override;
    void Drag(int mouseX, int mouseY) override;
};
