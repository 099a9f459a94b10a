// Choices: the 25 button records of the game record and the button group built from them, direct
// button groups, the choice menu with a base picture, reading a group without waiting, the icon
// picker and the click map, and the autosave taken when a choice comes up.
//
// A choice command stores the variable that receives the answer (an index into the symbol table,
// never a pointer across frames), puts the buttons up and leaves a continuation code; the
// continuation writes the answer once the player has chosen. Every command that opens a choice
// closes the message window and clears the skip flag, so skipping stops at a choice.
#include <algorithm>
#include <cstdio>
#include <string>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/util/paths.h"
#include "media/button/button.h"
#include "media/button/button_ctrl.h"
#include "platform/plat.h"

namespace {

enum ChoiceCode : int32_t {
    kSelect = 4151,
    kGSelect = 4153,
    kGBaseSelect = 4155,
    kGBaseSelectCustom = 4157,
    kButton = 4159,
    kSelectIconInit = 4161,
    kSelectIconAdd = 4162,
    kSelectMouseClick = 4163,
    kButtonSelect = 4165,
    kGetButtonSelect = 4166,
    kAddSelect = 4167,
    kAddTextSelect = 4168,
    kGetSelect = 4169,
    kSetButton = 4172,
    kAddButton = 4173,
    kAddDisableButton = 4174,
    kSetButtonPosition = 4175,
    kGetButtonPosition = 4176,
    kGetButton = 4177,
    kGetButtonRealtime = 4178,
};

constexpr int32_t kTextChoice = 1, kPictureButton = 2;
constexpr int32_t kActive = 3, kInactive = 4;
constexpr int kButtonRecords = int(gameblock::kButtonCount);
constexpr int kChoiceIds = 300;
constexpr float kChoicePriority = 3160.0f;
constexpr int32_t kPictureSeparation = 88;  // two pictures on one spot end 176 pixels apart
constexpr int kGSelectX = 150, kGSelectStepY = 100;
constexpr int kIconSlot = 19, kClickMapSlot = 20;
constexpr float kClickMapHeight = 960.0f;  // the mask picture's height the click y is mapped into
constexpr float kClickClampY = 720.0f;
constexpr int32_t kLayerKind = 53;

// Engine screen sounds (CAdvScript::systemSounds): button over, click, cancel; choice over,
// click, cancel.
constexpr size_t kButtonOver = 3, kButtonClick = 4, kButtonCancel = 5;
constexpr size_t kChoiceOver = 8, kChoiceClick = 9, kChoiceCancel = 10;

constexpr const char* kBadButtonId = "ボタンIDにその値は指定できません";
constexpr const char* kNoFileName = "ファイル名の指定がありません";

int32_t RecordInt(int i, size_t field) {
    return g_GameData ? g_GameData->GetInt(gameblock::kButtons + size_t(i) * gameblock::kButtonSize + field)
                      : 0;
}
int32_t RecordKind(int i) {
    return RecordInt(i, 0);
}
int32_t RecordValue(int i) {
    return RecordInt(i, 4);
}
int32_t SelectOffsetX() {
    return g_GameData ? g_GameData->GetInt(gameblock::kSelectOffset) : 0;
}
int32_t SelectOffsetY() {
    return g_GameData ? g_GameData->GetInt(gameblock::kSelectOffset + 4) : 0;
}

}  // namespace

// A choice whose picture did not load stays choosable: a plain box sized to its text (the label
// of a text choice; else the picture's name without folder), with the text on it.
namespace {
constexpr int kPlainBoxPad = 10, kPlainBoxTextSize = 20, kPlainBoxMinWidth = 120, kPlainBoxMinHeight = 36;
}  // namespace

void KeepChoiceChoosable(CButton* b, const std::string& text) {
    if (!b || b->HasPicture()) return;
    if (!b->hasLabel)
        b->SetLabel(kPlainBoxPad, kPlainBoxPad, kPlainBoxTextSize, false, GetFileNamePart(text));
    const std::string& shown = b->label.sourceText;
    const int textWidth = plat::GetTextWidth(shown.data(), int(shown.size()), b->label.font);
    b->UsePlainBox(std::max(kPlainBoxMinWidth, b->labelX + textWidth + kPlainBoxPad),
                   std::max(kPlainBoxMinHeight, b->labelY + b->label.fontSize + kPlainBoxPad));
}

void ChoiceWaitsForPress(CSpriteButtonCtrl* group) {
    if (group) group->keyFocus.WaitForPress();
}

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

void RegisterChoiceCommands(CAdvScript::CommandTable& t) {
    for (int32_t code :
         {kAddTextSelect, kSetButton, kAddButton, kAddDisableButton, kSetButtonPosition, kGetButtonPosition})
        EnterCommand(t, code, &CAdvScript::CmdButtonRecord);
    EnterCommand(t, kAddSelect, &CAdvScript::CmdAddSelect);
    EnterCommand(t, kSelect, &CAdvScript::CmdSelect);
    for (int32_t code : {kGetSelect, kGetButton, kButtonSelect})
        EnterCommand(t, code, &CAdvScript::CmdButtonSelect);
    EnterCommand(t, kGSelect, &CAdvScript::CmdGSelect);
    EnterCommand(t, kButton, &CAdvScript::CmdButtonGroup);
    EnterCommand(t, kGBaseSelect, &CAdvScript::CmdGBaseSelect);
    EnterCommand(t, kGBaseSelectCustom, &CAdvScript::CmdGBaseSelect);
    EnterCommand(t, kGetButtonSelect, &CAdvScript::CmdGetButtonRealtime);
    EnterCommand(t, kGetButtonRealtime, &CAdvScript::CmdGetButtonRealtime);
    EnterCommand(t, kSelectIconInit, &CAdvScript::CmdSelectIcon);
    EnterCommand(t, kSelectIconAdd, &CAdvScript::CmdSelectIcon);
    EnterCommand(t, kSelectMouseClick, &CAdvScript::CmdSelectMouseClick);
    EnterCommand(t, tok::kWaitSelect, &CAdvScript::ContWaitSelect);
    EnterCommand(t, tok::kWaitGSelect, &CAdvScript::ContWaitGSelect);
    EnterCommand(t, tok::kWaitGBaseSelect, &CAdvScript::ContWaitGBaseSelect);
    EnterCommand(t, tok::kWaitMouseClick, &CAdvScript::ContWaitMouseClick);
}

// ---------------------------------------------------------------- the button group and the autosave

CSpriteButtonCtrl* CAdvScript::ButtonGroup() const {
    return buttonControl.As<CSpriteButtonCtrl>();
}

CSpriteButtonCtrl* CAdvScript::NewButtonGroup(size_t over, size_t click, size_t cancel) {
    delete buttonControl.Get();
    buttonControl = TaskHandle();
    auto* group = new CSpriteButtonCtrl(false);
    if (!group) return nullptr;  // the task heap is full
    group->SetCursorSound(&systemSounds[over]);
    group->SetDecideSound(&systemSounds[click]);
    group->SetCloseSound(&systemSounds[cancel]);
    buttonControl = group->Handle();
    return group;
}

bool CAdvScript::AutoSaveAllowed() const {
    if (!g_GlobalConfig || !g_GlobalConfig->autoSave) return false;
    if (sceneReplay) return false;
    // The menus switched off (ADVMENUOFF) keep the autosave from being taken.
    return !topMenu || topMenu->IsEnabled();
}

bool CAdvScript::AutoSave() {
    if (!AutoSaveAllowed()) return false;
    TakeScreenshot();
    SaveToSlot(g_GlobalConfig->autoSaveNo);
    return true;
}

void CAdvScript::BuildChoiceButtons() {
    if (CSpriteButtonCtrl* old = ButtonGroup()) old->CloseAll();  // then deleted with its sound played
    CSpriteButtonCtrl* group = NewButtonGroup(kButtonOver, kButtonClick, kButtonCancel);
    if (!group || !g_GameData) return;
    CGameData& record = *g_GameData;

    // Buttons on one spot are pushed apart, comparing the positions as they stand at that moment.
    for (int c = 0; c < kButtonRecords; ++c) {
        const int32_t kindC = RecordKind(c);
        if (kindC != kTextChoice && kindC != kPictureButton) continue;
        for (int i = 0; i < kButtonRecords; ++i) {
            if (i == c) continue;
            if (record.GetButtonX(i) != record.GetButtonX(c) || record.GetButtonY(i) != record.GetButtonY(c))
                continue;
            const int32_t kindI = RecordKind(i);
            if (kindI == kTextChoice) {
                record.SetButtonPosition(i, record.GetButtonX(i) + choiceLayout.stepX,
                                         record.GetButtonY(i) + choiceLayout.stepY);
            } else if (kindI == kPictureButton) {
                record.SetButtonPosition(c, record.GetButtonX(c) - kPictureSeparation, record.GetButtonY(c));
                record.SetButtonPosition(i, record.GetButtonX(i) + kPictureSeparation, record.GetButtonY(i));
            }
        }
    }

    for (int i = 0; i < kButtonRecords; ++i) {
        const bool enabled = RecordValue(i) != kInactive;
        const int32_t x = record.GetButtonX(i), y = record.GetButtonY(i);
        const std::string first = record.GetButtonImage(i), second = record.GetButtonOverImage(i);
        switch (RecordKind(i)) {
            case kTextChoice:
                if (CButton* b = group->AddButton(i, choiceLayout.barFile, choiceLayout.barOver,
                                                  x + choiceLayout.baseX, y + choiceLayout.baseY, enabled)) {
                    b->SetLabel(choiceLayout.textX, choiceLayout.textY, choiceLayout.textSize, false, first);
                    KeepChoiceChoosable(b, first);
                    // A text wider than its bar is drawn smaller, and cut where even that does
                    // not fit: the cut is told once, naming the text.
                    if (!b->FitLabel(std::max(1, choiceLayout.textSize * 2 / 3))) {
                        std::string file;
                        const int32_t line = LocateLine(GetLineNumber(readPtr_ - 1), file);
                        ShowInformationOnce(
                            "choice " + first,
                            "%s(%d行目)\n選択肢「%s」がバーに収まらないため、切り詰めて表示します。",
                            file.c_str(), line, first.c_str());
                    }
                }
                break;
            case kPictureButton:
                KeepChoiceChoosable(second.empty() ? group->AddButton1(i, first, x, y, enabled, true)
                                                   : group->AddButton(i, first, second, x, y, enabled),
                                    first);
                break;
            default:
                break;
        }
    }
    group->SetPriority(kChoicePriority);
    ChoiceWaitsForPress(group);
    // The offsets go back to the first choice's place before the autosave: a load runs the
    // choice statement again, which must put its texts where they stand now, not one set lower.
    record.SetSelectOffset(choiceLayout.topX, choiceLayout.topY);
    AutoSave();
}

// The choice statements' common start: the answer's variable, the message window closed and
// skipping stopped.
void CAdvScript::BeginChoice(ScriptSymbol* variable) {
    resultVariable = IndexOfSymbol(variable);
    CloseMessageWindow();
    skipMode = 0;
}

void CAdvScript::StoreChoiceResult(int32_t value) {
    if (ScriptSymbol* v = SymbolAt(resultVariable)) v->value = value;
    resultVariable = -1;
}

// ---------------------------------------------------------------- collecting button records

// ADDTEXTSELECT i, text [, text]; SETBUTTON / ADDBUTTON / ADDDISABLEBUTTON i, x, y, picture [,
// pointed]; SETBUTTONPOSITION i, x, y; GETBUTTONPOSITION i, vx, vy. An index outside 0..24 is
// reported and nothing is stored.
StepResult CAdvScript::CmdButtonRecord() {
    const int32_t keyword = token_;
    const int32_t i = ReadIntArgument();
    const bool valid = i >= 0 && i < kButtonRecords;
    if (!valid && keyword != kGetButtonPosition) ReportError(kBadButtonId);
    CGameData* record = g_GameData;
    switch (keyword) {
        case kAddTextSelect: {
            Scan();
            std::string text, second;
            const bool two = TakeTextPair(text, second);
            if (!valid || !record) break;
            const int32_t x = two ? choiceLayout.baseX + choiceLayout.textX : SelectOffsetX();
            const int32_t y = two ? choiceLayout.baseY + choiceLayout.textY : SelectOffsetY();
            record->SetButtonRecord(i, kTextChoice, kActive, text, second, x, y);
            record->AddSelectOffset(choiceLayout.stepX, choiceLayout.stepY);
            break;
        }
        case kSetButton:
        case kAddButton:
        case kAddDisableButton: {
            const int32_t x = ReadIntArgument();
            const int32_t y = ReadIntArgument();
            Scan();
            std::string picture, pointed;
            TakeTextPair(picture, pointed);
            if (valid && record)
                record->SetButtonRecord(i, kPictureButton, keyword == kAddDisableButton ? kInactive : kActive,
                                        picture, pointed, x, y);
            break;
        }
        case kSetButtonPosition: {
            const int32_t x = ReadIntArgument();
            const int32_t y = ReadIntArgument();
            if (valid && record) record->SetButtonPosition(i, x, y);
            break;
        }
        default: {  // GETBUTTONPOSITION
            ScriptSymbol* vx = ReadVariableArgument();
            ScriptSymbol* vy = ReadVariableArgument();
            // The second lookup may have moved nothing: entries live in the record's fixed table.
            if (vx) vx->value = record && valid ? record->GetButtonX(i) : 0;
            if (vy) vy->value = record && valid ? record->GetButtonY(i) : 0;
            break;
        }
    }
    return StepResult::kFinish;
}

// ADDSELECT id, picture [, pointed]: a choice of the choice menu (made first when there is none,
// at the layout's base place with its base picture, over the veil) at the selection offsets.
StepResult CAdvScript::CmdAddSelect() {
    const int32_t id = ReadIntArgument();
    Scan();
    std::string picture, pointed;
    const bool two = TakeTextPair(picture, pointed);
    if (id < 0 || id >= kChoiceIds) {
        ReportError(kBadButtonId);
        return StepResult::kFinish;
    }
    if (!choiceMenu) {
        choiceMenu =
            CreateAdvScreen<IAdvSelect>(g_AdvScreenFactories.createSelect, "CAdvSelect", choiceLayout.baseX,
                                        choiceLayout.baseY, true, choiceLayout.baseFile);
        resumePos_ = readPtr_;
    }
    if (IAdvSelect* menu = choiceMenu.Get()) {
        if (two)
            menu->AddChoice(id, picture, pointed, SelectOffsetX(), SelectOffsetY());
        else
            menu->AddPlainChoice(id, picture, SelectOffsetX(), SelectOffsetY());
    }
    if (g_GameData) g_GameData->AddSelectOffset(choiceLayout.stepX, choiceLayout.stepY);
    return StepResult::kFinish;
}

// ---------------------------------------------------------------- putting a choice up

// SELECT v, text {, text}: text choices in records 0.. at the selection offsets, then the group.
StepResult CAdvScript::CmdSelect() {
    resumePos_ = readPtr_;
    ScriptSymbol* variable = ReadVariableArgument();
    if (!ExpectComma()) return StepResult::kFinish;
    int k = 0;
    for (;;) {
        Scan();
        // A comma with no option after it, or an option with no text, could never be seen or
        // chosen: the choice would wait for ever. Said in a box with the line; the script stops.
        if (token_ != tok::kString) {
            ReportError("SELECT命令の','の後に選択肢がありません");
            return StepResult::kFinish;
        }
        if (tokenText_[0] == '\0') {
            ReportError("SELECT命令に空の選択肢があります");
            return StepResult::kFinish;
        }
        if (g_GameData && k < kButtonRecords) {
            g_GameData->SetButtonRecord(k, kTextChoice, kActive, tokenText_.data(), "", SelectOffsetX(),
                                        SelectOffsetY());
            g_GameData->AddSelectOffset(choiceLayout.stepX, choiceLayout.stepY);
        }
        ++k;
        Scan();
        if (token_ != tok::kComma) break;
    }
    BuildChoiceButtons();
    BeginChoice(variable);
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    token_ = tok::kWaitSelect;
    return StepResult::kFinish;
}

// GETSELECT / GETBUTTON v: the group from the records collected before; BUTTONSELECT v: the group
// that is open (none: v gets -1 at once).
StepResult CAdvScript::CmdButtonSelect() {
    const int32_t keyword = token_;
    if (keyword != kButtonSelect) resumePos_ = readPtr_;
    ScriptSymbol* variable = ReadVariableArgument();
    if (keyword != kButtonSelect) BuildChoiceButtons();
    BeginChoice(variable);
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    token_ = tok::kWaitSelect;
    return StepResult::kFinish;
}

// GSELECT v, picture, pointed {, picture, pointed}: button k at (150, 100 (k + 1)).
StepResult CAdvScript::CmdGSelect() {
    ScriptSymbol* variable = ReadVariableArgument();
    ExpectComma();
    CSpriteButtonCtrl* group = NewButtonGroup(kChoiceOver, kChoiceClick, kChoiceCancel);
    for (int k = 0;; ++k) {
        Scan();
        if (token_ != tok::kString) break;
        std::string picture, pointed;
        TakeTextPair(picture, pointed);
        if (group)
            KeepChoiceChoosable(
                group->AddButton(k, picture, pointed, kGSelectX, kGSelectStepY * (k + 1), true), picture);
        if (token_ != tok::kComma) break;
    }
    ChoiceWaitsForPress(group);
    BeginChoice(variable);
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    token_ = tok::kWaitGSelect;
    return StepResult::kFinish;
}

// BUTTON v, picture, pointed, x, y {, picture, pointed, x, y}: x and y are taken as number
// literals (a name or an expression counts 0); a group ends early where a "," is missing in it.
StepResult CAdvScript::CmdButtonGroup() {
    ScriptSymbol* variable = ReadVariableArgument();
    ExpectComma();
    CSpriteButtonCtrl* group = NewButtonGroup(kButtonOver, kButtonClick, kButtonCancel);
    if (group) group->closeOnDecide = 1;
    cancelAnswersButton = group ? group->Handle() : TaskHandle();
    const auto literal = [this]() { return token_ == tok::kNumber ? TruncateToInt32(tokenValue_) : 0; };
    for (int k = 0;; ++k) {
        Scan();
        if (token_ != tok::kString) break;
        std::string picture, pointed;
        int32_t x = 0, y = 0;
        if (TakeTextPair(picture, pointed) && token_ == tok::kComma) {
            Scan();
            x = literal();
            Scan();
            if (token_ == tok::kComma) {
                Scan();
                y = literal();
                Scan();
            }
        }
        if (group) KeepChoiceChoosable(group->AddButton(k, picture, pointed, x, y, true), picture);
        if (token_ != tok::kComma) break;
    }
    ChoiceWaitsForPress(group);
    BeginChoice(variable);
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    token_ = tok::kWaitSelect;
    return StepResult::kFinish;
}

// GBASESELECT v, picture [, pointed] {, ...}: the autosave, then the choice menu at the layout's
// base place over the veil, button k at (topx, topy + k stepy). GBASESELECT_CUSTOM v, base
// picture, base x, base y, first x, first y, (unused), step y, pictures: its own place, no veil,
// no autosave.
StepResult CAdvScript::CmdGBaseSelect() {
    const bool custom = token_ == kGBaseSelectCustom;
    ScriptSymbol* variable = ReadVariableArgument();
    ExpectComma();
    int32_t baseX = choiceLayout.baseX, baseY = choiceLayout.baseY;
    int32_t firstX = choiceLayout.topX, firstY = choiceLayout.topY, stepY = choiceLayout.stepY;
    std::string base = choiceLayout.baseFile;
    if (custom) {
        Scan();
        base = tokenText_.data();
        Scan();
        ExpectComma();
        baseX = ReadIntArgument();
        baseY = ReadIntArgument();
        firstX = ReadIntArgument();
        firstY = ReadIntArgument();
        ReadIntArgument();  // read and not used
        stepY = ReadIntArgument();
    } else {
        AutoSave();
    }
    BeginChoice(variable);
    if (Task* old = choiceMenu.GetTask()) delete old;
    choiceMenu = CreateAdvScreen<IAdvSelect>(g_AdvScreenFactories.createSelect, "CAdvSelect", baseX, baseY,
                                             !custom, base);
    IAdvSelect* menu = choiceMenu.Get();
    for (int k = 0;; ++k) {
        Scan();
        if (token_ != tok::kString) break;
        const std::string picture = tokenText_.data();
        Scan();
        std::string pointed;
        if (token_ == tok::kComma) {
            Scan();
            if (token_ == tok::kString) {
                pointed = tokenText_.data();
                Scan();
            }
        }
        if (menu) menu->AddButton(picture, pointed, firstX, firstY + k * stepY);
        if (token_ != tok::kComma) break;
    }
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    token_ = tok::kWaitGBaseSelect;
    return StepResult::kFinish;
}

// ---------------------------------------------------------------- the waits

namespace {
// A cancel press on a BUTTON's group that takes presses (past its first frames, not held by a
// screen over it) answers -1; the press is spent.
bool CancelAnswers(CSpriteButtonCtrl& group, const TaskHandle& cancelGroup) {
    if (cancelGroup.As<CSpriteButtonCtrl>() != &group || !g_Main) return false;
    if (group.Suspended() || group.closing || group.frameCounter <= CSpriteButtonCtrl::kDecideDelay)
        return false;
    if (!g_Main->input.IsPushedCancel()) return false;
    g_Main->input.HoldUntilReleased();
    return true;
}
}  // namespace

StepResult CAdvScript::ContWaitSelect() {
    CSpriteButtonCtrl* group = ButtonGroup();
    if (!group) {
        StoreChoiceResult(-1);
    } else {
        if (group->decided == -1 && !CancelAnswers(*group, cancelAnswersButton)) return StepResult::kYield;
        StoreChoiceResult(group->decided);
        group->CloseAll();
        buttonControl = TaskHandle();
        if (g_GameData) g_GameData->ClearButtonRecords();
    }
    Scan();
    resumePos_ = nullptr;
    return StepResult::kFinish;
}

StepResult CAdvScript::ContWaitGSelect() {
    CSpriteButtonCtrl* group = ButtonGroup();
    if (group && group->decided == -1) return StepResult::kYield;
    // A decision closes the group by itself; a group already gone gives -1.
    StoreChoiceResult(group ? group->decided : -1);
    buttonControl = TaskHandle();
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::ContWaitGBaseSelect() {
    IAdvSelect* menu = choiceMenu.Get();
    if (menu && menu->ChosenId() == -1) return StepResult::kYield;
    StoreChoiceResult(menu ? menu->ChosenId() : -1);
    Scan();
    choiceMenu.Reset();
    return StepResult::kFinish;
}

// GETBUTTONSELECT v (the window closed and skipping stopped first), GETBUTTONREALTIME v: the
// decided index of the open group at this moment, -1 while none or without a group.
StepResult CAdvScript::CmdGetButtonRealtime() {
    if (token_ == kGetButtonSelect) {
        CloseMessageWindow();
        skipMode = 0;
    }
    ScriptSymbol* variable = ReadVariableArgument();
    const CSpriteButtonCtrl* group = ButtonGroup();
    if (variable) variable->value = group ? group->decided : -1;
    return StepResult::kFinish;
}

// ---------------------------------------------------------------- the icon picker and the click map

IIconSelect* CAdvScript::IconPicker(bool create) {
    TaskHandle& slot = widgets[kIconSlot];
    if (!slot && create) {
        AdvScreenRef<IIconSelect> made =
            CreateAdvScreen<IIconSelect>(g_AdvScreenFactories.createIconSelect, "CIconSelect");
        if (made) slot = made.GetTask()->Handle();
    }
    return slot.As<IIconSelect>();
}

// SELECT_ICON_INIT: the picker (made when missing) with its 16 slots emptied. SELECT_ICON_ADD
// slot, picture, tip text.
StepResult CAdvScript::CmdSelectIcon() {
    if (token_ == kSelectIconInit) {
        if (IIconSelect* picker = IconPicker(true)) picker->ClearSlots();
        Scan();
        return StepResult::kFinish;
    }
    const int32_t slot = ReadIntArgument();
    ExpectComma();
    std::string picture;
    if (!ReadStringArgument(kNoFileName, picture)) return StepResult::kFinish;
    Scan();
    ExpectComma();
    std::string tip;
    if (!ReadStringArgument(kNoFileName, tip)) return StepResult::kFinish;
    Scan();
    if (IIconSelect* picker = IconPicker(true)) picker->SetIcon(slot, picture, tip);
    return StepResult::kFinish;
}

// SELECT_MOUSECLICK [mask picture, x, y]: skipping stops (the message window stays); the click map
// is made when missing and loads the mask; the statement then waits for a pick.
StepResult CAdvScript::CmdSelectMouseClick() {
    skipMode = 0;
    Scan();
    std::string mask;
    int32_t x = 0, y = 0;
    const bool withMask = token_ == tok::kString;
    if (withMask) {
        mask = tokenText_.data();
        Scan();
        ExpectComma();
        x = ReadIntArgument();
        ExpectComma();
        y = ReadIntArgument();
    }
    if (!clickMap && g_AdvScreenFactories.createClickMap)
        clickMap.reset(g_AdvScreenFactories.createClickMap());
    if (!clickMap) ReportMissingAdvScreen("CClickMap");
    if (clickMap && withMask) clickMap->Load(x, y, mask);
    if (IIconSelect* picker = IconPicker(false)) picker->SetWaiting(true);
    if (!ExpectArgumentsEnd()) return StepResult::kFinish;
    clickSavedToken_ = token_;
    clickSavedText_ = tokenText_.data();
    clickSavedValue_ = tokenValue_;
    token_ = tok::kWaitMouseClick;
    return StepResult::kFinish;
}

StepResult CAdvScript::ContWaitMouseClick() {
    IIconSelect* picker = IconPicker(false);
    const bool picked =
        (picker && picker->SelectedIndex() != -1) || (g_Main && g_Main->input.IsPushedDecide());
    if (!picked || !g_Main) return StepResult::kYield;
    CInput& input = g_Main->input;
    const int x = input.mouseX;
    const float height = float(g_Main->screenHeight);
    const float clamped = std::clamp(float(input.mouseY), 0.0f, kClickClampY);
    const float y = float(input.mouseY) + (height > 0 ? clamped / height * (kClickMapHeight - height) : 0.0f);
    const int yi = int(y);

    int32_t layer = 0;
    for (int n = kLayerSlots - 1; n >= 1; --n) {
        IAdvLayer* l = LayerAt(n);
        IAdvLayerCharacter* character = l ? l->Character() : nullptr;
        if (character && character->HitTest(x, yi) != 0) {
            layer = n;
            break;
        }
    }
    SetVariable("_X", x);
    SetVariable("_Y", y);
    SetVariable("_LAYER", layer);
    SetVariable("_COLOR", clickMap ? clickMap->GetRegion(x, yi) : 0);
    clickMap.reset();
    if (picker) {
        SetVariable("_SELECT", picker->SelectedIndex());
        picker->SetWaiting(false);
    }
    input.Update();
    token_ = clickSavedToken_;
    std::snprintf(tokenText_.data(), tokenText_.size(), "%s", clickSavedText_.c_str());
    tokenValue_ = clickSavedValue_;
    return StepResult::kFinish;
}
