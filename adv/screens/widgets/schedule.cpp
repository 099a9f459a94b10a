/*
 * The weekly planner task. While it lives it freezes the story's choice buttons and stops the
 * interpreter, and it gives both back at OK or in its destructor. The constructor builds five
 * group buttons. A click on a group makes that group's level buttons, and a click on a level fills
 * the next of five slots and writes the activity code into the game record. Update runs once a
 * frame in a fixed order: cancel, easing, key focus, group and level buttons, OK and Clear, and
 * then, after OK, a 60-frame countdown that sets finished. Pick and OK spawn sparkle bursts whose
 * particles are tasks of their own.
 */
#include "adv/screens/widgets/schedule.h"

#include <algorithm>

#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/save/game_data.h"
#include "core/util/fastmath.h"
#include "core/util/table_text.h"
#include "core/util/text.h"
#include "media/button/button_ctrl.h"
#include "media/media_objects.h"
#include "platform/gfx/image.h"

namespace {

// Part adds this folder to a bare file name, so every file the planner loads sits in one folder.
constexpr const char* kFolder = "Parts\\schedule\\";
constexpr const char* kFace = "Rounded-X Mgen+ 2c medium";
constexpr int kTipX = 256, kTipY = 630, kTipSize = 26;
constexpr int kLevelX = 240, kLevelY = 514, kLevelStep = 112;
constexpr int kOkX = 410, kClearX = 660, kConfirmY = 396;
constexpr int kSlotX = 220, kIconY = 260, kPictureY = 196;
constexpr int kCursorStart = 208;
constexpr float kBurstSpread = 50.0f, kOkBurstSpread = 8.0f;
constexpr const char* kTableFile = "Parts\\schedule\\schedule.csv";
// 64 << 10 = 65536, the byte limit handed to ReadTableFile for the schedule table.
constexpr size_t kTableLimit = size_t(64) << 10;
// Passed to SjisCutLength, so a tip from the table is cut to at most this many bytes.
constexpr size_t kTipLimit = 255;

// Plain concatenation with no separator added, so a name must not start with one.
std::string Part(const std::string& name) {
    return kFolder + name;
}

// The records, group x 5 + level; levels without an activity are empty.
const std::array<ScheduleCommand, CSchedule::kGroups * CSchedule::kLevels>& Records() {
    // Built once, on the first call. Groups are in order study, work, reception, rest and lesson,
    // five entries each, and each code is 10 x (group + 1) + level. For example, Record(3, 1) is
    // index 3 x 5 + 1 = 16, the second rest entry, with code 41. The fifth entry of every group is
    // empty, and so are rest levels 2 to 4.
    static const std::array<ScheduleCommand, CSchedule::kGroups* CSchedule::kLevels> records = {
        ScheduleCommand("icon_study_1.png", "schedule_study_1.png",
                        "勉強をします（やさしい）\n「あたま」↑「からだ」↓", 10),
        ScheduleCommand("icon_study_2.png", "schedule_study_2.png",
                        "勉強をします（普通）\n「あたま」↑「からだ」↓", 11),
        ScheduleCommand("icon_study_3.png", "schedule_study_3.png",
                        "勉強をします（難しい）\n「あたま」↑「からだ」↓", 12),
        ScheduleCommand("icon_study_4.png", "schedule_study_4.png",
                        "勉強をします（スパルタ）\n「あたま」↑「からだ」↓", 13),
        ScheduleCommand(),
        ScheduleCommand("icon_work_1.png", "schedule_work_1.png",
                        "メイド喫茶で働きます\n「おかね」↑「からだ」↑", 20),
        ScheduleCommand("icon_work_2.png", "schedule_work_2.png",
                        "着ぐるみのバイトをします\n「おかね」↑「からだ」↑", 21),
        ScheduleCommand("icon_work_3.png", "schedule_work_3.png",
                        "メイド喫茶で働きます（ハード）\n「おかね」↑「からだ」↑", 22),
        ScheduleCommand("icon_work_4.png", "schedule_work_4.png",
                        "着ぐるみのバイトをします（ハード）\n「おかね」↑「からだ」↑", 23),
        ScheduleCommand(),
        ScheduleCommand("icon_reception.png", "schedule_reception.png",
                        "お酒を飲ませて接待します\n「おかね」↑「こころ」↓", 30),
        ScheduleCommand("icon_reception2.png", "schedule_reception2.png",
                        "お客様にご奉仕します\n「おかね」↑「こころ」↓", 31),
        ScheduleCommand("icon_reception3.png", "schedule_reception3.png",
                        "お客様のお相手をします\n「おかね」↑「こころ」↓", 32),
        ScheduleCommand("icon_reception4.png", "schedule_reception4.png",
                        "お客様のハードな調教を受けます\n「おかね」↑「こころ」↓", 33),
        ScheduleCommand(),
        ScheduleCommand("icon_rest.png", "schedule_rest.png", "家でお休みします\n「けんこう」↑「きりょく」↑",
                        40),
        ScheduleCommand("icon_rest2.png", "schedule_rest2.png", "バカンス\n「けんこう」↑「きりょく」↑", 41),
        ScheduleCommand(),
        ScheduleCommand(),
        ScheduleCommand(),
        ScheduleCommand("icon_lesson.png", "schedule_lesson.png",
                        "お習字で心を磨きます\n「こころ」↑「おかね」↓", 50),
        ScheduleCommand("icon_lesson2.png", "schedule_lesson2.png",
                        "バレエで心を磨きます\n「こころ」↑「おかね」↓", 51),
        ScheduleCommand("icon_lesson3.png", "schedule_lesson3.png",
                        "お習字で心を磨きます（上級）\n「こころ」↑「おかね」↓", 52),
        ScheduleCommand("icon_lesson4.png", "schedule_lesson4.png",
                        "バレエで心を磨きます（上級）\n「こころ」↑「おかね」↓", 53),
        ScheduleCommand(),
    };
    return records;
}

// One picture per group button, in the same group order as Records.
const char* const kGroupPictures[CSchedule::kGroups] = {
    "command_b_benkyo.png", "command_b_baito.png",    "command_b_settai.png",
    "command_b_yasumi.png", "command_b_tokubetu.png",
};

// Null when there is no main object or media. A burst made with it still runs, but
// CClickEffectSub2::Draw then draws nothing.
CSprite* SmallFlash() {
    return g_Main && g_Main->media ? &g_Main->media->materials.SmallFlash() : nullptr;
}

// Without a main object every value is 0, so all burst particles start at the rectangle's top-left
// corner.
uint32_t Random() {
    return g_Main ? g_Main->random.Next() : 0;
}

// Bursts and their particles stand still, without ageing, while this is true.
bool Modal() {
    return g_Main && g_Main->modal;
}

}  // namespace

// The default constructor leaves icon empty, and that is what marks an empty record.
ScheduleCommand::ScheduleCommand(std::string iconName, std::string picture, std::string tipText, int32_t c)
    : icon(Part(iconName)), schedulePicture(Part(picture)), tip(std::move(tipText)), code(c) {
    // Builds the hover icon from the icon name: "icon_rest.png" gives "icon_rest_over.png". A name
    // without ".png" makes rfind return npos, so the whole name gets "_over.png" appended.
    const size_t dot = iconName.rfind(".png");
    overIcon = Part(iconName.substr(0, dot) + "_over.png");
}

// Out-of-range pairs get a shared empty record instead of an index error, so callers only need to
// test icon.empty().
const ScheduleCommand& CSchedule::Record(int group, int level) {
    static const ScheduleCommand empty;
    if (group < 0 || group >= kGroups || level < 0 || level >= kLevels) return empty;
    return Records()[size_t(group * kLevels + level)];
}

// ---------------------------------------------------------------- the planner

CSchedule::CSchedule(int l0, int l1, int l2, int l3, int l4) {
    kind = kKind;
    SetPriority(kPriority);
    keyFocus_.WaitForPress();  // the story opens the planner: a press paging the text plans nothing
    // Freezes the choice only if it is not frozen yet, and stores its handle only then. The
    // destructor and Confirm therefore thaw only a freeze this planner made. The old run flag is
    // kept for the same reason.
    if (CAdvScript* engine = AdvEngine()) {
        auto* choice = engine->buttonControl.As<CSpriteButtonCtrl>();
        if (choice && !choice->frozen) {
            choice->frozen = 1;
            suspendedChoice_ = choice->Handle();
        }
        stoppedInterpreter_ = engine->scriptRunning != 0;
        engine->scriptRunning = 0;
    }
    // Seeds all 25 tips from the built-in records, empty ones included, so the table only has to
    // name the activities it changes.
    for (int g = 0; g < kGroups; ++g)
        for (int n = 0; n < kLevels; ++n) tips[size_t(g * kLevels + n)] = Record(g, n).tip;
    const std::string table = g_DataFolder + kTableFile;
    TellTableProblems(table, "schedule table",
                      ParseScheduleTable(ReadTableFile(table, kTableLimit, "schedule table"), tips));
    const int given[kGroups] = {l0, l1, l2, l3, l4};
    // Caps each count at 5. A zero or negative count stays as it is: OpenGroup then makes no level
    // button, and RowHas treats the group as offering nothing.
    for (int g = 0; g < kGroups; ++g) levels[size_t(g)] = std::min(given[g], kLevels);
    inputPanel.Load(false, false, true, Part("schedule_input.png"));
    commandFrame.Load(false, false, true, Part("command_flame.png"));
    cursor.Load(false, false, true, Part("schedule_waku.png"));
    title.Load(false, false, true, Part("title_schedule.png"));
    cancelSound.Load(Part("cancel2.wav"));
    SetMessage(false);
    okButton.secondImage.Load(false, false, true, Part("schedule_button_ok_over.png"));
    // OK and Clear are loaded now but are updated and drawn only while all five slots are filled.
    okButton.Load(kOkX, kConfirmY, 0, Part("over.wav"), Part("click4.wav"), Part("schedule_button_ok.png"),
                  "");
    clearButton.secondImage.Load(false, false, true, Part("schedule_button_clear_over.png"));
    clearButton.Load(kClearX, kConfirmY, 0, Part("over.wav"), Part("click5.wav"),
                     Part("schedule_button_clear.png"), "");
    // Group x positions are 192 + 32 + 113 x g, that is 224, 337, 450, 563 and 676.
    for (int g = 0; g < kGroups; ++g)
        groupButtons[size_t(g)] =
            std::make_unique<CPlainButton>(originX + 32 + groupStep * g, originY, 1, Part("over.wav"),
                                           Part("click.wav"), Part(kGroupPictures[g]), "");
    // Puts the starting focus on a group that offers something, in case group 0 offers nothing.
    SettleFocus();
}

CSchedule::~CSchedule() {
    // Gives back only what the planner took and has not given back at OK.
    if (auto* choice = suspendedChoice_.As<CSpriteButtonCtrl>()) choice->frozen = 0;
    if (stoppedInterpreter_)
        if (CAdvScript* engine = AdvEngine()) engine->scriptRunning = 1;
}

void CSchedule::SetMessage(bool allFilled) {
    message.Load(false, false, true, Part(allFilled ? "message_korede.png" : "message_schedule.png"));
}

// Drops the level buttons of the group opened before. Empty records are skipped but keep their
// index, so a button's slot always equals its level. With five rest levels allowed, only slots 0
// and 1 get buttons.
void CSchedule::OpenGroup(int group) {
    currentGroup = group;
    for (int n = 0; n < 4; ++n) levelButtons[size_t(n)].reset();
    for (int n = 0; n < levels[size_t(group)]; ++n) {
        const ScheduleCommand& record = Record(group, n);
        if (record.icon.empty()) continue;
        auto button = std::make_unique<CPlainButton>(kLevelX + kLevelStep * n, kLevelY, 0, Part("over2.wav"),
                                                     Part("click3.wav"), record.icon, record.overIcon, "");
        button->labelX = kTipX;
        button->labelY = kTipY;
        button->label.fontFace = kFace;
        button->label.SetFontSize(kTipSize);
        button->label.textColor = plat::MakeColor(0, 0, 0);
        button->SetTipText(tips[size_t(group * kLevels + n)]);
        levelButtons[size_t(n)] = std::move(button);
    }
    // Staggers the level buttons' input delays by 3 frames each (0, 3, 6, 9), so the slot 3 button
    // waits 9 frames.
    for (int i = 0; i < kButtonSlots; ++i)
        if (levelButtons[size_t(i)]) levelButtons[size_t(i)]->inputDelay = 3 * i;
}

// The caller must ensure filled < kSlots. Slot s writes its code at kScheduleCommands + 4 x s. The
// cursor jumps one slot right, and bounce = -126 draws it back at the old place before it eases
// over. After the first pick cursorX goes from 208 to 334, and bounce goes -126, -114, -103, ...
// (integer division) until it reaches 0.
void CSchedule::Pick(int level) {
    const int s = filled;
    const ScheduleCommand& record = Record(currentGroup, level);
    chosenIcons[size_t(s)] = std::make_unique<CSurface>();
    chosenIcons[size_t(s)]->Load(false, false, true, record.icon);
    chosenPictures[size_t(s)] = std::make_unique<CSurface>();
    chosenPictures[size_t(s)]->Load(false, false, true, record.schedulePicture);
    if (g_GameData) g_GameData->SetInt(gameblock::kScheduleCommands + 4 * size_t(s), record.code);
    // The burst covers the cursor frame at the slot just filled.
    new CClickEffect2(float(cursorX), 120.0f, SmallFlash(), float(cursor.width), float(cursor.height),
                      kBurstSpread);
    cursorX += slotStep;
    filled = s + 1;
    bounce = -slotStep;
    // On the fifth pick the message changes and a tighter burst, at spread 8, marks the OK button.
    if (filled == kSlots) {
        SetMessage(true);
        new CClickEffect2(float(okButton.x), float(okButton.y), SmallFlash(),
                          float(okButton.normalImage.width), float(okButton.normalImage.height),
                          kOkBurstSpread);
    }
}

// Seeds titleDrop and slideOffset at 10, because with done set Update multiplies them by 1.2 and
// 1.1, and a 0 would stay 0. Clearing suspendedChoice_ and stoppedInterpreter_ keeps the
// destructor from giving these back a second time.
void CSchedule::Confirm() {
    done = true;
    titleDrop = 10;
    slideOffset = 10;
    confirmButtonsDisabled = true;
    for (CPlainButton* b : {&okButton, &clearButton}) {
        b->level = 2;
        b->hover = 0;
    }
    countdown = kCountdown;
    new CClickEffect2(float(okButton.x), float(okButton.y), SmallFlash(), float(okButton.normalImage.width),
                      float(okButton.normalImage.height), kBurstSpread);
    if (auto* choice = suspendedChoice_.As<CSpriteButtonCtrl>()) choice->frozen = 0;
    suspendedChoice_ = TaskHandle();
    if (CAdvScript* engine = AdvEngine()) engine->scriptRunning = 1;
    stoppedInterpreter_ = false;
}

// Called only from Update while all five slots are filled, so moving the cursor back 5 x 126 = 630
// returns it exactly to 208. The slot pictures stay loaded, but Draw skips any slot without an
// icon.
void CSchedule::ClearSlots() {
    for (auto& icon : chosenIcons) icon.reset();
    filled = 0;
    cursorX -= kSlots * slotStep;
    SetMessage(false);
}

// ---------------------------------------------------------------- keyboard and pads

bool CSchedule::RowHas(int32_t row, int32_t index) {
    // Confirm row: index 0 is OK and index 1 is Clear, present only when all slots are full and OK
    // has not been clicked. Groups row: the loop returns at the first group that offers something,
    // answering for the index asked; if no group offers anything, every index from 0 to 4 counts.
    // Levels row: any slot holding a button.
    if (index < 0) return false;
    switch (row) {
        case kFocusConfirm:
            return filled == kSlots && !confirmButtonsDisabled && index < 2;
        case kFocusGroups:
            // Groups that offer nothing are passed over, unless none offers anything.
            if (index >= kGroups) return false;
            for (int g = 0; g < kGroups; ++g)
                if (levels[size_t(g)] > 0 && !Record(g, 0).icon.empty())
                    return levels[size_t(index)] > 0 && !Record(index, 0).icon.empty();
            return true;
        case kFocusLevels:
            return index < kButtonSlots && levelButtons[size_t(index)] != nullptr;
        default:
            return false;
    }
}

// On the groups row the scan starts at the open group. If nothing in the row qualifies, focusIndex
// ends at kButtonSlots and RowHas is false for it.
void CSchedule::FocusRowStart(int32_t row) {
    focusRow = row;
    focusIndex = row == kFocusGroups && currentGroup >= 0 ? currentGroup : 0;
    while (focusIndex < kButtonSlots && !RowHas(row, focusIndex)) ++focusIndex;
}

// The focus on a button that is there: a row that went (OK and Clear once a slot empties, the
// levels before a group is open) hands it to the next row down, then up.
void CSchedule::SettleFocus() {
    // FocusRowStart is applied even to the current row, so a row that is still there is re-entered
    // at its start. For example, Clear loses the focus when cancel empties a slot; the focus then
    // moves to the first level button if a group is open, else to a group.
    if (RowHas(focusRow, focusIndex)) return;
    const int32_t order[] = {focusRow, kFocusLevels, kFocusGroups};
    for (int32_t row : order) {
        FocusRowStart(row);
        if (RowHas(focusRow, focusIndex)) return;
    }
}

CPlainButton* CSchedule::Focused() {
    if (!RowHas(focusRow, focusIndex)) return nullptr;
    switch (focusRow) {
        case kFocusConfirm:
            return focusIndex == 0 ? &okButton : &clearButton;
        case kFocusGroups:
            return groupButtons[size_t(focusIndex)].get();
        default:
            return levelButtons[size_t(focusIndex)].get();
    }
}

// The mouse hides the focus; the first press on the keys shows it again where it was, the next
// directions move it along its row (left, right) or to the row above or below.
bool CSchedule::Steer() {
    // Only the caller's g_Main check guards this dereference. The kWaiting and kShown cases return
    // true, and Update then keeps every button from answering this frame.
    const CInput& in = g_Main->input;
    switch (keyFocus_.Track(in)) {
        case CKeyFocus::kMouse:
            focusShown = false;
            return false;
        case CKeyFocus::kWaiting:
            focusShown = false;
            return true;
        case CKeyFocus::kShown:
            focusShown = true;
            SettleFocus();
            if (CPlainButton* now = Focused()) now->hoverSound.Play(false, 0);
            return true;
        case CKeyFocus::kKeys:
            focusShown = true;
            break;
    }
    const int dx = int(in.IsPushedRight()) - int(in.IsPushedLeft());
    const int dy = int(in.IsPushedDown()) - int(in.IsPushedUp());
    if (dx == 0 && dy == 0) return false;
    CPlainButton* before = Focused();
    if (dx != 0) {
        // Steps along the row past gaps. With level buttons only in slots 0 and 1, pressing right
        // on slot 1 scans slots 2 to 9, finds none and leaves the focus where it was.
        for (int32_t i = focusIndex + dx; i >= 0 && i < kButtonSlots; i += dx) {
            if (RowHas(focusRow, i)) {
                focusIndex = i;
                break;
            }
        }
    } else {
        // To the next row that has a button that way; where none has, the focus stays.
        const int32_t row0 = focusRow, index0 = focusIndex;
        bool moved = false;
        // Rows run 0 to 2, so pressing up from the groups tries only the confirm row, and that row
        // exists only while all slots are full.
        for (int32_t row = focusRow + dy; !moved && row >= kFocusConfirm && row <= kFocusLevels; row += dy) {
            FocusRowStart(row);
            moved = RowHas(focusRow, focusIndex);
        }
        if (!moved) {
            focusRow = row0;
            focusIndex = index0;
        }
    }
    CPlainButton* now = Focused();
    if (now && now != before) now->hoverSound.Play(false, 0);
    return false;
}

// ---------------------------------------------------------------- each frame

void CSchedule::Update() {
    // Read before anything else this frame, and used only for the decide sound below.
    const bool byKey = g_Main && g_Main->input.IsPushedDecideByKey();
    // Cancel works even with no key focus. Cancelling a full set brings back the plain message;
    // the cursor steps back at once, without a bounce.
    if (g_Main && g_Main->input.IsPushedCancel() && filled > 0) {
        if (filled == kSlots) SetMessage(false);
        cursorX -= slotStep;
        --filled;
        // The slot's picture stays; it is drawn only with an icon.
        chosenIcons[size_t(filled)].reset();
        cancelSound.Play(false, 0);
    }
    // A sawtooth from 16 down to 0 in steps of 0.4, a 40-frame cycle. Draw turns it into a cursor
    // scale from 1.16 to 1.0.
    pulse -= 0.4f;
    if (pulse < 0) pulse = 16.0f;
    ++frame;
    // Integer easing: x x 10 / 11 truncates, so every value reaches 0. slideOffset goes 1000, 909,
    // 826, ..., and once below 11 it drops by 1 a frame.
    bounce = bounce * 10 / 11;
    if (!done) {
        titleDrop = titleDrop * 40 / 41;
        slideOffset = slideOffset * 10 / 11;
        fade = fade * 20 / 21;
    } else {
        // After OK the values grow instead, for example titleDrop 10, 12, 14, 16, 19, so the title
        // and panels leave the screen during the countdown.
        titleDrop = static_cast<int32_t>(titleDrop * 1.2);
        slideOffset = static_cast<int32_t>(slideOffset * 1.1);
    }
    // Focus steering stops at OK. The second SettleFocus also covers a frame where Steer did not
    // run.
    const bool spent = g_Main && !done && Steer();
    SettleFocus();
    // While the focus is shown only its button answers (lit as if pointed at), so a decide by
    // key works it wherever the pointer rests; in the update that shows it none answers.
    CPlainButton* focused = focusShown && !done && !spent ? Focused() : nullptr;
    auto every = [&](auto&& f) {
        for (auto& g : groupButtons)
            if (g) f(*g);
        for (auto& l : levelButtons)
            if (l) f(*l);
        f(okButton);
        f(clearButton);
    };
    // Every button is cleared each frame, so a button that lost the focus answers the pointer
    // again.
    every([&](CPlainButton& b) {
        b.forcedHover = &b == focused;
        b.disabled = spent || (focused && &b != focused);
    });
    // The planner plays the decide sound itself for a key press on the focused button, once that
    // button's input delay has run out.
    if (focused && byKey && focused->inputDelay <= 0) focused->decideSound.Play(false, 0);
    for (int i = 0; i < kButtonSlots; ++i) {
        if (CPlainButton* g = groupButtons[size_t(i)].get()) {
            // A group opened by the mouse leaves the focus where it was. Only a group opened by
            // key moves the focus down to the new level buttons.
            if (g->Update(-slideOffset, 0)) {
                OpenGroup(i);
                if (focused == g) {
                    // Opened by key: the focus goes down to the levels, which ignore the pointer
                    // in this frame.
                    FocusRowStart(kFocusLevels);
                    for (auto& l : levelButtons)
                        if (l) l->disabled = 1;
                }
            }
        }
        if (CPlainButton* level = levelButtons[size_t(i)].get()) {
            // Clicks on a level once all slots are full do nothing.
            if (level->Update(-slideOffset, 0) && filled < kSlots) {
                Pick(i);
                // After the fifth pick the focus goes to OK, ready for the next decide.
                if (filled == kSlots) FocusRowStart(kFocusConfirm);
            }
        }
    }
    // OK is tested before Clear. After Confirm, confirmButtonsDisabled stops the Clear check in
    // the same frame.
    if (filled == kSlots) {
        if (!confirmButtonsDisabled && okButton.Update(0, 0)) Confirm();
        if (!confirmButtonsDisabled && clearButton.Update(0, 0)) ClearSlots();
    }
    // Picks and group changes can remove the focused button's row, so the focus is settled again
    // before Draw.
    SettleFocus();
    // Confirm sets countdown to 60, and this same update lowers it to 59. finished then comes on
    // the 60th update after that.
    if (done) {
        if (countdown <= 0) finished = true;
        --countdown;
    }
}

// The input panel slides in from the left and the command frame from the right, both by o.
// panelAlpha is (256 - fade) x 255 / 256: fade 255 gives 0, fully clear, and fade 0 gives 255,
// fully shown.
void CSchedule::Draw() {
    const int o = slideOffset;
    const float f = static_cast<float>(frame) / 16.0f;
    title.Draw(384.0f, 2.0f * FastCos(f) + 12.0f - static_cast<float>(titleDrop), 1.0f, kBlendNormal);
    const float panelAlpha = static_cast<float>(std::clamp((256 - fade) * 255 / 256, 0, 255)) / 255.0f;
    inputPanel.Draw(static_cast<float>(originX - o), 80.0f, panelAlpha, kBlendNormal);
    commandFrame.Draw(static_cast<float>(originX + o), static_cast<float>(originY), panelAlpha, kBlendNormal);
    for (int k = 0; k < kSlots; ++k) {
        if (!chosenIcons[size_t(k)]) continue;
        const int sx = kSlotX + slotStep * k - o;
        chosenIcons[size_t(k)]->Draw(static_cast<float>(sx), static_cast<float>(kIconY), 1.0f, kBlendNormal);
        // The slot picture is drawn at y 196, above the icon at 260, and 3 pixels further left.
        if (chosenPictures[size_t(k)])
            chosenPictures[size_t(k)]->Draw(static_cast<float>(sx - 3), static_cast<float>(kPictureY), 1.0f,
                                            kBlendNormal);
    }
    // Moving the cursor by -pulse while scaling it by (pulse + 100) / 100 makes it grow up and to
    // the left as it pulses.
    if (filled < kSlots) {
        const float scale = (pulse + 100.0f) / 100.0f;
        cursor.DrawScaled(static_cast<float>(bounce + cursorX - o) - pulse,
                          static_cast<float>(cursorY) - pulse, scale, scale, 1.0f, false);
    }
    // The message moves 8 pixels for each pixel of slide, so it is off screen long before the
    // panels.
    message.Draw(2.0f * FastCos(f) + 80.0f - 8.0f * static_cast<float>(o), 2.0f * FastSin(f) + 400.0f, 1.0f,
                 kBlendNormal);
    for (int i = 0; i < kButtonSlots; ++i) {
        if (groupButtons[size_t(i)]) groupButtons[size_t(i)]->Draw(o, 0);
        if (levelButtons[size_t(i)]) levelButtons[size_t(i)]->Draw(o, 0);
    }
    if (filled == kSlots) {
        okButton.Draw(0, 0);
        clearButton.Draw(0, 0);
    }
}

// ---------------------------------------------------------------- the game's tips

std::vector<std::string> ParseScheduleTable(
    const std::string& text, std::array<std::string, CSchedule::kGroups * CSchedule::kLevels>& tips) {
    // Each valid line overwrites its tip, so of two lines for the same activity the later one
    // wins. The Record test also rejects groups or levels outside 0 to 4.
    TableProblems problems;
    ForEachTableRow(text, [&](int lineNumber, const std::vector<std::string>& f) {
        int32_t group = 0, level = 0;
        if (f.size() < 3) {
            problems.Tell(lineNumber, "fewer than three fields");
        } else if (!ParseTableInt(f[0], group) || !ParseTableInt(f[1], level)) {
            problems.Tell(lineNumber, "a number field holds something else");
        } else if (CSchedule::Record(group, level).icon.empty()) {
            problems.Tell(lineNumber, "no such activity");
        } else {
            std::string tip = f[2];
            // Fields after the third become further tip lines: "0,1,A,B" gives "A\nB" for group 0,
            // level 1.
            for (size_t i = 3; i < f.size(); ++i) tip += "\n" + f[i];
            tip.resize(SjisCutLength(tip, kTipLimit));
            tips[size_t(group * CSchedule::kLevels + level)] = std::move(tip);
        }
        // Returns true after every line, so a bad line never stops the read.
        return true;
    });
    return problems.Take();
}

// ---------------------------------------------------------------- the burst

CClickEffect2::CClickEffect2(float left, float top, CSprite* sprite, float width, float height,
                             float spread) {
    // Each particle starts at a random point in the rectangle and moves each frame by its distance
    // from the centre divided by spread. With width 100 and spread 50, a particle at the left edge
    // moves -50 / 50 = -1 pixel a frame. A negative size counts as 0, so the particles start on
    // the edge.
    kind = kKind;
    SetPriority(kPriority);
    const uint32_t w = width > 0 ? static_cast<uint32_t>(width) : 0;
    const uint32_t h = height > 0 ? static_cast<uint32_t>(height) : 0;
    const float cx = left + width / 2, cy = top + height / 2;
    for (int i = 0; i < kParticles; ++i) {
        const float px = left + static_cast<float>(w ? Random() % w : 0);
        const float py = top + static_cast<float>(h ? Random() % h : 0);
        new CClickEffectSub2(sprite, px, py, (px - cx) / spread, (py - cy) / spread);
    }
}

// Lives 8 unpaused updates; its particles are separate tasks and live on after it.
void CClickEffect2::Update() {
    if (Modal()) return;
    if (++frame >= 8) delete this;
}

CClickEffectSub2::CClickEffectSub2(CSprite* s, float px, float py, float dx, float dy)
    : sprite(s), x(px), y(py), vx(dx), vy(dy) {
    kind = kKind;
    SetPriority(kPriority);
}

// alpha falls by 1/100 and the scale by 3/100 each frame, so after the 100 frames of life both
// have gone from full to 0.
void CClickEffectSub2::Update() {
    if (Modal()) return;
    ++frame;
    alpha -= 1.0f / life;
    scaleX -= shrink / life;
    scaleY -= shrink / life;
    x += vx;
    y += vy;
    // Gone after its life in frames (float steps would land a hair off 0).
    if (frame >= kLife || alpha <= 0) delete this;
}

// alpha is clamped at 0 because its float steps can go just below 0 before the task deletes
// itself.
void CClickEffectSub2::Draw() {
    if (!sprite) return;
    sprite->Draw(0, static_cast<int>(x), static_cast<int>(y), std::max(alpha, 0.0f), scaleX, scaleY, 0.0f,
                 kBlendAdd);
}
