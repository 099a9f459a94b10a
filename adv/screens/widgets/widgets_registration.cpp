// The widgets of the game record (calendar, gauge of two heroines, level meter) and the warning
// screen join the engine through its factories and the screens' hooks.
#include <string>

#include "adv/screens/screen_hooks.h"
#include "adv/screens/widgets/adv_calendar.h"
#include "adv/screens/widgets/adv_otokogi_meter.h"
#include "adv/screens/widgets/adv_vibe_button.h"
#include "adv/screens/widgets/emergency.h"
#include "adv/script/adv_script.h"
#include "core/save/game_data.h"

namespace {

// The calendar the scenario's calendar command makes (style 1), from the game record.
Task* CreateCalendarFromRecord() {
    if (!g_GameData) return nullptr;
    const CGameData& record = *g_GameData;
    const std::string picture = record.GetCalendarText();
    if (picture.empty()) return nullptr;
    auto* calendar = new CAdvCalendar(record.GetInt(gameblock::kCalendarInts),
                                      record.GetInt(gameblock::kCalendarInts + 4), 1, picture);
    const std::string day = record.GetCalendarTimeText();
    if (!day.empty())
        calendar->SetDayPicture(record.GetInt(gameblock::kCalendarTimeInts),
                                record.GetInt(gameblock::kCalendarTimeInts + 4), day);
    return calendar;
}

// A load brings the gauge back opening, with the record's level code applied (and its label
// picker when both labels are stored).
Task* CreateGaugeFromRecord(int x, int y, const std::string& picture, const std::string& effect) {
    auto* gauge = new CAdvVibeButton(x, y, picture, effect);
    if (gauge) {
        gauge->Open();
        gauge->RestoreState();
    }
    return gauge;
}

// A load brings the meter back opening, with the stored level (the record's meter level, which
// the new meter has taken already).
Task* CreateMeterFromRecord() {
    auto* meter = new CAdvOtokogiMeter();
    if (meter && g_GameData) meter->level = g_GameData->GetFloat(gameblock::kMeterFloat);
    return meter;
}

// The meter of the engine's widget slot, as the message window hides and shows it.
IAdvCompanionMeter* CompanionMeter() {
    CAdvScript* engine = AdvEngine();
    return engine ? engine->widgets[size_t(kMeterWidgetSlot)].As<CAdvOtokogiMeter>() : nullptr;
}

int InstallAdvWidgets() {
    AdvScreenFactories& f = g_AdvScreenFactories;
    f.createCalendar = [](int x, int y, int style, const std::string& picture) -> Task* {
        return new CAdvCalendar(x, y, style, picture);
    };
    f.createCalendarFromRecord = CreateCalendarFromRecord;
    f.createGauge = [](int x, int y, const std::string& picture, const std::string& effect) -> Task* {
        return new CAdvVibeButton(x, y, picture, effect);
    };
    f.createGaugeFromRecord = CreateGaugeFromRecord;
    f.createMeter = []() -> Task* { return new CAdvOtokogiMeter(); };
    f.createMeterFromRecord = CreateMeterFromRecord;
    g_AdvScreenHooks.companionMeter = CompanionMeter;
    g_AdvScreenHooks.createEmergency = [](const std::string& picture, const std::string& music) -> Task* {
        return new CEmergency(picture, music);
    };
    // The engine's routines the gauge's click and the warning screen's end call.
    g_AdvScreenHooks.jumpToLabel = [](const std::string& label, bool gosub) {
        if (CAdvScript* engine = AdvEngine()) gosub ? engine->GosubLabel(label) : engine->GotoLabel(label);
    };
    g_AdvScreenHooks.releaseAllLayers = [] {
        if (CAdvScript* engine = AdvEngine()) engine->ReleaseAllLayers();
    };
    g_AdvScreenHooks.restoreSounds = [] {
        if (CAdvScript* engine = AdvEngine()) engine->RestoreSounds();
    };
    return 1;
}

}  // namespace

extern "C" const int vg_adv_widgets_installed = InstallAdvWidgets();
