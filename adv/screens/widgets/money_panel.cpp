/*
 * Two slide-in panels share CMoneyPanelBase. Money and repayment live only in the game record's
 * counters; a panel changes a counter there, counts its figure to the new total and pops up the
 * amount. A panel slides in from half the screen width over kSlideFrames frames and slides back
 * out when closed. It deletes itself when the closing slide ends, so nothing may touch it after
 * that frame. CMoney also checks the game date every frame and swaps the days-left picture;
 * CMiniMoney shows money only and changes repayment without showing it.
 */
#include "adv/screens/widgets/money_panel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "adv/screens/widgets/value_popup.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/save/game_date.h"
#include "core/util/fastmath.h"
#include "media/media_objects.h"

namespace {

int32_t Counter(size_t offset) {
    return g_GameData ? g_GameData->GetInt(offset) : 0;
}

// The record's counter operations add in 64 bits and hold the counter to 0 .. its maximum.
void AddToMoney(int64_t delta) {
    // The 64-bit delta is clamped to ±INT32_MAX before it is narrowed, so it can never wrap into
    // the opposite sign.
    if (g_GameData) g_GameData->AddMoney(int32_t(std::clamp<int64_t>(delta, -INT32_MAX, INT32_MAX)));
}

void AddToRepayment(int64_t delta) {
    if (g_GameData) g_GameData->AddRepayment(int32_t(std::clamp<int64_t>(delta, -INT32_MAX, INT32_MAX)));
}

int32_t HalfScreen() {
    return g_Main ? g_Main->screenWidth / 2 : 0;
}

bool Frozen() {
    return g_Main && g_Main->modal;
}

}  // namespace

namespace moneypanel {

// Opening adds 80, 79, 78 and so on to k (t = 1 gives 80, t = 2 gives 159), so the panel rushes in
// and eases into place. Closing adds 1, 2, 3 and so on (t = 1 gives 1, t = 2 gives 3), so it eases
// out and then speeds up. Both scale k by c / kSlideSum.
float SlideOffset(int32_t state, int32_t t, int32_t c) {
    if (state == CMoneyPanelBase::kOpen) {
        const int32_t k = (161 - t) * t / 2;
        return float(c) - float(k) * float(c) / float(kSlideSum);
    }
    const int32_t k = t * (t + 1) / 2;
    return float(c) * float(k) / float(kSlideSum);
}

void SetUpFigure(CFigure& figure, const char* folder) {
    figure.Load(folder);
    figure.spacing = 4;
    figure.groupSize = 4;
    figure.groupGap = 26;
    figure.firstDigitScaled = true;
    figure.firstDigitScale = 1.2f;
}

}  // namespace moneypanel

using namespace moneypanel;

// ---------------------------------------------------------------- both panels

CMoneyPanelBase::CMoneyPanelBase(float priority, const char* panelPicture) {
    kind = kKind;
    SetPriority(priority);
    slideOffset = float(HalfScreen());
    panel.Load(false, false, true, panelPicture);
    SetUpFigure(moneyFigure, "Parts\\figure\\g\\");
    riseSound.Load("Parts\\money\\up.wav");
}

void CMoneyPanelBase::Close() {
    if (!shown) {  // hidden, it would never slide out and end
        // After delete this the function returns at once and touches no member.
        delete this;
        return;
    }
    // A second Close during the closing slide does not restart it.
    if (state == kClosed) return;
    t = 0;
    state = kClosed;
}

bool CMoneyPanelBase::Slide() {
    t = std::min(t + 1, kSlideFrames);
    slideOffset = SlideOffset(state, t, HalfScreen());
    // Only the end of a closing slide deletes the panel. The false return marks that the object is
    // gone, and every Update returns right after Slide.
    if (state == kClosed && t == kSlideFrames) {
        shown = false;
        delete this;
        return false;
    }
    return true;
}

void CMoneyPanelBase::Popup(float x, float y, int64_t amount) {
    CMaterials* m = g_Main && g_Main->media ? &g_Main->media->materials : nullptr;
    CSprite* sprite = m ? (amount >= 0 ? &m->RedDigits() : &m->BlueDigits()) : nullptr;
    new CAdvAddScore(x, y, sprite, amount);
}

// The counter is changed first, and the figure counts to the clamped total it now holds. The popup
// shows the amount asked for, and only a gain plays the rise sound.
void CMoneyPanelBase::AddMoney(int32_t amount) {
    AddToMoney(amount);
    CountFigureTo(moneyFigure, Counter(gameblock::kMoney));
    float x = 0, y = 0;
    MoneyPopupPlace(&x, &y);
    Popup(x, y, amount);
    if (amount > 0) riseSound.Play(false, 0);
}

void CMoneyPanelBase::SubMoney(int32_t amount) {
    AddToMoney(-int64_t(amount));
    CountFigureTo(moneyFigure, Counter(gameblock::kMoney));
    float x = 0, y = 0;
    MoneyPopupPlace(&x, &y);
    Popup(x, y, -int64_t(amount));
}

// ---------------------------------------------------------------- the money and repayment panel

CMoney::CMoney() : CMoneyPanelBase(kPriority, "Parts\\money\\status_money_nocalendar.png") {
    calendarCard.Load(false, false, true, "Parts\\money\\status_money_calendar.png");
    SetUpFigure(repaymentFigure, "Parts\\figure\\r\\");
    CountFigureTo(moneyFigure, Counter(gameblock::kMoney));
    CountFigureTo(repaymentFigure, Counter(gameblock::kRepayment));
    const GameDate date = g_GameData ? ReadGameDate(*g_GameData) : GameDate{};
    dateLastSeen = date;
    LoadDaysLeftPicture(DaysLeftInMonth(date));
    // The places are set here as well, so a popup made before the first Draw still lands beside
    // its figure.
    moneyX = float(kPanelX + 268) + slideOffset;
    moneyY = float(kPanelY + 52);
    repaymentX = moneyX;
    repaymentY = float(kPanelY + 118);
}

void CMoney::LoadDaysLeftPicture(int32_t days) {
    // The count is held to 1 .. 31, so the name is always day_01 to day_31; 0 days left shows
    // day_01.
    daysLeft = std::clamp(days, 1, 31);
    char name[48];
    std::snprintf(name, sizeof name, "Parts\\money\\day_%02d.png", daysLeft);
    daysLeftPicture.Load(false, false, true, name);
}

void CMoney::Refresh() {
    // A panel in its closing slide also has state kClosed, so Refresh turns it around: t restarts
    // at 0, where the opening curve puts it back at the full half-screen offset. An open or
    // opening panel ignores the call. Open does the same for CMiniMoney.
    if (state != kClosed) return;
    state = kOpen;
    t = 0;
    CountFigureTo(moneyFigure, Counter(gameblock::kMoney));
    CountFigureTo(repaymentFigure, Counter(gameblock::kRepayment));
    shown = true;
}

void CMoney::MoneyPopupPlace(float* x, float* y) const {
    *x = moneyX - 16.0f;
    *y = moneyY - 16.0f;
}

void CMoney::AddRepayment(int32_t amount) {
    AddToRepayment(amount);
    CountFigureTo(repaymentFigure, Counter(gameblock::kRepayment));
    Popup(repaymentX - 16.0f, repaymentY - 16.0f, amount);
}

void CMoney::SubRepayment(int32_t amount) {
    AddToRepayment(-int64_t(amount));
    CountFigureTo(repaymentFigure, Counter(gameblock::kRepayment));
    Popup(repaymentX - 16.0f, repaymentY - 16.0f, -int64_t(amount));
    if (amount > 0) riseSound.Play(false, 0);
}

void CMoney::Update() {
    if (Frozen() || !shown) return;
    ++f;
    const GameDate date = g_GameData ? ReadGameDate(*g_GameData) : GameDate{};
    // The picture is reloaded only when the day, month or year changes, not on every frame.
    if (date.day != dateLastSeen.day || date.month != dateLastSeen.month || date.year != dateLastSeen.year) {
        dateLastSeen = date;
        LoadDaysLeftPicture(DaysLeftInMonth(date));
    }
    // Slide comes last because it may delete the panel.
    Slide();
}

void CMoney::Draw() {
    if (!shown) return;
    const float s = slideOffset;
    const float b = 5.0f * FastSin(0.05f * float(f));
    panel.Draw(float(kPanelX) + s, float(kPanelY), 1.0f, 0);
    const float cardX = float(kPanelX + cardOffsetX) + s, cardY = float(kPanelY + cardOffsetY) + b;
    calendarCard.Draw(cardX, cardY, 1.0f, 0);
    daysLeftPicture.Draw(cardX + 32.0f, cardY + 56.0f, 1.0f, 0);
    // The places are refreshed on every frame, so popups from the add and subtract calls follow
    // the sliding figures.
    moneyX = repaymentX = float(kPanelX + 268) + s;
    moneyY = float(kPanelY + 52);
    repaymentY = float(kPanelY + 118);
    moneyFigure.Draw(int(moneyX), int(moneyY));
    repaymentFigure.Draw(int(repaymentX), int(repaymentY));
}

// ---------------------------------------------------------------- the money-only panel

CMiniMoney::CMiniMoney() : CMoneyPanelBase(kPriority, "Parts\\money\\status_money2.png") {}

void CMiniMoney::Open() {
    if (state != kClosed) return;
    state = kOpen;
    t = 0;
    CountFigureTo(moneyFigure, Counter(gameblock::kMoney));
    shown = true;
}

// The place is fixed and ignores the slide.
void CMiniMoney::MoneyPopupPlace(float* x, float* y) const {
    *x = float(kPanelX + 270 - 16);
    *y = float(kPanelY + 52 - 16);
}

void CMiniMoney::AddRepayment(int32_t amount) {
    // Repayment changes in the record only, with no figure, popup or sound.
    AddToRepayment(amount);
}

void CMiniMoney::SubRepayment(int32_t amount) {
    AddToRepayment(-int64_t(amount));
}

void CMiniMoney::Update() {
    if (Frozen() || !shown) return;
    Slide();
}

void CMiniMoney::Draw() {
    if (!shown) return;
    panel.Draw(float(kPanelX) + slideOffset, float(kPanelY), 1.0f, 0);
    moneyFigure.Draw(int(float(kPanelX + 270) + slideOffset), kPanelY + 52);
}
