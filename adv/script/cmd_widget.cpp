// The widget commands of the life simulation: the calendar card (widget slot 21), the life bars
// (slots 0 .. 15), the gauge of two heroines (slot 22) and the level meter (slot 23). A command
// addressing a widget that is not up skips that part; where the table says so the widget is made
// first.
#include <string>

#include "adv/script/adv_script.h"
#include "core/save/game_data.h"

namespace {

// The codes the script hands over as token_. The registration loops and the switch defaults below
// rely on their runs being consecutive: 4206 to 4217 for the gauge, 4219 to 4223 for the meter,
// 4234 to 4246 for the life bars.
enum WidgetCode : int32_t {
    kVibeMotion = 4206,
    kDvsOpen = 4207,
    kDvsClose = 4208,
    kDvsEnable = 4209,
    kDvsDisable = 4210,
    kDvsOn = 4211,
    kDvsOff = 4212,
    kDvsLow = 4213,
    kDvsMid = 4214,
    kDvsHigh = 4215,
    kDvsGoto = 4216,
    kDvsGosub = 4217,
    kMeterOpen = 4219,
    kMeterClose = 4220,
    kMeterLevel = 4221,
    kMeterShow = 4222,
    kMeterHide = 4223,
    kLifeBarLoad = 4234,
    kLifeBarPosition = 4235,
    kLifeBarSet = 4236,
    kLifeBarSetAuto = 4237,
    kLifeBarSetDirect = 4238,
    kLifeBarSetMax = 4239,
    kLifeBarSetLevel = 4240,
    kLifeBarAdd = 4241,
    kLifeBarSub = 4242,
    kLifeBarOpen = 4243,
    kLifeBarClose = 4244,
    kLifeBarLevelMode = 4245,
    kLifeBarSoundMode = 4246,
    kCalendar = 4317,
    kCalendarTime = 4318,
    kCalendarShow = 4319,
    kCalendarHide = 4320,
};

constexpr int kCalendarStyle = 1;
constexpr const char* kNoFileName = "ファイル名の指定がありません";

// -INT32_MIN has no int32 value, so it is held to INT32_MAX. LIFEBAR_SUB n, -2147483648 therefore
// adds 2147483647.
int32_t Negated(int32_t n) {
    return n == INT32_MIN ? INT32_MAX : -n;
}

}  // namespace

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

// Every code of each run is entered, so each routine must sort out its own keywords. Code 4218
// falls between two runs and is not entered here.
void RegisterWidgetCommands(CAdvScript::CommandTable& t) {
    for (int32_t code : {kCalendar, kCalendarTime, kCalendarShow, kCalendarHide})
        EnterCommand(t, code, &CAdvScript::CmdCalendar);
    for (int32_t code = kLifeBarLoad; code <= kLifeBarSoundMode; ++code)
        EnterCommand(t, code, &CAdvScript::CmdLifeBar);
    for (int32_t code = kVibeMotion; code <= kDvsGosub; ++code) EnterCommand(t, code, &CAdvScript::CmdGauge);
    for (int32_t code = kMeterOpen; code <= kMeterHide; ++code) EnterCommand(t, code, &CAdvScript::CmdMeter);
}

// ---------------------------------------------------------------- the calendar card

IAdvCalendar* CAdvScript::Calendar() const {
    return widgets[kCalendarWidgetSlot].As<IAdvCalendar>();
}

// CALENDAR picture, a, b: a new card (the one up is deleted) with the record's calendar text and
// values; CALENDAR "": the card leaves. CALENDARTIME picture, a, b: the card's day picture;
// CALENDARTIME "": the card leaves. CALENDARSHOW, CALENDARHIDE. A first argument that is no string
// does nothing.
StepResult CAdvScript::CmdCalendar() {
    // Kept before Scan, because Scan overwrites token_ and the keyword is needed after the
    // arguments are read.
    const int32_t keyword = token_;
    TaskHandle& slot = widgets[kCalendarWidgetSlot];
    Scan();
    if (keyword == kCalendarShow || keyword == kCalendarHide) {
        if (IAdvCalendar* calendar = Calendar())
            keyword == kCalendarShow ? calendar->Show() : calendar->Hide();
        return StepResult::kFinish;
    }
    // The token is left where it stands, with no report and nothing stored.
    if (token_ != tok::kString) return StepResult::kFinish;
    const std::string picture = tokenText_.data();
    CGameData* record = g_GameData;
    // An empty name clears only the keyword's text in the record. Its two numbers stay as they
    // were.
    if (picture.empty()) {
        if (IAdvCalendar* calendar = Calendar()) calendar->Leave();
        slot = TaskHandle();
        if (record) keyword == kCalendar ? record->SetCalendarText("") : record->SetCalendarTimeText("");
        Scan();
        return StepResult::kFinish;
    }
    Scan();  // the separator, not looked at
    // Each ReadIntArgument steps over the comma it stands on. For CALENDAR "x", 3, 7, the first
    // read scans to 3 and stops on the second comma, and the second read gives 7.
    const int32_t a = ReadIntArgument();
    const int32_t b = ReadIntArgument();
    if (keyword == kCalendar) {
        // The old card is deleted before the new one is made. A creation that fails leaves the
        // slot empty, but the record below is still written.
        delete slot.Get();
        AdvScreenRef<IAdvCalendar> made = CreateAdvScreen<IAdvCalendar>(
            g_AdvScreenFactories.createCalendar, "CAdvCalendar", a, b, kCalendarStyle, picture);
        slot = made ? made.GetTask()->Handle() : TaskHandle();
        if (record) {
            record->SetCalendarText(picture);
            record->SetInt(gameblock::kCalendarInts, a);
            // The second value is stored 4 past the first in the record.
            record->SetInt(gameblock::kCalendarInts + 4, b);
        }
    } else if (IAdvCalendar* calendar = Calendar()) {
        calendar->SetDayPicture(a, b, picture);
        if (record) {
            record->SetCalendarTimeText(picture);
            record->SetInt(gameblock::kCalendarTimeInts, a);
            record->SetInt(gameblock::kCalendarTimeInts + 4, b);
        }
    }
    return StepResult::kFinish;
}

// ---------------------------------------------------------------- life bars

// LIFEBAR_* n, ...: bar n of 0 .. 15 (any other n, or an empty slot, does nothing).
StepResult CAdvScript::CmdLifeBar() {
    const int32_t keyword = token_;
    // ReadIntArgument moves token_ on, so the keyword is taken first.
    const int32_t n = ReadIntArgument();
    // OPEN and CLOSE take only n, and no comma is looked for.
    if (keyword == kLifeBarOpen || keyword == kLifeBarClose) {
        keyword == kLifeBarOpen ? OpenLifeBar(n) : CloseLifeBar(n);
        return StepResult::kFinish;
    }
    // A missing comma is reported, but the arguments are still read.
    ExpectComma();
    if (keyword == kLifeBarLoad) {
        std::string picture;
        // If there is no string, the token is left on whatever stood there. Otherwise the Scan
        // steps past the name.
        if (!ReadStringArgument(kNoFileName, picture)) return StepResult::kFinish;
        Scan();
        LoadLifeBar(n, picture);
        return StepResult::kFinish;
    }
    // For every remaining keyword v is the second argument. Only POSITION reads a third.
    const int32_t v = ReadIntArgument();
    switch (keyword) {
        case kLifeBarPosition: {
            ExpectComma();
            const int32_t y = ReadIntArgument();
            SetLifeBarPosition(n, v, y);
            break;
        }
        case kLifeBarSet:
            SetLifeBarValue(n, v);
            break;
        case kLifeBarSetAuto:
            SetLifeBarAuto(n, v);
            break;
        case kLifeBarSetDirect:
            SetLifeBarValueDirect(n, v);
            break;
        case kLifeBarSetMax:
            SetLifeBarMax(n, v);
            break;
        case kLifeBarSetLevel:
            SetLifeBarLevel(n, v);
            break;
        case kLifeBarAdd:
            AddLifeBar(n, v);
            break;
        case kLifeBarSub:
            AddLifeBar(n, Negated(v));
            break;
        case kLifeBarLevelMode:
            // Any nonzero value turns the mode on.
            SetLifeBarLevelMode(n, v != 0);
            break;
        // Only kLifeBarSoundMode reaches here, since every other code of the run has its own case
        // or returned earlier.
        default:
            SetLifeBarSoundMode(n, v != 0);
            break;
    }
    return StepResult::kFinish;
}

// ---------------------------------------------------------------- the gauge and the meter

IAdvGauge* CAdvScript::Gauge() const {
    return widgets[kGaugeWidgetSlot].As<IAdvGauge>();
}

// With create false the method only looks. With create true a missing meter is made but not
// opened, so the callers decide whether to open it. A failed creation leaves the slot empty and
// returns null.
IAdvMeter* CAdvScript::Meter(bool create) {
    TaskHandle& slot = widgets[kMeterWidgetSlot];
    if (!slot.As<IAdvMeter>() && create) {
        AdvScreenRef<IAdvMeter> made =
            CreateAdvScreen<IAdvMeter>(g_AdvScreenFactories.createMeter, "CAdvOtokogiMeter");
        slot = made ? made.GetTask()->Handle() : TaskHandle();
    }
    return slot.As<IAdvMeter>();
}

// DVSOPEN (made from the layout's gauge base when missing), DVSCLOSE, DVSENABLE ... DVSHIGH,
// VIBEMOTION n, DVSGOTO / DVSGOSUB k, label name (skipping stops and the autosave is taken first).
StepResult CAdvScript::CmdGauge() {
    const int32_t keyword = token_;
    TaskHandle& slot = widgets[kGaugeWidgetSlot];
    if (keyword == kVibeMotion) {
        // The argument is read even when no gauge is up, so the statement is still parsed past.
        const int32_t n = ReadIntArgument();
        if (IAdvGauge* gauge = Gauge()) gauge->SetMotion(n);
        return StepResult::kFinish;
    }
    if (keyword == kDvsGoto || keyword == kDvsGosub) {
        // Skipping stops and the autosave runs even when no gauge is up to take the label.
        skipMode = 0;
        AutoSave();
        const int32_t k = ReadIntArgument();
        // This steps over the separator. The next token's text is taken as the label without
        // checking what kind of token it is.
        Scan();
        const std::string label = tokenText_.data();
        Scan();
        if (IAdvGauge* gauge = Gauge())
            keyword == kDvsGoto ? gauge->SetGotoLabel(k, label) : gauge->SetGosubLabel(k, label);
        return StepResult::kFinish;
    }
    // The remaining gauge commands take no arguments, so only the keyword is stepped over.
    Scan();
    if (keyword == kDvsOpen) {
        // DVSOPEN with a gauge already up does nothing. Open is called only on a gauge made here.
        if (!Gauge()) {
            AdvScreenRef<IAdvGauge> made =
                CreateAdvScreen<IAdvGauge>(g_AdvScreenFactories.createGauge, "CAdvVibeButton", gaugeBase.x,
                                           gaugeBase.y, gaugeBase.file, gaugeBase.effect);
            slot = made ? made.GetTask()->Handle() : TaskHandle();
            if (IAdvGauge* gauge = made.Get()) gauge->Open();
        }
        return StepResult::kFinish;
    }
    IAdvGauge* gauge = Gauge();
    if (!gauge) return StepResult::kFinish;
    switch (keyword) {
        case kDvsClose:
            gauge->Close();
            // After Close the handle is dropped, so later commands find no gauge and do nothing.
            slot = TaskHandle();
            break;
        case kDvsEnable:
            gauge->Enable();
            break;
        case kDvsDisable:
            gauge->Disable();
            break;
        case kDvsOn:
            gauge->SwitchOn();
            break;
        case kDvsOff:
            gauge->SwitchOff();
            break;
        case kDvsLow:
            gauge->SetLow();
            break;
        case kDvsMid:
            gauge->SetMid();
            break;
        // Only kDvsHigh reaches here.
        default:
            gauge->SetHigh();
            break;
    }
    return StepResult::kFinish;
}

// OTOKOGIOPEN (made when missing), OTOKOGICLOSE, OTOKOGILEVEL v (made and opened when missing; the
// level is v / 100), OTOKOGISHOW (made when missing), OTOKOGIHIDE.
StepResult CAdvScript::CmdMeter() {
    const int32_t keyword = token_;
    if (keyword == kMeterLevel) {
        const int32_t v = ReadIntArgument();
        // Looked up before Meter(true), so a meter made by this call is opened once while one
        // already up only gets its level. The level is v / 100, so 250 gives 2.5 and 50 gives 0.5.
        const bool had = Meter(false) != nullptr;
        if (IAdvMeter* meter = Meter(true)) {
            if (!had) meter->Open();
            meter->SetLevel(float(v) / 100.0f);
        }
        return StepResult::kFinish;
    }
    Scan();
    switch (keyword) {
        case kMeterOpen:
            // A meter that is already up is not opened again.
            if (!Meter(false))
                if (IAdvMeter* meter = Meter(true)) meter->Open();
            break;
        case kMeterClose:
            if (IAdvMeter* meter = Meter(false)) meter->Close();
            // The slot is cleared even when no meter was up.
            widgets[kMeterWidgetSlot] = TaskHandle();
            break;
        // SHOW makes a missing meter but does not open it.
        case kMeterShow:
            if (IAdvMeter* meter = Meter(true)) meter->Show();
            break;
        // HIDE, the only code left, never makes a meter.
        default:
            if (IAdvMeter* meter = Meter(false)) meter->Hide();
            break;
    }
    return StepResult::kFinish;
}
