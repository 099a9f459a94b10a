// The commands that open the system screens (slot screen, options, galleries, scene replay,
// medals, staff roll), fill the gallery and scene tables of the system save record, mark scenes,
// award medals, read a user setting and open a web address.
//
// A screen holds the interpreter through CMain's modal flag while it is up; none of these
// commands leaves a continuation code. The laid-out gallery, scene menu and medal screen are kept
// one each (a new one closes the one before); the engine keeps no other screen it opens here.
#include <string>

#include "adv/script/adv_script.h"
#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "platform/sys/sys.h"

namespace {

enum SystemCode : int32_t {
    kLoadSystem = 4115,
    kSaveSystem = 4116,
    kQuickLoadSystem = 4117,
    kAutoLoadSystem = 4118,
    kConfigSystem = 4119,
    kSceneReplaySystem = 4120,
    kSetSceneReplayDataAll = 4121,
    kGallerySystem = 4122,
    kSetGalleryDataAll = 4123,
    kSetGalleryData = 4124,
    kWww = 4126,
    kSceneTitle = 4127,
    kGalleryOpen = 4129,
    kGalleryClose = 4130,
    kResetGalleryData = 4131,
    kAddGalleryData = 4132,
    kSceneOpen = 4133,
    kSceneClose = 4134,
    kResetSceneData = 4135,
    kAddSceneData = 4136,
    kMedalOpen = 4137,
    kMedalClose = 4138,
    kResetMedalData = 4139,
    kAddMedalData = 4140,
    kGetUserConfig = 4141,
    kMedal = 4368,
    kGetMedalNumber = 4369,
    kSceneMark = 4373,
    kSceneEnd = 4374,
    kGetSceneReplay = 4375,
    kAddStaffRollName = 4381,
    kAddStaffRollCategory = 4382,
    kAddStaffRollSpacer = 4384,
    kCloseStaffRoll = 4385,
};

constexpr const char* kNoSceneName = "シーン名の指定がありません";
constexpr const char* kNoLabel = "ラベルが見つかりません";

// The resume number the scene replay screen returns to (the line after the command): set by the
// first SCENEREPLAYSYSTEM of the process.
bool g_sceneReturnSet = false;
int32_t g_sceneReturnLine = 0;

void CloseScreen(AdvScreenRef<IClosableScreen>& screen) {
    if (screen) screen->Close();
    screen.Reset();
}

}  // namespace

void EnterCommand(CAdvScript::CommandTable& table, int32_t code, CAdvScript::Command command);

void RegisterSystemCommands(CAdvScript::CommandTable& t) {
    for (int32_t code : {kLoadSystem, kSaveSystem, kConfigSystem, kGallerySystem, kSceneReplaySystem})
        EnterCommand(t, code, &CAdvScript::CmdOpenSystemScreen);
    for (int32_t code : {kGalleryOpen, kGalleryClose, kSceneOpen, kSceneClose, kMedalOpen, kMedalClose})
        EnterCommand(t, code, &CAdvScript::CmdLaidOutScreen);
    for (int32_t code : {kResetGalleryData, kAddGalleryData, kSetGalleryData, kSetGalleryDataAll})
        EnterCommand(t, code, &CAdvScript::CmdGalleryData);
    for (int32_t code : {kResetSceneData, kAddSceneData, kSetSceneReplayDataAll})
        EnterCommand(t, code, &CAdvScript::CmdSceneData);
    EnterCommand(t, kSceneMark, &CAdvScript::CmdSceneMark);
    EnterCommand(t, kSceneTitle, &CAdvScript::CmdSceneTitle);
    EnterCommand(t, kGetSceneReplay, &CAdvScript::CmdGetSceneReplay);
    EnterCommand(t, kSceneEnd, &CAdvScript::CmdSceneEnd);
    EnterCommand(t, kQuickLoadSystem, &CAdvScript::CmdLoadSlotSystem);
    EnterCommand(t, kAutoLoadSystem, &CAdvScript::CmdLoadSlotSystem);
    for (int32_t code : {kMedal, kGetMedalNumber, kResetMedalData, kAddMedalData})
        EnterCommand(t, code, &CAdvScript::CmdMedal);
    for (int32_t code : {kAddStaffRollName, kAddStaffRollCategory, kAddStaffRollSpacer, kCloseStaffRoll})
        EnterCommand(t, code, &CAdvScript::CmdStaffRoll);
    EnterCommand(t, kGetUserConfig, &CAdvScript::CmdGetUserConfig);
    EnterCommand(t, kWww, &CAdvScript::CmdWww);
}

ScriptSymbol* CAdvScript::ReadVariableArgument() {
    StepToArgument();
    return token_ == tok::kVariable ? ParseArrayName() : nullptr;
}

void CAdvScript::ReadNameList(const std::function<void(const std::string&)>& take) {
    Scan();
    for (;;) {
        if (token_ == tok::kEol) Scan();  // the list goes on on the next line after a ","
        take(tokenText_.data());
        Scan();
        if (token_ == tok::kEol) Scan();  // a line after an item may begin with ","
        if (token_ != tok::kComma) return;
        Scan();
    }
}

// LOADSYSTEM, SAVESYSTEM, CONFIGSYSTEM: the screen holds the script through the modal flag.
// GALLERYSYSTEM, SCENEREPLAYSYSTEM: the step also ends for this frame.
StepResult CAdvScript::CmdOpenSystemScreen() {
    const int32_t keyword = token_;
    const AdvScreenFactories& f = g_AdvScreenFactories;
    switch (keyword) {
        case kLoadSystem:
            CreateAdvScreen<Task>(f.createDataSelector, "CGameDataSelector", "load");
            break;
        case kSaveSystem:
            CreateAdvScreen<Task>(f.createDataSelector, "CGameDataSelector", "save");
            break;
        case kConfigSystem:
            CreateAdvScreen<Task>(f.createSettings, "CSetting2", false, false, "mainconfig");
            break;
        case kGallerySystem:
            CreateAdvScreen<Task>(f.createGallery, "CGallerySystem");
            break;
        default:
            if (!g_sceneReturnSet) {
                g_sceneReturnSet = true;
                // The replay comes back on the line after this command.
                g_sceneReturnLine = CurrentLineValue() + 2;
            }
            CreateAdvScreen<Task>(f.createSceneReplay, "CSceneReplaySystem", g_sceneReturnLine);
            break;
    }
    Scan();
    return keyword == kGallerySystem || keyword == kSceneReplaySystem ? StepResult::kYield
                                                                      : StepResult::kFinish;
}

// GALLERYOPEN / GALLERYCLOSE, SCENEOPEN label / SCENECLOSE, MEDALOPEN / MEDALCLOSE.
StepResult CAdvScript::CmdLaidOutScreen() {
    const int32_t keyword = token_;
    const AdvScreenFactories& f = g_AdvScreenFactories;
    Scan();
    switch (keyword) {
        case kGalleryOpen:
            CloseScreen(galleryScreen);
            galleryScreen = CreateAdvScreen<IClosableScreen>(f.createGallery2, "CGallerySystem2");
            break;
        case kGalleryClose:
            CloseScreen(galleryScreen);
            break;
        case kMedalOpen:
            CloseScreen(medalScreen);
            medalScreen = CreateAdvScreen<IClosableScreen>(f.createMedalSystem, "CMedalSystem");
            break;
        case kMedalClose:
            CloseScreen(medalScreen);
            break;
        case kSceneClose:
            CloseScreen(sceneScreen);
            break;
        default: {  // SCENEOPEN
            if (token_ != tok::kVariable) {
                ReportError(kNoLabel);
                return StepResult::kFinish;
            }
            const ScriptSymbol* label = FindSymbol(std::string(tokenText_.data()) + ":", kFind);
            if (!label) return StepResult::kStop;  // the lookup reported it
            CloseScreen(sceneScreen);
            sceneScreen = CreateAdvScreen<IClosableScreen>(f.createScene2, "CSceneSystem2",
                                                           TruncateToInt32(label->value));
            Scan();
            break;
        }
    }
    return StepResult::kFinish;
}

// RESETGALLERYDATA; ADDGALLERYDATA list; SETGALLERYDATA i, list; SETGALLERYDATAALL list. The
// gallery counter that ADDGALLERYDATA fills is shared with RESETSCENEDATA.
StepResult CAdvScript::CmdGalleryData() {
    const int32_t keyword = token_;
    CGlobalFlag* flags = g_GlobalFlag;
    // Past the pictures the gallery lists in all, the rest are left out and the maker told once.
    const auto add = [&](int32_t entry, const std::string& name) {
        if (!flags || flags->AddGalleryImage(entry, name) || !flags->FirstGalleryRefusal()) return;
        std::string file;
        const int32_t line = LocateLine(GetLineNumber(readPtr_ - 1), file);
        ShowFatalError("%s(%d行目)\nギャラリーに登録できる画像は%d枚までです: \"%s\"から後は登録されません", file.c_str(),
                       line, CGlobalFlag::kGalleryPictures, name.c_str());
    };
    switch (keyword) {
        case kResetGalleryData:
            galleryCounter = 0;
            if (flags) flags->ClearGallery();
            Scan();
            break;
        case kAddGalleryData: {
            const int32_t entry = galleryCounter++;
            if (flags) flags->ClearGalleryEntry(entry);
            ReadNameList([&](const std::string& name) {
                add(entry, name);
            });
            break;
        }
        case kSetGalleryData: {
            const int32_t entry = ReadIntArgument();
            if (flags) flags->ClearGalleryEntry(entry);
            ReadNameList([&](const std::string& name) {
                add(entry, name);
            });
            break;
        }
        default: {  // SETGALLERYDATAALL
            int32_t entry = 0;
            ReadNameList([&](const std::string& name) {
                add(entry, name);
                ++entry;
            });
            break;
        }
    }
    return StepResult::kFinish;
}

// RESETSCENEDATA; ADDSCENEDATA label, picture; SETSCENEREPLAYDATAALL label, picture {, label,
// picture}. An entry is {label, picture, label}.
StepResult CAdvScript::CmdSceneData() {
    const int32_t keyword = token_;
    CGlobalFlag* flags = g_GlobalFlag;
    const auto addPair = [&]() {
        const std::string label = tokenText_.data();
        Scan();  // the separator, not looked at
        Scan();
        const std::string picture = tokenText_.data();
        if (flags) flags->AddSceneEntry(label, picture, label);
        Scan();
    };
    if (keyword == kResetSceneData) {
        galleryCounter = 0;
        if (flags) flags->ClearSceneEntries();
        Scan();
    } else if (keyword == kAddSceneData) {
        Scan();
        addPair();
    } else {
        // Only a following line that begins with "," continues the list.
        Scan();
        for (;;) {
            addPair();
            if (token_ == tok::kEol) Scan();
            if (token_ != tok::kComma) break;
            Scan();
        }
    }
    return StepResult::kFinish;
}

// SCENE name: the scene is recorded as seen with the line value of its line + 1 and the system
// save is written at once; the scene title becomes the name.
StepResult CAdvScript::CmdSceneMark() {
    std::string name;
    if (!ReadStringArgument(kNoSceneName, name)) return StepResult::kFinish;
    if (CGlobalFlag* flags = g_GlobalFlag) {
        flags->RegisterScene(name, CurrentLineValue() + 1);
        flags->Save();
    }
    if (g_GameData) g_GameData->SetSceneTitle(name);
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdSceneTitle() {
    Scan();
    if (token_ != tok::kString) {
        ReportError(kNoSceneName);
        return StepResult::kFinish;
    }
    if (g_GameData) g_GameData->SetSceneTitle(tokenText_.data());
    Scan();
    return StepResult::kFinish;
}

// QLOADSYSTEM (slot 0, the quick save), AUTOLOADSYSTEM (the AUTOSAVENO slot): loaded, the script
// goes on at the loaded place from the next frame; nothing to load, with the next statement.
StepResult CAdvScript::CmdLoadSlotSystem() {
    const int slot = token_ == kQuickLoadSystem ? 0 : (g_GlobalConfig ? g_GlobalConfig->autoSaveNo : 0);
    // Nothing saved yet in the slot: the script goes on without a word. A slot that is there
    // and cannot be read is refused with the load's message.
    if (CGameData::SlotFileExists(slot) && LoadFromSlot(slot)) return StepResult::kYield;
    Scan();
    return StepResult::kFinish;
}

// SCENEEND: during a scene replay it ends the replay (the step returns); otherwise it only clears
// the scene title.
StepResult CAdvScript::CmdSceneEnd() {
    if (sceneReplay) {
        LeaveSceneReplay();
        return StepResult::kYield;
    }
    if (g_GameData) g_GameData->SetSceneTitle("");
    Scan();
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdGetSceneReplay() {
    if (ScriptSymbol* v = ReadVariableArgument()) v->value = sceneReplay ? 1.0 : 0.0;
    return StepResult::kFinish;
}

// MEDAL n: the popup of a defined medal ("「title」を手に入れました"); GETMEDALNUMBER v: the medals
// owned; RESETMEDALDATA, ADDMEDALDATA list: only the medal counter (the names are not kept).
StepResult CAdvScript::CmdMedal() {
    const int32_t keyword = token_;
    switch (keyword) {
        case kMedal: {
            const int32_t n = ReadIntArgument();
            if (n < 0 || n >= int32_t(medals.size()) || !medals[size_t(n)].defined) break;
            const CMedalDefinition& medal = medals[size_t(n)];
            const std::string caption = "「" + medal.title + "」を手に入れました";
            if (g_AdvScreenFactories.createMedalPopup)
                g_AdvScreenFactories.createMedalPopup(n, medal.file, caption, medalCaptionSize);
            else
                ReportMissingAdvScreen("CGetMedal");
            break;
        }
        case kGetMedalNumber:
            if (ScriptSymbol* v = ReadVariableArgument())
                v->value = g_GlobalFlag ? g_GlobalFlag->CountMedals() : 0;
            break;
        case kResetMedalData:
            medalCounter = 0;
            Scan();
            break;
        default:
            ReadNameList([](const std::string&) {});
            ++medalCounter;
            break;
    }
    return StepResult::kFinish;
}

// ADDSTAFFROLLNAME a [, b], ADDSTAFFROLLCATEGORY picture, ADDSTAFFROLLSPACER n (each makes the
// roll when there is none), CLOSESTAFFROLLSYSTEM (deletes it).
StepResult CAdvScript::CmdStaffRoll() {
    const int32_t keyword = token_;
    if (keyword == kCloseStaffRoll) {
        delete staffRoll.Get();
        staffRoll = TaskHandle();
        Scan();
        return StepResult::kFinish;
    }
    IStaffRoll* roll = staffRoll.As<IStaffRoll>();
    if (!roll) {
        AdvScreenRef<IStaffRoll> made =
            CreateAdvScreen<IStaffRoll>(g_AdvScreenFactories.createStaffRoll, "CStaffRoll");
        staffRoll = made ? made.GetTask()->Handle() : TaskHandle();
        roll = made.Get();
    }
    if (keyword == kAddStaffRollSpacer) {
        const int32_t n = ReadIntArgument();
        if (roll) roll->AddSpace(n);
        return StepResult::kFinish;
    }
    Scan();
    const std::string a = tokenText_.data();
    Scan();
    if (keyword == kAddStaffRollCategory) {
        if (roll) roll->AddCategory(a);
        return StepResult::kFinish;
    }
    std::string b;
    const bool two = token_ == tok::kComma;
    if (two) {
        Scan();
        b = tokenText_.data();
        Scan();
    }
    if (roll) {
        if (two)
            roll->AddName(b, a);
        else
            roll->AddName(a, "");
    }
    return StepResult::kFinish;
}

StepResult CAdvScript::CmdGetUserConfig() {
    if (ScriptSymbol* v = ReadVariableArgument()) v->value = g_GlobalConfig ? g_GlobalConfig->user01 : 0;
    return StepResult::kFinish;
}

// WWW address: only an http or https address goes to the desktop's web opener; anything else is
// refused without a word to the player (the scenario cannot start programs or open files).
StepResult CAdvScript::CmdWww() {
    Scan();
    if (token_ == tok::kString) {
        plat::OpenWebAddress(tokenText_.data());
        Scan();
    }
    return StepResult::kFinish;
}
