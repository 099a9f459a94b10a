// The money displays of the life simulation at the right edge of the screen: CMoney shows the
// money and the repayment with a small calendar card of the days left in the month; CMiniMoney
// shows the money alone. Both slide in from half a screen to the right over 80 frames, count to
// new values and show a popup of every change. The counters live in the game record and are
// changed in 64 bits, held to 0 .. their maximum.
#pragma once

#include <cstdint>

#include "adv/script/screen_seams.h"
#include "core/save/game_date.h"
#include "core/task/task.h"
#include "media/figure/figure.h"
#include "media/sound/sound.h"
#include "media/surface.h"

namespace moneypanel {
constexpr int32_t kSlideFrames = 80;
constexpr int32_t kSlideSum = 3240;  // 80 x 81 / 2
constexpr int32_t kPanelX = 930;
// Slide offset after t frames of the slide in (state 0) or out (state 1), c = screen width / 2.
float SlideOffset(int32_t state, int32_t t, int32_t c);
// A money figure: digits of the folder, 4 pixels apart, groups of four with a 26-pixel gap and
// the leading digit at 1.2.
void SetUpFigure(CFigure& figure, const char* folder);
}  // namespace moneypanel

class CMoneyPanelBase : public Task, public IMoneyDisplay {
public:
    static constexpr int32_t kKind = 56;
    enum State : int32_t { kOpen = 0, kClosed = 1 };

    // Starts the slide-out unless already closed; a panel never shown goes at once.
    void Close() override;
    // The counters through the panel: money := money + amount up to its maximum (a red popup of
    // +amount, the rise sound for an amount above 0), or down to 0 (a blue popup of -amount).
    void AddMoney(int32_t amount) override;
    void SubMoney(int32_t amount) override;

    float slideOffset = 0.0f;
    int32_t t = 0;
    CSurface panel;
    CFigure moneyFigure;
    bool shown = false;
    int32_t state = kClosed;
    CSystemSound riseSound;

protected:
    CMoneyPanelBase(float priority, const char* panelPicture);
    // One slide step; false once the panel slid out and deleted itself.
    bool Slide();
    // Where the popups of the money figure start.
    virtual void MoneyPopupPlace(float* x, float* y) const = 0;
    void Popup(float x, float y, int64_t amount);
};

class CMoney : public CMoneyPanelBase {
public:
    static constexpr float kPriority = 3190.0f;
    static constexpr int32_t kPanelY = 180;

    // Hidden; the figures count from 0 to the record's counters; the days-left card is loaded.
    CMoney();
    void Update() override;
    void Draw() override;

    // Closed: opens, the figures counting to the record's counters. Otherwise nothing.
    void Refresh() override;
    void Open() override { Refresh(); }
    void AddRepayment(int32_t amount) override;
    // Lowers the repayment with a blue popup and the rise sound (paying off is good news).
    void SubRepayment(int32_t amount) override;
    // Days held to 1 .. 31 and their picture.
    void LoadDaysLeftPicture(int32_t days);

    int32_t f = 0;
    CSurface calendarCard;
    int32_t daysLeft = 1;
    int32_t cardOffsetX = -64, cardOffsetY = -64;
    CSurface daysLeftPicture;
    // The date the card was made for: another year, month or day (DATE_ADD 31 may keep the
    // day number, so may DATE_SET) makes it anew.
    GameDate dateLastSeen;
    CFigure repaymentFigure;
    // The figures' places in the last drawn frame (the popups follow the slide).
    float moneyX = 0, moneyY = 0, repaymentX = 0, repaymentY = 0;

protected:
    void MoneyPopupPlace(float* x, float* y) const override;
};

class CMiniMoney : public CMoneyPanelBase {
public:
    static constexpr float kPriority = 3191.0f;
    static constexpr int32_t kPanelY = 8;

    CMiniMoney();
    void Update() override;
    void Draw() override;

    // Closed: opens, the figure counting to the money. Otherwise nothing.
    void Open() override;
    void Refresh() override { Open(); }
    // The repayment has no figure here: the record changes without a show.
    void AddRepayment(int32_t amount) override;
    void SubRepayment(int32_t amount) override;

protected:
    void MoneyPopupPlace(float* x, float* y) const override;
};
