// The system layout loader: the engine's start-up reads the layout named by the game definition,
// fills its own tables and hands the screens their part, registers the game's font, then joins
// the scenario and runs the pre-scan.
#include <memory>

#include "adv/script/adv_script.h"
#include "adv/script/layout_reader.h"
#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/util/text.h"
#include "media/surface.h"
#include "media/text/text.h"
#include "platform/sys/sys.h"
#include "platform/text/encoding.h"
#include "platform/text/font.h"

namespace {

// The game's font: its file beside the game definition, and the face the screens ask for.
constexpr const char* kFontFile = "vestrigal.ttf";

}  // namespace

CSurface* CAdvScript::GaijiPictures::GetGaiji(int number) {
    if (number < 0 || number >= SystemLayout::kGaijiSlots) return nullptr;
    return slots[size_t(number)].get();
}

bool CAdvScript::Initialize(const std::string& settingFilePath) {
    // Without a layout (the scenario files already listed) only the scenario is loaded.
    if (!settingFilePath.empty()) {
        CLayoutDocument layout;
        if (!layout.Load(settingFilePath)) {
            runFlag_ = 0;
            return false;
        }
        if (!ApplyLayout(ReadSystemLayout(layout))) return false;
    }
    // A layout that stopped the script (its box was shown) still lets the game start: the
    // script never runs, the screens and menus do.
    const bool stoppedByLayout = !runFlag_;
    if (!LoadScenario()) return stoppedByLayout && fileRecords_.size() == scenarioFiles.size();
    // Tests start at the scene they test (VG_START_LABEL): the label is called as GOSUB calls it
    // (the name upper-cased as the scenario's names are), and its RETURN leads past the last line,
    // where the game rests. A label the scenario lacks is named in a fatal box and the game ends
    // with a failure: a test or a player started at a scene that is not there gets no black screen.
    if (runFlag_ && !plat::Options.startLabel.empty()) {
        std::string label = plat::Options.startLabel;
        for (size_t i = 0; i < label.size(); ++i) {
            if (plat::IsSjisLead(uint8_t(label[i])))
                ++i;
            else if (label[i] >= 'a' && label[i] <= 'z')
                label[i] = char(label[i] - 'a' + 'A');
        }
        if (!LookUpSymbol(label + ":")) {
            ShowFatalError("VG_START_LABEL: シナリオに %s というラベルがありません", label.c_str());
            runFlag_ = 0;
            return false;
        }
        const int32_t depth = StackDepth(0) + 1;
        SetStackDepth(0, depth);
        StackEntry("GS:", depth)->value = double(lineFeeds_.size()) + 3;
        GotoLabel(label);
    }
    return true;
}

bool CAdvScript::ApplyLayout(const SystemLayout& layout) {
    scenarioFiles = layout.scenarioFiles;
    if (scenarioFiles.empty()) {
        ShowFatalError("%s", "初期化中:シナリオファイルリストの取得に失敗しました");
        runFlag_ = 0;
        return false;
    }
    closeWindowOnCg = layout.closeWindowOnCg;
    closeWindowOnBg = layout.closeWindowOnBg;
    replacePairs = layout.replacePairs;

    // Extra characters: a slot number outside the table is refused (told once in the log).
    for (auto& slot : gaiji_.slots) slot.reset();
    for (size_t n = 0; n < gaiji_.slots.size(); ++n) {
        if (layout.gaijiFiles[n].empty()) continue;
        auto picture = std::make_unique<CSurface>();
        if (picture->Load(false, false, true, layout.gaijiFiles[n])) gaiji_.slots[n] = std::move(picture);
    }
    for (int32_t no : layout.refusedGaiji)
        plat::ErrorLog("system layout: gaiji number %d is outside 0..19 and was left out", no);
    g_GaijiTable = &gaiji_;

    if (!layout.hasNameList) {
        ShowFatalError("%s", "初期化中:ネームリストの取得に失敗しました");
        runFlag_ = 0;
        return false;
    }
    speakerCount = 0;
    for (const AdvSpeakerLayout& s : layout.speakers)
        speakers[size_t(speakerCount++)] = SpeakerEntry{s.name, s.plateFile, int32_t(s.color)};
    if (layout.speakersOverflow) ShowFatalError("%s", "ネームリストがいっぱいです");

    IAdvTextWindow* window = textWindow.Get();
    if (layout.hasNamePlate) {
        nameMark = layout.nameMark;
        if (window) window->SetNamePlateLayout(layout.namePlate);
    } else {
        ShowFatalError("%s",
                       "初期化中エラー:ファイルの読み込みに失敗->text/window\n"
                       "（システムレイアウトの<name>に名札の<plate>がありません）");
        runFlag_ = 0;
    }

    fontFile.clear();
    if (plat::RegisterPrivateFont(kFontFile, kGameFontFace) == 0)
        fontFile = kFontFile;
    else
        plat::MessageBox("フォント読込失敗", "", plat::MsgButtons::Ok);
    // The game's font, unless the player chose the Mincho face: the setting holds from the start.
    if (window) window->SetFontName(MessageFontFace(g_GlobalConfig ? g_GlobalConfig->fontType : 0));

    if (layout.hasTextFont) {
        defaultNameColor = layout.defaultNameColor;
        if (window) {
            window->SetTextFontLayout(layout.textFont);
            window->ApplyFont();
        }
    } else {
        ShowFatalError("%s",
                       "初期化中エラー:ファイルの読み込みに失敗->text/font\n"
                       "（システムレイアウトの<messagewindow>に文字の<font>がありません）");
        runFlag_ = 0;
    }
    if (layout.hasPrompt && window) {
        window->SetPromptImage(layout.promptFile);
        window->SetPromptPosition(layout.promptX, layout.promptY);
    }

    if (window) {
        const auto& b = layout.rowButtons;
        if (b[kRowQuickSave].present)
            window->AddQuickSaveButton(b[kRowQuickSave].x, b[kRowQuickSave].y, b[kRowQuickSave].normal,
                                       b[kRowQuickSave].over);
        if (b[kRowQuickLoad].present)
            window->AddQuickLoadButton(b[kRowQuickLoad].x, b[kRowQuickLoad].y, b[kRowQuickLoad].normal,
                                       b[kRowQuickLoad].over);
        if (b[kRowSkip].present)
            window->AddSkipButton(b[kRowSkip].x, b[kRowSkip].y, b[kRowSkip].normal, b[kRowSkip].over,
                                  b[kRowSkip].on);
        if (b[kRowAutoMode].present)
            window->AddAutoModeButton(b[kRowAutoMode].x, b[kRowAutoMode].y, b[kRowAutoMode].normal,
                                      b[kRowAutoMode].over, b[kRowAutoMode].on);
        if (b[kRowBacklog].present)
            window->AddBacklogButton(b[kRowBacklog].x, b[kRowBacklog].y, b[kRowBacklog].normal,
                                     b[kRowBacklog].over);
        if (b[kRowSystemMenu].present)
            window->AddSystemMenuButton(b[kRowSystemMenu].x, b[kRowSystemMenu].y, b[kRowSystemMenu].normal,
                                        b[kRowSystemMenu].over);
        if (b[kRowSoundVolume].present)
            window->AddSoundVolumeButton(b[kRowSoundVolume].x, b[kRowSoundVolume].y, b[kRowSoundVolume].normal,
                                         b[kRowSoundVolume].over);
        if (b[kRowAlphaVolume].present)
            window->AddAlphaVolumeButton(b[kRowAlphaVolume].x, b[kRowAlphaVolume].y, b[kRowAlphaVolume].normal,
                                         b[kRowAlphaVolume].over);
        if (b[kRowColor].present)
            window->AddColorButton(b[kRowColor].x, b[kRowColor].y, b[kRowColor].normal, b[kRowColor].over);
        if (b[kRowCalendar].present)
            window->AddCalendarButton(b[kRowCalendar].x, b[kRowCalendar].y, b[kRowCalendar].normal,
                                      b[kRowCalendar].over);
        if (layout.hasRowSounds) window->SetButtonSounds(layout.rowClick, layout.rowOver, layout.rowCancel);
    }

    if (layout.hasBacklog) {
        IBacklogWindow* backlog = backlogWindow.Get();
        if (backlog) {
            backlog->SetBaseImage(layout.backlogFile);
            backlog->SetLayout(layout.backlog);
            if (layout.hasBacklogSlider)
                backlog->SetSliderRect(layout.sliderX, layout.sliderY, layout.sliderWidth, layout.sliderHeight);
            if (layout.hasVoiceSwitch)
                backlog->SetVoiceSwitchImages(layout.voiceSwitchNormal, layout.voiceSwitchOver);
            if (layout.hasBacklogSounds) backlog->SetSounds(layout.backlogOpen, layout.backlogClose);
        }
        // The backlog font leaves the run flag alone; the slider stops the script.
        if (!layout.backlog.hasFont)
            ShowFatalError("%s",
                           "初期化中エラー:ファイルの読み込みに失敗->text/font\n"
                           "（システムレイアウトの<backlogwindow>に文字の<font>がありません）");
        if (!layout.hasBacklogSlider) {
            ShowFatalError("%s",
                           "初期化中エラー:ファイルの読み込みに失敗->backlogWindow/verticalSlider\n"
                           "（システムレイアウトの<backlogwindow>に<verticalSlider>がありません）");
            runFlag_ = 0;
        }
    }

    if (layout.hasSystemMenu) {
        IAdvSystemMenuOwner* owners[] = {window, topMenu.Get(), bottomMenu.Get()};
        for (IAdvSystemMenuOwner* owner : owners) {
            if (!owner) continue;
            owner->SetSystemMenuBase(layout.systemMenuFile, layout.systemMenuX, layout.systemMenuY);
            for (int i = 0; i < kSystemMenuButtons; ++i) {
                const AdvLayoutButton& b = layout.systemMenuButtons[size_t(i)];
                if (b.present) owner->SetSystemMenuButton(i, b.normal, b.over, b.x, b.y);
            }
        }
    }

    g_PauseMenuLayout = layout.pauseMenu;
    choiceLayout = layout.choice;
    // The run state was reset before the layout was known: the first choice of the game starts at
    // the layout's first-choice position, as every choice after a group was built does.
    if (g_GameData) g_GameData->SetSelectOffset(choiceLayout.topX, choiceLayout.topY);
    for (size_t n = 0; n < voiceCharacters.size() && n < layout.voiceCharacters.size(); ++n)
        voiceCharacters[n] = VoiceCharacter{layout.voiceCharacters[n].keyword, layout.voiceCharacters[n].volume};
    medalCaptionSize = layout.medalCaptionSize;
    for (int n = 0; n < SystemLayout::kMedals; ++n) {
        const AdvMedalLayout& m = layout.medals[size_t(n)];
        CMedalDefinition& d = medals[size_t(n)];
        d = CMedalDefinition{};
        d.defined = m.defined ? 1 : 0;
        if (!m.defined) continue;
        d.file = m.file;
        d.title = m.title;
        d.onPicture = m.on;
        d.offPicture = m.off;
        d.data = m.data;
    }
    for (size_t i = 0; i < systemSounds.size(); ++i) {
        systemSounds[i].Release();
        if (!layout.sounds[i].empty()) systemSounds[i].Load(layout.sounds[i]);
    }
    gaugeBase = layout.gauge;
    return true;
}
