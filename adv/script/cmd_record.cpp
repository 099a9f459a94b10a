// The life-simulation commands on the game record: money and repayment with their displays, the
// shop and the owned items, the game date with its display, the month calendar and the weekly
// schedule. The values that must survive a save live in the game record; the commands copy the
// main ones into script variables ("_MONEY", "_YEAR", ...) so that scenarios can test them.
//
// A display that exists does the counting itself (with its animation) and keeps the record; without
// one the command changes the record directly.
#include <cmath>
#include <cstdio>
#include <string>

#include "adv/script/adv_script.h"
#include "core/save/game_data.h"
#include "core/task/task.h"

namespace {

enum RecordCode : int32_t {
    kMoneyOpen = 4180,
    kMoneyClose = 4181,
    kMoneySet = 4182,
    kMoneyAdd = 4183,
    kMoneySub = 4184,
    kRepaymentAdd = 4185,
    kRepaymentSub = 4186,
    kMiniMoneyOpen = 4187,
    kMiniMoneyClose = 4188,
    kMiniMoneyAdd = 4189,
    kMiniMoneySub = 4190,
    kShopBuy = 4191,
    kShopSell = 4192,
    kItemMode = 4194,
    kItemSoldOut = 4196,
    kItemPriceUp = 4197,
    kItemGet = 4198,
    kItemDelete = 4199,
    kDateSet = 4322,
    kDateOpen = 4323,
    kDateClose = 4324,
    kDateAdd = 4325,
    kMonthCalendarOpen = 4326,
    kMonthCalendarClose = 4328,
    kSchedule = 4329,
};

constexpr int kShopSlot = 16, kScheduleSlot = 17, kMonthCalendarSlot = 18;
constexpr int32_t kShopKind = 61;
constexpr double kPriceFactorCap = 1999999999.0;
constexpr int kScheduleCommands = 5;

// The money-display and small-money-display flags, and the date-display flag, of the record.
constexpr size_t kMoneyShown = gameblock::kLifeSimFlags2;
constexpr size_t kMiniMoneyShown = gameblock::kLifeSimFlags2 + 1;
constexpr size_t kDateShown = gameblock::kLifeSimFlag;
// The game date: day, weekday, year, month.
constexpr size_t kDay = gameblock::kGameDate, kWeekday = kDay + 4, kYear = kDay + 8, kMonth = kDay + 12;

int32_t Negated(int32_t n) {
    return n == INT32_MIN ? INT32_MAX : -n;
}

void SetFlag(size_t offset, uint8_t v) {
    if (g_GameData) g_GameData->block()[offset] = v;
}

int32_t RecordInt(size_t offset) {
    return g_GameData ? g_GameData->GetInt(offset) : 0;
}

bool ShopWindowUp() {
    bool any = false;
    ForEachTaskOfKind(kShopKind, [&](Task*) { any = true; });
    return any;
}

}  // namespace

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

void RegisterRecordCommands(CAdvScript::CommandTable& t) {
    for (int32_t code = kMoneyOpen; code <= kMiniMoneySub; ++code)
        EnterCommand(t, code, &CAdvScript::CmdMoney);
    for (int32_t code : {kShopBuy, kShopSell, kItemMode}) EnterCommand(t, code, &CAdvScript::CmdShop);
    EnterCommand(t, tok::kWaitShop, &CAdvScript::ContWaitShop);
    EnterCommand(t, tok::kWaitItems, &CAdvScript::ContWaitShop);
    for (int32_t code : {kItemSoldOut, kItemPriceUp, kItemGet, kItemDelete})
        EnterCommand(t, code, &CAdvScript::CmdItem);
    for (int32_t code : {kDateSet, kDateOpen, kDateClose, kDateAdd})
        EnterCommand(t, code, &CAdvScript::CmdDate);
    EnterCommand(t, kMonthCalendarOpen, &CAdvScript::CmdMonthCalendar);
    EnterCommand(t, kMonthCalendarClose, &CAdvScript::CmdMonthCalendar);
    EnterCommand(t, kSchedule, &CAdvScript::CmdSchedule);
    EnterCommand(t, tok::kSchedule2, &CAdvScript::ContWaitSchedule);
}

// ---------------------------------------------------------------- money

// MONEY_OPEN / CLOSE, MONEY_SET m, r, MONEY_ADD / SUB n, REPAYMENT_ADD / SUB n, MINIMONEY_OPEN /
// CLOSE / ADD / SUB. An amount of 0 changes no counter.
StepResult CAdvScript::CmdMoney() {
    const int32_t keyword = token_;
    const AdvScreenFactories& f = g_AdvScreenFactories;
    const bool mini = keyword >= kMiniMoneyOpen;
    TaskHandle& slot = mini ? miniMoneyDisplay : moneyDisplay;
    switch (keyword) {
        case kMoneyOpen:
        case kMiniMoneyOpen: {
            if (!slot.As<IMoneyDisplay>()) {
                AdvScreenRef<IMoneyDisplay> made =
                    mini ? CreateAdvScreen<IMoneyDisplay>(f.createMiniMoney, "CMiniMoney")
                         : CreateAdvScreen<IMoneyDisplay>(f.createMoney, "CMoney");
                slot = made ? made.GetTask()->Handle() : TaskHandle();
            }
            if (IMoneyDisplay* display = slot.As<IMoneyDisplay>()) {
                if (mini)
                    display->Open();
                else
                    display->Refresh();
            }
            SetFlag(mini ? kMiniMoneyShown : kMoneyShown, 1);
            Scan();
            return StepResult::kFinish;
        }
        case kMoneyClose:
        case kMiniMoneyClose:
            if (IMoneyDisplay* display = slot.As<IMoneyDisplay>()) display->Close();
            slot = TaskHandle();
            SetFlag(mini ? kMiniMoneyShown : kMoneyShown, 0);
            Scan();
            return StepResult::kFinish;
        case kMoneySet: {
            const int32_t m = ReadIntArgument();
            ExpectComma();
            const int32_t r = ReadIntArgument();
            if (g_GameData) {
                g_GameData->SetInt(gameblock::kMoney, m);
                g_GameData->SetInt(gameblock::kRepayment, r);
            }
            SetVariable("_MONEY", m);
            SetVariable("_REPLAYMENT", r);
            return StepResult::kFinish;
        }
        default:
            break;
    }
    int32_t n = ReadIntArgument();
    const bool sub = keyword == kMoneySub || keyword == kRepaymentSub || keyword == kMiniMoneySub;
    if (sub) n = Negated(n);  // from here on n > 0 adds and n < 0 subtracts
    const bool repayment = keyword == kRepaymentAdd || keyword == kRepaymentSub;
    // The repayment goes through the money display; the small display carries no repayment.
    IMoneyDisplay* display = (mini ? miniMoneyDisplay : moneyDisplay).As<IMoneyDisplay>();
    if (n != 0) {
        if (display) {
            if (repayment)
                n > 0 ? display->AddRepayment(n) : display->SubRepayment(Negated(n));
            else
                n > 0 ? display->AddMoney(n) : display->SubMoney(Negated(n));
        } else if (g_GameData) {
            repayment ? g_GameData->AddRepayment(n) : g_GameData->AddMoney(n);
        }
    }
    if (repayment)
        SetVariable("_REPAYMENT", RecordInt(gameblock::kRepayment));
    else
        SetVariable("_MONEY", RecordInt(gameblock::kMoney));
    return StepResult::kFinish;
}

// ---------------------------------------------------------------- the shop and the items

// SHOPMODE_BUY, SHOPMODE_SELL, ITEMMODE: a new shop window in widget slot 16 on its page; the
// statement waits while a shop window is up.
StepResult CAdvScript::CmdShop() {
    const int32_t keyword = token_;
    AdvScreenRef<IShopWindow> shop =
        CreateAdvScreen<IShopWindow>(g_AdvScreenFactories.createShopWindow, "CShopWindow");
    widgets[kShopSlot] = shop ? shop.GetTask()->Handle() : TaskHandle();
    if (IShopWindow* window = shop.Get()) {
        if (keyword == kShopBuy)
            window->OpenShop();
        else if (keyword == kShopSell)
            window->OpenItems();
        else
            window->OpenItems2();
    }
    token_ = keyword == kItemMode ? tok::kWaitItems : tok::kWaitShop;
    return StepResult::kFinish;
}

StepResult CAdvScript::ContWaitShop() {
    if (ShopWindowUp()) return StepResult::kYield;
    Scan();
    return StepResult::kFinish;
}

// ITEM_SOLDOUT item, v; ITEM_PRICEUP item (twice the factor's integer part, at most 1,999,999,999
// kept as a float); ITEM_GET item ("_ITEM(item)" := 1); ITEM_DELETE i (the owned-item list's
// entry i, the rest moving down; an index outside the list is ignored).
StepResult CAdvScript::CmdItem() {
    const int32_t keyword = token_;
    const int32_t item = ReadIntArgument();
    CGameData* record = g_GameData;
    switch (keyword) {
        case kItemSoldOut: {
            ExpectComma();
            const int32_t v = ReadIntArgument();
            if (record) record->SetItemSoldOut(item, v != 0 ? 1 : 0);
            break;
        }
        case kItemPriceUp: {
            if (!record) break;
            double raised = std::trunc(double(record->GetItemPriceFactor(item))) * 2.0;
            if (!(raised <= kPriceFactorCap)) raised = kPriceFactorCap;  // also a factor that is no number
            record->SetItemPriceFactor(item, float(raised));
            break;
        }
        case kItemGet: {
            if (record) record->AddOwnedItem(item);
            char name[32];
            std::snprintf(name, sizeof name, "_ITEM(%d)", item);
            SetVariable(name, 1);
            break;
        }
        default:
            if (record) record->RemoveOwnedItem(item);
            break;
    }
    return StepResult::kFinish;
}

// ---------------------------------------------------------------- the date

void CAdvScript::StoreDateVariables() {
    SetVariable("_YEAR", RecordInt(kYear));
    SetVariable("_MONTH", RecordInt(kMonth));
    SetVariable("_DAY", RecordInt(kDay));
    SetVariable("_WEEK", RecordInt(kWeekday));
}

IDateDisplay* CAdvScript::DateDisplay(bool create) {
    if (!dateDisplay.As<IDateDisplay>() && create) {
        AdvScreenRef<IDateDisplay> made =
            CreateAdvScreen<IDateDisplay>(g_AdvScreenFactories.createDate, "CDate");
        dateDisplay = made ? made.GetTask()->Handle() : TaskHandle();
    }
    return dateDisplay.As<IDateDisplay>();
}

// DATE_SET y, m, d (the weekday stays); DATE_OPEN (the scene title "<m>月<d>日"); DATE_CLOSE;
// DATE_ADD n (through the date display, made hidden when missing; by the engine itself when no
// display can be made).
StepResult CAdvScript::CmdDate() {
    const int32_t keyword = token_;
    switch (keyword) {
        case kDateSet: {
            const int32_t y = ReadIntArgument();
            ExpectComma();
            const int32_t m = ReadIntArgument();
            ExpectComma();
            const int32_t d = ReadIntArgument();
            if (g_GameData) {
                g_GameData->SetInt(kYear, y);
                g_GameData->SetInt(kMonth, m);
                g_GameData->SetInt(kDay, d);
            }
            StoreDateVariables();
            break;
        }
        case kDateOpen: {
            if (IDateDisplay* display = DateDisplay(true)) display->Open();
            SetFlag(kDateShown, 1);
            char title[64];
            std::snprintf(title, sizeof title, "%d月%d日", RecordInt(kMonth), RecordInt(kDay));
            if (g_GameData) g_GameData->SetSceneTitle(title);
            Scan();
            break;
        }
        case kDateClose:
            if (IDateDisplay* display = DateDisplay(false)) display->Close();
            dateDisplay = TaskHandle();
            SetFlag(kDateShown, 0);
            if (g_GameData) g_GameData->SetSceneTitle("");
            Scan();
            break;
        default: {
            // The card moves the date and its pictures; without one the date moves all the same.
            const int32_t n = ReadIntArgument();
            if (IDateDisplay* display = DateDisplay(true))
                display->AdvanceDays(n);
            else if (g_GameData)
                g_GameData->AdvanceDate(n);
            StoreDateVariables();
            break;
        }
    }
    return StepResult::kFinish;
}

// ---------------------------------------------------------------- the month calendar

// CALENDAR_OPEN: a new month calendar in widget slot 18 every time (one still up stays on screen;
// the engine keeps every one it made, so clearing the stage removes them all). CALENDAR_CLOSE: the
// calendar in the slot leaves and is forgotten.
StepResult CAdvScript::CmdMonthCalendar() {
    TaskHandle& slot = widgets[kMonthCalendarSlot];
    if (token_ == kMonthCalendarOpen) {
        AdvScreenRef<IMonthCalendar> made =
            CreateAdvScreen<IMonthCalendar>(g_AdvScreenFactories.createMonthCalendar, "CCalender2");
        slot = made ? made.GetTask()->Handle() : TaskHandle();
        if (IMonthCalendar* calendar = made.Get()) {
            calendar->LoadMonthPicture();
            std::erase_if(monthCalendars, [](const TaskHandle& h) { return !h; });
            monthCalendars.push_back(slot);
        }
    } else {
        if (IMonthCalendar* calendar = slot.As<IMonthCalendar>()) calendar->Leave();
        slot = TaskHandle();
    }
    Scan();
    return StepResult::kFinish;
}

void CAdvScript::DeleteMonthCalendars() {
    for (TaskHandle& h : monthCalendars) delete h.Get();
    monthCalendars.clear();
    widgets[kMonthCalendarSlot] = TaskHandle();
}

// ---------------------------------------------------------------- the schedule

// SCHEDULE a, b, c, d, e: the schedule screen in widget slot 17 (skipping stops); with one already
// up the arguments are not read and the wait follows at once.
StepResult CAdvScript::CmdSchedule() {
    if (!widgets[kScheduleSlot].As<ISchedule>()) {
        skipMode = 0;
        int32_t v[kScheduleCommands];
        for (int i = 0; i < kScheduleCommands; ++i) {
            if (i > 0) ExpectComma();
            v[i] = ReadIntArgument();
        }
        if (!ExpectArgumentsEnd()) return StepResult::kFinish;
        AdvScreenRef<ISchedule> made = CreateAdvScreen<ISchedule>(g_AdvScreenFactories.createSchedule,
                                                                  "CSchedule", v[0], v[1], v[2], v[3], v[4]);
        widgets[kScheduleSlot] = made ? made.GetTask()->Handle() : TaskHandle();
    }
    token_ = tok::kSchedule2;
    return StepResult::kFinish;
}

// The schedule's wait (also the keyword SCHEDULE2): the five commands of the record go into
// "_SCHEDULE_COMMAND(0..4)" once the screen has finished; the screen is deleted.
StepResult CAdvScript::ContWaitSchedule() {
    TaskHandle& slot = widgets[kScheduleSlot];
    ISchedule* schedule = slot.As<ISchedule>();
    if (schedule && !schedule->IsDone()) return StepResult::kYield;
    for (int i = 0; i < kScheduleCommands; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "_SCHEDULE_COMMAND(%d)", i);
        SetVariable(name, RecordInt(gameblock::kScheduleCommands + 4 * size_t(i)));
    }
    delete slot.Get();
    slot = TaskHandle();
    Scan();
    return StepResult::kFinish;
}
