/*
 * Runs a group of buttons as one task. Each slot pairs a raw button pointer with the button's task
 * handle, so a button deleted elsewhere reads as empty. Each update fades the group, counts down
 * once it is closing, and otherwise picks mouse or key mode. Point then lights the pointed or
 * focused button, Decide records a decision and may close the other buttons, and Scroll moves and
 * springs the field. The three closing paths release their slots before the group deletes itself,
 * so the destructor deletes only the buttons that remain.
 */
#include "media/button/button_ctrl.h"

#include "core/app/cmain.h"
#include "media/sound/sound.h"

namespace {

// True only on the update where a bit turns on: the xor keeps changed bits and the and keeps those
// now set. For example, prev 0b01 and now 0b11 give 0b10, so bit 0b10 counts as pressed and the
// held bit 0b01 does not.
bool Pressed(const CInput& in, uint32_t bit) {
    return ((in.inputWord ^ in.prevInputWord) & in.inputWord & bit) != 0;
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < CSpriteButtonCtrl::kSlots;
}

// Restarts the pulse when the button was not pointed already.
void Light(CButton* b) {
    // Lighting the same button again keeps its pulse running instead of restarting it every
    // update.
    if (b->state != CButton::kOver) b->pulseCounter = 0;
    b->state = CButton::kOver;
}

}  // namespace

CSpriteButtonCtrl::CSpriteButtonCtrl(bool second) : secondKind(second ? 1 : 0) {
    kind = second ? 2 : 1;
    Task::SetPriority(kPriority);
}

CSpriteButtonCtrl::~CSpriteButtonCtrl() {
    // Only buttons that still report this group as their owner are deleted; every slot is cleared
    // either way.
    for (int i = 0; i < kSlots; ++i) {
        CButton* b = Button(i);
        if (b && b->Group() == this) delete b;
        slots_[i] = {};
    }
}

CButton* CSpriteButtonCtrl::Button(int slot) const {
    if (!ValidSlot(slot) || !slots_[slot].button) return nullptr;
    // A stored pointer counts only while its handle still resolves, so a closing button that
    // deleted itself reads as null instead of dangling.
    return slots_[slot].handle.Get() ? slots_[slot].button : nullptr;
}

// Forgets the slot without deleting its button and does no bounds check, so callers pass a valid
// slot.
void CSpriteButtonCtrl::Release(int slot) {
    slots_[slot] = {};
}

template <typename B>
B* CSpriteButtonCtrl::Place(int slot, int x, int y, bool enabled) {
    if (!ValidSlot(slot)) return nullptr;
    // The previous occupant is deleted before the slot is overwritten; Button() returns null for
    // an empty or stale slot, so this deletes nothing then.
    delete Button(slot);
    Release(slot);
    B* b = new B(static_cast<float>(x), static_cast<float>(y), this);
    if (!b) return nullptr;  // the task heap is full
    slots_[slot] = {b, b->Handle()};
    // Only ever grows and is never lowered when buttons go; Scroll takes the lower scroll limit
    // from it.
    if (y > lowestButtonY) lowestButtonY = y;
    b->enabled = enabled ? 1 : 0;
    return b;
}

CButton* CSpriteButtonCtrl::AddButton1(int slot, const std::string& name, int x, int y, bool enabled,
                                       bool shadow) {
    CButton* b = Place<CButton>(slot, x, y, enabled);
    if (!b) return nullptr;
    b->LoadNormal(name);
    b->shadow = shadow ? 1 : 0;
    return b;
}

CButton* CSpriteButtonCtrl::AddButton(int slot, const std::string& normal, const std::string& over, int x,
                                      int y, bool enabled) {
    CButton* b = Place<CButton>(slot, x, y, enabled);
    if (b) b->LoadImages2(normal, over);
    return b;
}

CButton* CSpriteButtonCtrl::AddButton3(int slot, const std::string& normal, const std::string& over,
                                       const std::string& third, int x, int y, bool enabled) {
    CButton* b = Place<CButton>(slot, x, y, enabled);
    if (b) b->LoadImages3(normal, over, third);
    return b;
}

CButton* CSpriteButtonCtrl::AddVolumeButton(int slot, const std::string& normal, const std::string& over,
                                            int x, int y, bool enabled) {
    CButton* b = Place<CVolumeButton>(slot, x, y, enabled);
    if (!b) return nullptr;
    b->LoadImages2(normal, over);
    // Each of the three slider adders sets this, and none clears it.
    hasSliders = 1;
    return b;
}

CButton* CSpriteButtonCtrl::AddVolumeButton2(int slot, const std::string& normal, const std::string& over,
                                             int x, int y, bool enabled) {
    CButton* b = Place<CVolumeButton2>(slot, x, y, enabled);
    if (!b) return nullptr;
    b->LoadImages2(normal, over);
    hasSliders = 1;
    return b;
}

CButton* CSpriteButtonCtrl::AddVVolumeButton(int slot, const std::string& track, const std::string& knob,
                                             const std::string& fill, int x, int y, bool enabled) {
    CButton* b = Place<CVVolumeButton>(slot, x, y, enabled);
    if (!b) return nullptr;
    // Track, knob and fill fill the normal, over and third picture slots in that order.
    b->LoadImages3(track, knob, fill);
    hasSliders = 1;
    return b;
}

void CSpriteButtonCtrl::SetButtonGlow(int slot, const std::string& name, int x, int y, bool enabled) {
    if (CButton* b = Button(slot)) {
        b->LoadGlow(name, x, y);
        b->enabled = enabled ? 1 : 0;
    }
}

void CSpriteButtonCtrl::SetButtonOverlay(int slot, const std::string& name, int x, int y) {
    if (CButton* b = Button(slot)) b->LoadOverlay(name, x, y);
}

// Sets the group's position as well, and that position is part of the origin every button is
// placed from.
void CSpriteButtonCtrl::LoadBackground(int x, int y, const std::string& name) {
    positionX = static_cast<float>(x);
    positionY = static_cast<float>(y);
    background.Load(false, true, true, name);
}

void CSpriteButtonCtrl::SetButtonValue(int slot, float value) {
    if (CButton* b = Button(slot)) b->SetValue(value);
}

float CSpriteButtonCtrl::GetValue(int slot) {
    CButton* b = Button(slot);
    // Reads 0 both for an empty slot and for a plain button, whose GetValue is 0.
    return b ? static_cast<float>(b->GetValue()) : 0.0f;
}

bool CSpriteButtonCtrl::IsHover(int slot) {
    CButton* b = Button(slot);
    // HitTest also updates the button's mouseOver as a side effect.
    return b && g_Main && b->HitTest(g_Main->input.mouseX, g_Main->input.mouseY);
}

bool CSpriteButtonCtrl::IsMouseOverAny() {
    if (!g_Main) return false;
    bool any = false;
    // HitTest comes before the or so that it runs on every button and each mouseOver is refreshed,
    // not just the ones up to the first hit.
    for (int i = 0; i < kSlots; ++i)
        if (CButton* b = Button(i)) any = b->HitTest(g_Main->input.mouseX, g_Main->input.mouseY) || any;
    return any;
}

void CSpriteButtonCtrl::Play(CSound* sound) {
    if (sound) sound->Play(false, 0);
}

void CSpriteButtonCtrl::CloseAll() {
    Play(closeSound);
    closing = 1;
    decided = -1;
    for (int i = 0; i < kSlots; ++i) {
        if (CButton* b = Button(i)) b->Close();
        // The slots are released, so each closing button fades and deletes itself, and the group's
        // destructor will not delete it.
        Release(i);
    }
    // The fade ends first: frameCounter restarts at 0 and fadeOut deletes the group at update 50,
    // while this countdown of 120 has only reached 71 by then.
    closeCountdown = kCloseCountdown;
    fadeOut = 1;
    done = 1;
    frameCounter = 0;
}

void CSpriteButtonCtrl::DeleteAll() {
    closing = 1;
    decided = -1;
    for (int i = 0; i < kSlots; ++i) {
        delete Button(i);
        Release(i);
    }
    closeCountdown = kCloseCountdown;
    fadeOut = 1;
    done = 1;
    frameCounter = 0;
}

void CSpriteButtonCtrl::SetHitMargins() {
    // Only buttons present now get the inset; buttons added later keep 0.
    for (int i = 0; i < kSlots; ++i)
        if (CButton* b = Button(i)) b->hitInset = 8;
}

void CSpriteButtonCtrl::SetPriority(float p) {
    Task::SetPriority(p);
    // Buttons added after this call keep their own priority.
    for (int i = 0; i < kSlots; ++i)
        if (CButton* b = Button(i)) b->SetPriority(p + 1.0f);
}

namespace {
// Reading order of two buttons of a group: by row, then by column, then by slot. The buttons'
// resting places count, not where a lit one is pressed in: a lit cell without an over picture
// stands a few pixels up and left, which put it a row above its neighbours.
bool ReadsBefore(CButton* a, int slotA, CButton* b, int slotB) {
    // Rows compare by exact float equality, so cells at y 100 and y 101 fall into two rows.
    const float ay = a->GetY() + a->pressShiftY, by = b->GetY() + b->pressShiftY,
                ax = a->GetX() + a->pressShiftX, bx = b->GetX() + b->pressShiftX;
    if (ay != by) return ay < by;
    if (ax != bx) return ax < bx;
    return slotA < slotB;
}
}  // namespace

int CSpriteButtonCtrl::DefaultFocus() const {
    // The owner's start focus is used only when it is enabled and not a slider.
    if (const CButton* b = Button(startFocus); b && b->enabled && !b->slider) return startFocus;
    int first = -1, firstChoosable = -1;
    for (int i = 0; i < kSlots; ++i) {
        CButton* b = Button(i);
        if (!b) continue;
        // Both searches keep the earliest button in reading order. A group with only disabled
        // buttons or sliders falls back to the first button.
        if (first == -1 || ReadsBefore(b, i, Button(first), first)) first = i;
        if (b->enabled && !b->slider &&
            (firstChoosable == -1 || ReadsBefore(b, i, Button(firstChoosable), firstChoosable)))
            firstChoosable = i;
    }
    return firstChoosable != -1 ? firstChoosable : first;
}

int CSpriteButtonCtrl::ReadingNeighbour(int from, int step) const {
    CButton* at = Button(from);
    if (!at || step == 0) return -1;
    int next = -1;
    for (int i = 0; i < kSlots; ++i) {
        CButton* b = Button(i);
        if (!b || i == from) continue;
        // Only buttons strictly after `from` (or strictly before it) are candidates. For example,
        // with slot 0 at (0,100), slot 1 at (200,100) and slot 2 at (0,200), step +1 from slot 1
        // gives 2 and step -1 gives 0.
        const bool thatWay = step > 0 ? ReadsBefore(at, from, b, i) : ReadsBefore(b, i, at, from);
        if (!thatWay) continue;
        // Keeps the closest candidate: the earliest of those after, or the latest of those before.
        if (next == -1 ||
            (step > 0 ? ReadsBefore(b, i, Button(next), next) : ReadsBefore(Button(next), next, b, i)))
            next = i;
    }
    return next;
}

void CSpriteButtonCtrl::MoveFocus(uint32_t forward, uint32_t back) {
    const CInput& in = g_Main->input;
    // When both keys are pressed on the same update, forward wins.
    const int step = Pressed(in, forward) ? 1 : Pressed(in, back) ? -1 : 0;
    if (step == 0) return;
    // Without a live focused button, the first press only places the focus on the default button.
    if (!Button(focus)) {
        focus = DefaultFocus();
        return;
    }
    // To the nearest button that way in reading order; past the first or the last it stays.
    const int next = ReadingNeighbour(focus, step);
    if (next != -1) focus = next;
}

void CSpriteButtonCtrl::Point(int screenHeight, int mouseX, int mouseY, int& cursor) {
    pointed = -1;
    // In key mode the focus is lit even when it is off screen, and every other button returns to
    // normal.
    if (keyboardMode == 1) {
        for (int i = 0; i < kSlots; ++i) {
            CButton* b = Button(i);
            if (!b) continue;
            if (i == focus) {
                Light(b);
                pointed = focus;
            } else {
                b->state = CButton::kNormal;
            }
        }
        return;
    }
    for (int i = 0; i < kSlots; ++i) {
        CButton* b = Button(i);
        if (!b) continue;
        const float top = b->GetY();
        // Buttons wholly above the screen or below it are skipped and keep whatever state they
        // had.
        if (!(top + static_cast<float>(b->GetHeight()) > 0 && top < static_cast<float>(screenHeight)))
            continue;
        // When several buttons are hit, each is lit, and pointed ends on the highest such slot.
        if (b->HitTest(mouseX, mouseY)) {
            Light(b);
            pointed = i;
            cursor = CMouseCursor::kHand;
        } else {
            b->state = CButton::kNormal;
        }
    }
}

void CSpriteButtonCtrl::Decide(int mouseX, int mouseY) {
    CInput& in = g_Main->input;
    // The caller only calls this with a live pointed button, so b is not checked.
    CButton* b = Button(pointed);
    if (in.IsPushedDecideAny() && !b->slider) {
        // Zeroes the input words so that readers later in this update see no press, and sets the
        // input lock to kInputLock.
        in.lockCounter = kInputLock;
        in.inputWord = 0;
        in.padWord = 0;
        decidedX = b->GetX();
        decidedY = b->GetY();
        decidedWidth = static_cast<float>(b->GetWidth());
        decidedHeight = static_cast<float>(b->GetHeight());
        Play(decideSound);
        decided = pointed;
        decidedLatch = 1;
        // The decided button is neither closed nor released, so it stays in kDecided while the
        // others fade, and the destructor deletes it.
        if (closeOnDecide && !repeatDecide) {
            closing = 1;
            if (b->state != CButton::kDecided) b->pulseCounter = 0;
            b->state = CButton::kDecided;
            for (int i = 0; i < kSlots; ++i) {
                if (i == pointed) continue;
                if (CButton* other = Button(i)) other->Close();
                Release(i);
            }
            closeCountdown = kCloseCountdown;
            fadeOut = 1;
            frameCounter = 0;
            done = 1;
        }
    } else if (in.IsPushedDecide() && b->slider && b->HitTest(mouseX, mouseY)) {
        b->Drag(mouseX, mouseY);
        Play(decideSound);
    }
}

void CSpriteButtonCtrl::Scroll(int screenHeight) {
    const CInput& in = g_Main->input;
    if (in.inputWord != in.prevInputWord) {
        // Key presses set the speed rather than adding to it; the wheel below adds 16 per step.
        if (in.inputWord & inputbit::kUp) scrollSpeedY = 8.0f;
        if (in.inputWord & inputbit::kDown) scrollSpeedY = -8.0f;
    }
    scrollSpeedY += in.wheel * 16.0f;
    if (IsShootingWorldActive()) {
        if (CButton* b = Button(pointed)) {
            if (b->GetY() > static_cast<float>(screenHeight - 256) && scrollY > 0) scrollSpeedY = -32.0f;
            if (b->GetY() < 16.0f && scrollY < 0) scrollSpeedY = 4.0f;
        }
    }
    scrollX += scrollSpeedX;
    scrollY += scrollSpeedY;
    // Speed decays by 5/6 per update: 8 becomes 6.67, then 5.56.
    scrollSpeedX = static_cast<float>(scrollSpeedX * 0.8333333333333334);
    scrollSpeedY = static_cast<float>(scrollSpeedY * 0.8333333333333334);
    // A list shorter than the screen has nothing to scroll to: its lower limit is the top, else the
    // two springs below would throw it back and forth for ever.
    float limit = static_cast<float>(screenHeight - lowestButtonY - 192);
    // For example, screenHeight 720 and lowestButtonY 900 give a limit of -372. A scrollY of -400
    // then springs to -372 - 28 * 5/6 ≈ -395.3.
    if (limit > 0) limit = 0;
    if (scrollY > 0) {
        scrollSpeedY = 0;
        scrollY = static_cast<float>(scrollY * 0.8333333333333334);
    }
    if (scrollY < limit) {
        scrollSpeedY = 0;
        scrollY = static_cast<float>(limit - (limit - scrollY) * 0.8333333333333334);
    }
}

void CSpriteButtonCtrl::Update() {
    // Hidden or frozen groups also stop their fades and close countdown, so they are never deleted
    // while in that state.
    if (hidden || frozen || !g_Main) return;
    CInput& in = g_Main->input;
    if (repeatDecide) decided = -1;
    int cursor = CMouseCursor::kKeep;
    const int t = ++frameCounter;
    if (fadeIn) {
        // Alpha is t/30 during the fade-in, so t = 15 gives 0.5.
        alpha = static_cast<float>(t) * 0.033333335f;
        if (t >= kFadeEnd) fadeIn = 0;
    }
    if (fadeOut) {
        alpha = 1.0f - static_cast<float>(t) * 0.033333335f;
        if (t >= kFadeEnd) {
            // Nothing of this object may be touched after the delete, hence the immediate return.
            delete this;
            return;
        }
    }
    const int screenHeight = g_Main->screenHeight;
    if (closing) {
        if (--closeCountdown <= 0) {
            delete this;
            return;
        }
    } else {
        // Saved before tracking, so the cursor sound and the slider check compare against the last
        // update.
        previousFocus = focus;
        previousPointed = pointed;
        // The pointer points while the player is on the mouse; on the keys only the focus does,
        // and the update that first shows it on the default button acts on nothing else.
        const CKeyFocus::Step step = keyFocus.Track(in);
        bool spent = false;
        if (step == CKeyFocus::kMouse) {
            keyboardMode = 0;
            focus = -1;
        } else if (!inputEnabled) {
            keyboardMode = 1;  // the owner steers the focus (-1: none)
        } else if (step == CKeyFocus::kWaiting) {
            keyboardMode = 1;  // no press made on the group yet: nothing lit, nothing acts
            focus = -1;
            spent = true;
        } else if (step == CKeyFocus::kShown) {
            keyboardMode = 1;
            focus = DefaultFocus();
            spent = true;
        } else {
            keyboardMode = 1;
            if (verticalKeys) MoveFocus(inputbit::kDown, inputbit::kUp);
            // While the last pointed button is a slider, held left or right change the focused
            // button by 1 each update instead of moving the focus; holding right for 10 updates
            // adds 10.
            CButton* last = Button(previousPointed);
            if (last && last->slider && focus != -1) {
                if (CButton* f = Button(focus)) {
                    if (in.inputWord & inputbit::kRight) f->AddValue(1.0f);
                    if (in.inputWord & inputbit::kLeft) f->AddValue(-1.0f);
                }
            } else if (horizontalKeys) {
                MoveFocus(inputbit::kRight, inputbit::kLeft);
            }
        }
        const int mx = in.mouseX, my = in.mouseY;
        lastMouseX = mx;
        lastMouseY = my;
        Point(screenHeight, mx, my, cursor);
        // Plays only when the pointer reaches a new button, not when it leaves one.
        if (pointed != previousPointed && pointed != -1) Play(cursorSound);
        // The pointer's decide waits out the opening (a click carried over); the keys' decide
        // counts from the update after the one that showed the focus.
        if ((t > kDecideDelay || step == CKeyFocus::kKeys) && !spent) {
            CButton* p = Button(pointed);
            // Once a drag has started, passing over a button does not decide it.
            if (p && !scrollDragging && p->enabled) {
                Decide(mx, my);
            } else if ((in.inputWord & inputbit::kDecide) && scrollable) {
                cursor = CMouseCursor::kGrab;
                // The first held update only starts the drag; later ones set the speed to the
                // opposite of the mouse movement.
                if (scrollDragging)
                    scrollSpeedY = static_cast<float>(-in.mouseMoveY);
                else
                    scrollDragging = 1;
            } else {
                scrollDragging = 0;
                if (scrollable) cursor = CMouseCursor::kScroll;
            }
        }
    }
    // Scrolling keeps running while the group is closing.
    if (scrollable) Scroll(screenHeight);
    // kKeep leaves the cursor mode to whatever else set it.
    if (cursor != CMouseCursor::kKeep) g_Main->mouseCursor.mode = cursor;
}

void CSpriteButtonCtrl::Draw() {
    if (hidden) return;
    // Only the background is drawn here, at the group's origin and alpha; each button draws itself
    // as its own task.
    background.Draw(OriginX(), OriginY(), alpha, kBlendNormal);
}
