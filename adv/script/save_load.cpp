// Saving and loading the play, the restart at a label and the scene replay.
//
// A slot holds the game record byte for byte; what the engine adds is the reading position (as a
// scenario file and a line in it), the layers' and widgets' own state, and, after a load, the
// rebuilding of layers, widgets and sounds from the record. A slot is read once into a separate
// record and taken over only when it read soundly, so a damaged slot changes nothing.
//
// The restart, the scene replay and the load each go behind a fade to black of 60 draw-only
// frames run from inside the interpreter or a screen's update.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/save/save_backup.h"
#include "core/task/task.h"
#include "core/util/paths.h"
#include "platform/text/encoding.h"

namespace {

constexpr int kFadeOutFrames = 60;
constexpr float kFadeSpeed = 0.02f;
constexpr size_t kFileNameField = 1024;
constexpr size_t kLayerName = 1;
constexpr size_t kLayerLoop = 325;
constexpr size_t kLayerAlphaFlag = 327;
constexpr size_t kLayerNameField = 256;
constexpr int kLifeBarCount = 16;
constexpr size_t kLifeBarName = 1;  // in a life-bar record: the used byte, then a 128-byte name
constexpr size_t kLifeBarNameField = 128;
// Depths above this cannot come from a scenario (each level is a symbol of its own).
constexpr int32_t kMaxDepth = CScriptSymbolTable::kCount;
// The hidden entries of the GOSUB, FOR and macro levels' return points.
constexpr const char* kStackPrefixes[3] = {"GS:", "FS:", "MS:"};

std::string StackEntryName(int which, int32_t depth) {
    return kStackPrefixes[which] + std::to_string(depth);
}

std::string LayerRecordName(const uint8_t* rec) {
    const void* end = std::memchr(rec + kLayerName, 0, kLayerNameField);
    if (!end) return {};
    return std::string(reinterpret_cast<const char*>(rec + kLayerName),
                       static_cast<const uint8_t*>(end) - (rec + kLayerName));
}

void StartFadeIn(bool fromBlack) {
    if (!g_Main) return;
    if (fromBlack) g_Main->fadeValue = -1.0f;
    g_Main->fadeSpeed = kFadeSpeed;
    g_Main->fadeTarget = 0.0f;
}

// A slot is trusted no further than it must be: depth counters outside what a scenario can reach
// are set back to 0 (the return points then start afresh), and a meter level outside 0 .. 2 is
// held to it (not a number: 0), as the meter's own setter would have held it.
void RepairLoadedRecord(CGameData& record) {
    for (int which = 0; which < 3; ++which) {
        const size_t at = gameblock::kStackDepths + 4 * size_t(which);
        const int32_t depth = record.GetInt(at);
        if (depth < 0 || depth > kMaxDepth) record.SetInt(at, 0);
    }
    const float level = record.GetFloat(gameblock::kMeterFloat);
    if (!(level >= 0.0f && level <= 2.0f))
        record.SetFloat(gameblock::kMeterFloat, std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 2.0f));
}

// Every file name a slot holds is checked before anything opens it: one that leaves the data
// folder (a ".." part, a drive, a leading separator) can only come from a damaged or forged slot,
// so its record is dropped as if it had not been used. Returns what was dropped, for the log.
std::vector<std::string> DropNamesOutsideDataFolder(CGameData& record) {
    using namespace gameblock;
    std::vector<std::string> dropped;
    uint8_t* block = record.block();
    const auto check = [&](const std::string& name, const std::string& what) {
        if (StaysInsideFolder(name)) return true;
        dropped.push_back(what + " \"" + name + "\"");
        return false;
    };
    for (int n = 0; n < CAdvScript::kLayerSlots; ++n) {
        uint8_t* rec = record.GetLayerRecord(n);
        if (rec && rec[0] && !check(LayerRecordName(rec), "layer " + std::to_string(n))) rec[0] = 0;
    }
    for (size_t at : {kSavedBgm, kSavedBgse, kSavedBghse, kSavedBgv})
        if (block[at] && !check(record.GetText(at + 1, kLayerNameField), "sound")) block[at] = 0;
    if (!check(record.GetCalendarText(), "calendar")) record.SetText(kCalendarText, 256, "");
    if (!check(record.GetCalendarTimeText(), "calendar time")) record.SetText(kCalendarTimeText, 256, "");
    if (!check(record.GetText(kFaceName, 256), "face")) record.SetText(kFaceName, 256, "");
    for (int i = 0; i < int(kButtonCount); ++i) {
        const size_t at = kButtons + size_t(i) * kButtonSize;
        if (record.GetInt(at) == 2 && !(check(record.GetButtonImage(i), "button " + std::to_string(i)) &&
                                        check(record.GetButtonOverImage(i), "button " + std::to_string(i))))
            record.SetInt(at, 0);
    }
    for (size_t i = 0; i < kIconSlotCount; ++i) {
        const size_t at = kIconSlots + i * kIconSlotSize;
        if (block[at + kIconUsed] &&
            !check(record.GetText(at + kIconPicture, 128), "icon " + std::to_string(i)))
            block[at + kIconUsed] = 0;
    }
    struct CharaPart {
        std::string (CGameData::*get)(int) const;
        void (CGameData::*set)(int, const std::string&);
    };
    const CharaPart parts[] = {{&CGameData::GetCharaFolder, &CGameData::SetCharaFolder},
                               {&CGameData::GetCharaName, &CGameData::SetCharaName},
                               {&CGameData::GetCharaSize, &CGameData::SetCharaSize},
                               {&CGameData::GetCharaClothes, &CGameData::SetCharaClothes}};
    for (int i = 0; i < int(kCharacterCount); ++i)
        for (const CharaPart& part : parts)
            if (!check((record.*part.get)(i), "character " + std::to_string(i))) (record.*part.set)(i, "");
    for (int n = 0; n < kLifeBarCount; ++n) {
        const size_t at = kLifeBars + size_t(n) * kLifeBarSize;
        if (block[at] &&
            !check(record.GetText(at + kLifeBarName, kLifeBarNameField), "life bar " + std::to_string(n)))
            block[at] = 0;
    }
    return dropped;
}

// One box for a slot whose place is not found in the edited scenario, naming the label.
void TellEditedPlace(int slot, const CAdvScript::SavedPlaces& places) {
    using Places = CAdvScript::SavedPlaces;
    if (places.outcome == Places::kLabelGone) {
        ShowInformation(
            "スロット%dのセーブデータは、シナリオが変更される前に保存されたため読み込めません。\n"
            "保存した場所のラベル「%s」がなくなったので、続きから始めることはできません。",
            slot, places.label.c_str());
    } else if (places.outcome == Places::kChanged && !places.label.empty()) {
        ShowInformation(
            "スロット%dのセーブデータは、シナリオが変更される前に保存されたため読み込めません。\n"
            "ラベル「%s」から保存した場所までが変更されたので、続きから始めることはできません。",
            slot, places.label.c_str());
    } else if (places.outcome == Places::kChanged) {
        ShowInformation(
            "スロット%dのセーブデータは、シナリオが変更される前に保存されたため読み込めません。\n"
            "シナリオの始まりから保存した場所までが変更されたので、続きから始めることはできません。",
            slot);
    } else {
        ShowInformation(
            "スロット%dのセーブデータは、シナリオが変更される前に保存されたため読み込めません。\n"
            "保存した場所がずれているので、続きから始めることはできません。",
            slot);
    }
}

}  // namespace

// ---------------------------------------------------------------- the fade

// Tasks deleted before the loop keep their memory until the frames after it: the caller may be a
// screen's update inside the task walk, which steps on from a task deleted just before.
void CAdvScript::RunFadeOutLoop() {
    if (!g_Main) return;
    std::vector<TaskNode*> held[2];
    for (int i = 0; i < 2; ++i) held[i].swap(g_DeferredFreeLists[i]);
    for (int i = 0; i < kFadeOutFrames; ++i) {
        g_Main->fadeSpeed = kFadeSpeed;
        g_Main->fadeTarget = -1.0f;
        g_Main->Frame(false);
    }
    for (int i = 0; i < 2; ++i) g_DeferredFreeLists[i].insert(g_DeferredFreeLists[i].end(), held[i].begin(), held[i].end());
}

// ---------------------------------------------------------------- the reading position

int32_t CAdvScript::StoredLine(int32_t& own) const {
    // The load continues at the start of the line before the stored one, so a waiting statement
    // stores its own line + 1 and is run again whole: a message paragraph from its first line, a
    // choice from its own line (the line above it, a MONEY_ADD say, is not run twice).
    if (resumePos_ && resumePos_ == paragraphEnd_ && paragraphStart_) {
        const size_t at = size_t(paragraphStart_ - text_.data());
        const auto before = std::lower_bound(lineFeeds_.begin(), lineFeeds_.end(), uint32_t(at)) - lineFeeds_.begin();
        own = int32_t(before) + 1;
        return own + 1;
    }
    if (resumePos_) {
        own = GetLineNumber(resumePos_);
        return own + 1;
    }
    own = GetLineNumber(readPtr_);
    return own;
}

void CAdvScript::StorePosition() {
    if (!g_GameData) return;
    int32_t own = 0;
    const int32_t line = StoredLine(own);
    g_GameData->SetInt(gameblock::kScriptLine, line);
    if (IAdvGauge* gauge = widgets[kGaugeWidgetSlot].As<IAdvGauge>())
        gauge->StoreState();
    else
        g_GameData->block()[gameblock::kGaugeFlag] = 0;
    if (IAdvMeter* meter = widgets[kMeterWidgetSlot].As<IAdvMeter>())
        meter->StoreState();
    else
        g_GameData->SetInt(gameblock::kMeterInt, IAdvMeter::kClosing);
    for (int n = 0; n < kLayerSlots; ++n) {
        const uint8_t* rec = g_GameData->GetLayerRecord(n);
        if (rec && rec[0] && layers[size_t(n)]) layers[size_t(n)]->SaveToRecord(*g_GameData, n);
    }
    // The file that holds the statement: the first with first line < its line <= end line; a
    // line past every file's end (the last line of the text without a line break) belongs to the
    // last file that starts before it. A statement on a file's last line is stored under that
    // file, one line past its end.
    const ScenarioFileRecord* in = nullptr;
    for (const ScenarioFileRecord& r : fileRecords_) {
        if (r.firstLine < own && own <= r.endLine) {
            in = &r;
            break;
        }
    }
    if (!in)
        for (const ScenarioFileRecord& r : fileRecords_)
            if (r.firstLine < own) in = &r;
    const std::string file = in ? in->path : std::string();
    const int32_t fileLine = in ? line - in->firstLine : line;
    g_GameData->SetText(gameblock::kScriptFile, kFileNameField, file, kFileNameField - 1);
    g_GameData->SetInt(gameblock::kFileLine, fileLine);
    // The anchors of the place and of the open levels' return points go after the file name,
    // in the field's tail, when the name leaves it free (the tail stays zero otherwise).
    if (file.size() >= placerecord::kFieldOffset) return;
    const PlaceFinder places = Places();
    std::vector<PlaceAnchor> anchors{places.Anchor(line)};
    for (int which = 0; which < 3; ++which) {
        const int32_t depth = std::clamp(StackDepth(which), 0, kMaxDepth);
        for (int32_t d = 1; d <= depth && anchors.size() < placerecord::kMaxAnchors; ++d) {
            const ScriptSymbol* entry = LookUpSymbol(StackEntryName(which, d));
            if (!entry) continue;
            PlaceAnchor a = places.Anchor(TruncateToInt32(entry->value));
            a.kind = uint8_t(which + 1);
            a.depth = uint16_t(d);
            anchors.push_back(std::move(a));
        }
    }
    placerecord::Write(anchors, g_GameData->block() + gameblock::kScriptFile + placerecord::kFieldOffset,
                       placerecord::kSize);
}

CAdvScript::SavedPlaces CAdvScript::FindSavedPlaces(const CGameData& record) const {
    SavedPlaces out;
    const uint8_t* field = record.block() + gameblock::kScriptFile;
    std::vector<PlaceAnchor> anchors;
    // Anchors stand after the file name's zero, and describe the line the record holds beside them.
    if (!std::memchr(field, 0, placerecord::kFieldOffset) ||
        !placerecord::Read(field + placerecord::kFieldOffset, placerecord::kSize, anchors) ||
        anchors[0].saved != record.GetInt(gameblock::kScriptLine))
        return out;
    const PlaceFinder places = Places();
    const auto find = [&](const PlaceAnchor& a, int32_t& resume) {
        const PlaceFinder::Found found = places.Find(a, resume);
        if (found == PlaceFinder::Found::kSame) return true;
        out.outcome =
            found == PlaceFinder::Found::kLabelGone ? SavedPlaces::kLabelGone : SavedPlaces::kChanged;
        out.label = a.label;
        return false;
    };
    if (!find(anchors[0], out.reading)) return out;
    for (int which = 0; which < 3; ++which) {
        const int32_t depth =
            std::clamp(record.GetInt(gameblock::kStackDepths + 4 * size_t(which)), 0, kMaxDepth);
        for (int32_t d = 1; d <= depth; ++d) {
            const ScriptSymbol* entry = LookUpSymbolIn(record.symbols, StackEntryName(which, d));
            if (!entry) continue;  // no return point kept: RETURN goes on where it stands, as ever
            const int32_t saved = TruncateToInt32(entry->value);
            const auto a = std::find_if(anchors.begin(), anchors.end(), [&](const PlaceAnchor& x) {
                return x.kind == which + 1 && x.depth == d && x.saved == saved;
            });
            if (a == anchors.end()) return out;  // kNoAnchors: a level deeper than the record kept
            int32_t resume = 0;
            if (!find(*a, resume)) return out;
            out.returns.push_back({which, d, resume});
        }
    }
    out.outcome = SavedPlaces::kFound;
    return out;
}

void CAdvScript::TakeSavedPlaces(const SavedPlaces& places) {
    for (const SavedPlaces::ReturnPoint& r : places.returns)
        StackEntry(kStackPrefixes[r.which], r.depth)->value = r.resume;
    JumpToLine(places.reading);
}

bool CAdvScript::RestorePosition() {
    if (!g_GameData) return false;
    // The reading state as it is, for a stored file that matches none of this scenario's.
    const char* readPtr = readPtr_;
    const char current = current_, next = next_;
    const int32_t token = token_;
    const auto tokenText = tokenText_;
    const double tokenValue = tokenValue_;

    ScanFrom(TextStart());
    PreScan(kFindOrCreate);
    RegisterKeywords(kFindOrCreate);
    const std::string file = g_GameData->GetCurrentScriptFile();
    const int64_t fileLine = g_GameData->GetInt(gameblock::kFileLine);
    const ScenarioFileRecord* found = nullptr;
    for (const ScenarioFileRecord& r : fileRecords_)
        if (r.path == file) {
            found = &r;
            break;
        }
    // A scenario of no files (a text given whole) keeps the absolute line.
    if (!found && !(file.empty() && fileRecords_.empty())) {
        readPtr_ = readPtr;
        current_ = current;
        next_ = next;
        token_ = token;
        tokenText_ = tokenText;
        tokenValue_ = tokenValue;
        return false;
    }
    const int64_t resume = (found ? found->firstLine : 0) + fileLine;
    JumpToLine(int32_t(std::clamp<int64_t>(resume, 0, INT32_MAX)));
    return true;
}

// ---------------------------------------------------------------- slots

bool CAdvScript::SaveToSlot(int slot) {
    bool ok = WriteReadTextFile();
    StoreGlobalFlags();
    if (g_GlobalFlag) ok = g_GlobalFlag->Save() && ok;
    StorePosition();
    if (!g_GameData || !g_GameData->SaveSlotWithoutReplay(slot)) return false;
    return ok;
}

bool CAdvScript::LoadFromSlot(int slot) {
    if (!g_GameData) return false;
    auto incoming = std::make_unique<CGameData>();
    bool readable = incoming->LoadSlotWithoutReplay(slot);
    if (readable && !CanHoldReservedNames(incoming->symbols)) {
        SaveLog("damaged (symbol table cannot hold the scenario's names)",
                g_SaveFolder + CGameData::SlotFileName(slot));
        readable = false;
    }
    if (!readable) {
        ShowInformation("スロット%dのセーブデータを読み込めませんでした。", slot);
        return false;
    }
    RepairLoadedRecord(*incoming);
    // A slot keeps its place as a file and line and its return points as lines: in a scenario
    // edited since, they point elsewhere. The anchors kept beside them find them again when the
    // lines of their labels up to them are unchanged; otherwise the slot is refused rather than
    // resumed at a shifted line. A slot of the first format carries no stamp and loads as before.
    SavedPlaces places;
    const SlotTrailer& stamp = incoming->slotTrailer;
    if (stamp.present && stamp.scenario.size != 0 && g_ScenarioStamp.size != 0 &&
        (stamp.scenario.size != g_ScenarioStamp.size || stamp.scenario.hash != g_ScenarioStamp.hash)) {
        places = FindSavedPlaces(*incoming);
        if (places.outcome != SavedPlaces::kFound) {
            SaveLog("saved from another version of the scenario",
                    g_SaveFolder + CGameData::SlotFileName(slot));
            TellEditedPlace(slot, places);
            return false;
        }
    }
    const std::vector<std::string> dropped = DropNamesOutsideDataFolder(*incoming);
    for (const std::string& what : dropped) {
        std::fprintf(stderr, "[save] slot %d: a name outside the data folder was left out: %s\n", slot,
                     plat::SjisToUtf8(what).c_str());
    }
    if (!dropped.empty())
        ShowInformation(
            "スロット%dのセーブデータには、データフォルダの外を指す名前がありました。"
            "その記録は読み込みませんでした。",
            slot);

    RunFadeOutLoop();
    StoreGlobalFlags();
    if (g_GlobalFlag) g_GlobalFlag->Save();
    ClearStage(incoming.get());

    // The slot's record becomes the current one.
    std::memcpy(g_GameData->block(), incoming->block(), gameblock::kSize);
    g_GameData->symbols = incoming->symbols;
    g_GameData->slotDataFlag = 1;
    g_GameData->speedFactor = incoming->speedFactor;
    g_GameData->frontEndFlags[0] = g_GameData->frontEndFlags[1] = 0;
    incoming.reset();
    AdoptLoadedSymbols();
    // Before the pre-scan enters the scenario's names: a nearly full table still keeps them.
    ReserveGlobalFlags();
    RestorePosition();
    if (places.outcome == SavedPlaces::kFound) TakeSavedPlaces(places);

    RestoreLayers();
    RestoreSounds();
    RestoreSlotWidgets();
    RestoreRecordWidgets();
    LoadGlobalFlags();
    StartFadeIn(true);
    for (IAdvMenuBar* bar : {topMenu.Get(), bottomMenu.Get()}) {
        if (!bar) continue;
        bar->SetEnabled(true);
        bar->SetSaveLoadEnabled(true);
    }
    return true;
}

void CAdvScript::RestoreLayers() {
    for (int n = 0; n < kLayerSlots; ++n) {
        uint8_t* rec = g_GameData->GetLayerRecord(n);
        if (!rec || !rec[0]) continue;
        const std::string name = LayerRecordName(rec);
        AdvScreenRef<IAdvLayer> layer =
            name.empty() ? AdvScreenRef<IAdvLayer>()
                         : CreateAdvScreen<IAdvLayer>(g_AdvScreenFactories.createLayer, "画像レイヤー", n);
        if (!layer) {
            rec[0] = 0;  // nothing to show: the record is free again
            continue;
        }
        layer->LoadPicture(rec[kLayerLoop] != 0, rec[kLayerAlphaFlag] != 0, 0, name);
        layer.GetTask()->SetPriority(3000.0f + float(n));
        layer->RestoreFromRecord(*g_GameData, n);
        layers[size_t(n)] = layer;
    }
}

// The calendar, the gauge and the meter the record holds come back from it: the gauge at the
// engine's gauge base with its stored level code, the meter with its stored level, sliding in
// again when it was up and the new one is not.
void CAdvScript::RestoreSlotWidgets() {
    const AdvScreenFactories& f = g_AdvScreenFactories;
    if (!g_GameData->GetCalendarText().empty()) {
        AdvScreenRef<IAdvCalendar> calendar =
            CreateAdvScreen<IAdvCalendar>(f.createCalendarFromRecord, "CAdvCalendar");
        if (calendar) widgets[kCalendarWidgetSlot] = calendar.GetTask()->Handle();
    }
    if (g_GameData->block()[gameblock::kGaugeFlag]) {
        AdvScreenRef<IAdvGauge> gauge = CreateAdvScreen<IAdvGauge>(
            f.createGaugeFromRecord, "CAdvVibeButton", gaugeBase.x, gaugeBase.y, gaugeBase.file, gaugeBase.effect);
        if (gauge) widgets[kGaugeWidgetSlot] = gauge.GetTask()->Handle();
    }
    const int32_t stored = g_GameData->GetInt(gameblock::kMeterInt);
    if (stored != IAdvMeter::kClosing) {
        AdvScreenRef<IAdvMeter> meter = CreateAdvScreen<IAdvMeter>(f.createMeterFromRecord, "CAdvOtokogiMeter");
        if (meter) {
            widgets[kMeterWidgetSlot] = meter.GetTask()->Handle();
            const auto up = [](int32_t s) {
                return s == IAdvMeter::kShown || s == IAdvMeter::kOpening || s == IAdvMeter::kShowing;
            };
            if (up(stored) && !up(meter->GetState())) meter->RestartShowing();
        }
    }
}

// The life bars, money displays and the date card whose flags the record has set come back and
// read their values from it.
void CAdvScript::RestoreRecordWidgets() {
    const AdvScreenFactories& f = g_AdvScreenFactories;
    for (int n = 0; n < kLifeBarCount; ++n) {
        if (!g_GameData->block()[gameblock::kLifeBars + size_t(n) * gameblock::kLifeBarSize]) continue;
        Task* task = f.createLifeBarFromRecord ? f.createLifeBarFromRecord(n) : nullptr;
        if (!task) {
            ReportMissingAdvScreen("CLifeBar");
            continue;
        }
        widgets[size_t(n)] = task->Handle();
        if (ILifeBar* bar = widgets[size_t(n)].As<ILifeBar>()) bar->Refresh();
    }
    const uint8_t* block = g_GameData->block();
    if (block[gameblock::kLifeSimFlags2]) {
        AdvScreenRef<IMoneyDisplay> money = CreateAdvScreen<IMoneyDisplay>(f.createMoney, "CMoney");
        if (money) {
            moneyDisplay = money.GetTask()->Handle();
            money->Refresh();
        }
    }
    if (block[gameblock::kLifeSimFlags2 + 1]) {
        AdvScreenRef<IMoneyDisplay> money = CreateAdvScreen<IMoneyDisplay>(f.createMiniMoney, "CMiniMoney");
        if (money) {
            miniMoneyDisplay = money.GetTask()->Handle();
            money->Open();
        }
    }
    if (block[gameblock::kLifeSimFlag]) {
        AdvScreenRef<IDateDisplay> date = CreateAdvScreen<IDateDisplay>(f.createDate, "CDate");
        if (date) {
            dateDisplay = date.GetTask()->Handle();
            date->Open();
        }
    }
}

// ---------------------------------------------------------------- restart and scene replay

void CAdvScript::RestartAtLabel(std::string_view label) {
    RunFadeOutLoop();
    WriteReadTextFile();
    StoreGlobalFlags();
    if (g_GlobalFlag) g_GlobalFlag->Save();
    ClearStage();
    sceneReplay = 0;
    for (int which = 0; which < 3; ++which) SetStackDepth(which, 0);
    // A missing label is reported by the lookup; the reading position then stays where it is.
    if (label.empty()) {
        ScanFrom(TextStart());
    } else if (const ScriptSymbol* target = FindSymbol(std::string(label) + ":", kFind)) {
        JumpToLine(TruncateToInt32(target->value));
    }
    LoadGlobalFlags();
    StartFadeIn(false);
    if (topMenu) topMenu->SetEnabled(true);
    if (bottomMenu) bottomMenu->SetEnabled(true);
}

bool CAdvScript::EnterSceneReplay(int32_t returnPoint, const std::string& scene) {
    RunFadeOutLoop();
    sceneReturnPoint = returnPoint;
    sceneScreen.Reset();
    const int32_t resume = FindScene(scene);
    if (resume == 0) {
        // Nothing is cleared or moved; the screen comes back rather than staying black.
        ShowInformation("回想シーン「%s」が見つかりません。", scene.c_str());
        StartFadeIn(false);
        return false;
    }
    ClearStage();
    JumpToLine(resume);
    sceneReplay = 1;
    for (IAdvMenuBar* bar : {topMenu.Get(), bottomMenu.Get()}) {
        if (!bar) continue;
        bar->SetEnabled(true);
        bar->SetSaveLoadEnabled(false);
    }
    StartFadeIn(true);
    return true;
}

void CAdvScript::LeaveSceneReplay() {
    RunFadeOutLoop();
    ClearStage();
    sceneReplay = 0;
    CloseMessageWindow();
    skipMode = 0;
    JumpToLine(sceneReturnPoint);
    if (topMenu) topMenu->SetEnabled(false);
    if (bottomMenu) bottomMenu->SetEnabled(false);
    StartFadeIn(true);
}
