// The system layout loader: a full layout read into its tables and handed to the screens, the
// elements whose absence stops the start (or only the script), the scenario list, and the limits
// a hostile layout meets (slot numbers, long texts, too many speakers).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "adv/script/layout_reader.h"
#include "adv/script/system_layout.h"
#include "core/base/folders.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "platform/gfx/image.h"
#include "platform/plat_test.h"
#include "platform/text/font.h"
#include "tests/adv_script/recording_screens.h"

namespace {

using advrec::RecordedScreens;

// Reinterprets the char8_t literal's bytes as a std::string, so the UTF-8 bytes stay as they are.
std::string U8(const char8_t* text) {
    return std::string(reinterpret_cast<const char*>(text));
}

// Every table of the loader (several top-level elements side by side, as the game's layouts are).
const std::string kFullLayout = U8(u8R"(<?xml version="1.0" encoding="UTF-8"?>
<script><scenario>scenario\a.txt</scenario><scenario>scenario\b.txt</scenario></script>
<advsystem><cg closewindow="0"/><bg/></advsystem>
<replace><target text="■" replace="◆"/><other text="ab" replace="xy"/></replace>
<gaiji><file no="3" filename="gaiji\heart.png"/></gaiji>
<name>
  <plate x="10" y="-20" mark="【" default="plate.png" textx="4" texty="5" fontsize="22" color="#102030">
    <a name="アキ" file="aki.png" color="#FF0000"/>
    <b name="ユウ" color="#00FF00"/>
  </plate>
</name>
<messagewindow file="win.png">
  <font x="30" y="40" width="52" height="9" size="26" weight="7" color="#FFE0C0" edgecolor="#000010"/>
  <prompt file="prompt.png" x="700" y="120"/>
  <button>
    <quicksave x="1" y="2" normal="qs.png" over="qs_o.png"/>
    <skip x="3" y="4" normal="sk.png" over="sk_o.png" on="sk_on.png"/>
    <automode x="5" y="6" normal="au.png" over="au_o.png" on="au_on.png"/>
    <sound click="c.wav" over="o.wav" cancel="x.wav"/>
  </button>
</messagewindow>
<backlogwindow file="log.png" x="7" y="8" alpha="60">
  <font x="11" y="12" width="500" height="300" size="18" color="#FFFFFF" shadowcolor="#202020"/>
  <verticalSlider x="600" y="20" width="10" height="280"/>
  <button><voiceswitch x="1" y="1" over="v_o.png" normal="v.png"/></button>
  <sound open="open.wav" close="close.wav"/>
</backlogwindow>
<dialog>
  <systemmenu x="100" y="50" file="menu.png">
    <close x="1" y="2" normal="cl.png" over="cl_o.png"/>
    <exit x="3" y="4" normal="ex.png" over="ex_o.png"/>
  </systemmenu>
  <sound open="d_open.wav" close="d_close.wav" click="d_click.wav" over="d_over.wav" cancel="d_cancel.wav"/>
</dialog>
<select>
  <base file="sel.png" x="1" y="2" topx="3" topy="4" stepx="5" stepy="6"/>
  <text x="7" y="8" size="20" color="#0000FF"/>
  <bar file="bar.png" over="bar_o.png"/>
  <sound open="s_open.wav" close="s_close.wav" click="s_click.wav" over="s_over.wav" cancel="s_cancel.wav"/>
</select>
<voice><character03 volume="80" keyword="AKI"/></voice>
<medalholder><medal07 file="m.png" title="初めての勝利" on="on.png" off="off.png" data="x"/></medalholder>
<sound>
  <system><click file="sys_click.wav"/><over file="sys_over.wav"/></system>
  <button><cancel file="btn_cancel.wav"/></button>
</sound>
<dvs><base file="gauge.png" effect="fx.png" x="9" y="10"/></dvs>
)");

// A parse failure only fails the expectation; the reader still runs on whatever the document
// holds.
SystemLayout Read(const std::string& text) {
    CLayoutDocument doc;
    EXPECT_TRUE(doc.Parse(text));
    return ReadSystemLayout(doc);
}

// Every value below is traced to one attribute of kFullLayout.
TEST(SystemLayoutRead, EveryTableOfAFullLayout) {
    const SystemLayout l = Read(kFullLayout);
    EXPECT_EQ(l.scenarioFiles, (std::vector<std::string>{"scenario\\a.txt", "scenario\\b.txt"}));
    EXPECT_EQ(l.closeWindowOnCg, 0);  // present without the attribute: 0
    EXPECT_EQ(l.closeWindowOnBg, 0);
    ASSERT_EQ(l.replacePairs.size(), 2u);  // the first target and every element after it
    EXPECT_EQ(l.replacePairs[0].target, "■");
    EXPECT_EQ(l.replacePairs[0].replacement, "◆");
    EXPECT_EQ(l.replacePairs[1].target, "ab");
    EXPECT_EQ(l.gaijiFiles[3], "gaiji\\heart.png");

    ASSERT_TRUE(l.hasNameList);
    ASSERT_EQ(l.speakers.size(), 2u);
    EXPECT_EQ(l.speakers[0].name, "アキ");
    EXPECT_EQ(l.speakers[0].plateFile, "aki.png");
    EXPECT_EQ(l.speakers[0].color, plat::MakeColor(255, 0, 0));
    EXPECT_EQ(l.speakers[1].plateFile, "empty");  // no file: no plate and no name text
    EXPECT_EQ(l.nameMark, "【");
    EXPECT_EQ(l.namePlate.x, 10);
    EXPECT_EQ(l.namePlate.y, -20);
    EXPECT_EQ(l.namePlate.defaultPlate, "plate.png");
    EXPECT_EQ(l.namePlate.textX, 4);
    EXPECT_EQ(l.namePlate.textY, 5);
    EXPECT_EQ(l.namePlate.fontSize, 22);
    EXPECT_EQ(l.namePlate.color, plat::MakeColor(0x10, 0x20, 0x30));

    ASSERT_TRUE(l.hasTextFont);
    EXPECT_EQ(l.textFont.x, 30);
    EXPECT_EQ(l.textFont.y, 40);
    // lineBytes comes from the message font's width attribute (52), not from its size (26).
    EXPECT_EQ(l.textFont.lineBytes, 52);
    EXPECT_EQ(l.textFont.size, 26);
    EXPECT_EQ(l.textFont.weight, 7);
    // The default name color is the message font's color (#FFE0C0), not the plate's color
    // (#102030).
    EXPECT_EQ(l.defaultNameColor, plat::MakeColor(0xFF, 0xE0, 0xC0));
    // The message font has an edgecolor and no shadowcolor; the backlog font below is the reverse,
    // so each flag follows its own attribute.
    EXPECT_TRUE(l.textFont.hasEdge);
    EXPECT_EQ(l.textFont.edgeColor, plat::MakeColor(0, 0, 0x10));
    EXPECT_FALSE(l.textFont.hasShadow);
    EXPECT_EQ(l.promptFile, "prompt.png");
    EXPECT_EQ(l.promptX, 700);
    EXPECT_TRUE(l.rowButtons[kRowSkip].present);
    EXPECT_EQ(l.rowButtons[kRowSkip].on, "sk_on.png");
    // The layout has no backlog button in the row, so that slot stays not present.
    EXPECT_FALSE(l.rowButtons[kRowBacklog].present);
    // rowCancel comes from the cancel attribute of the button row's sound element.
    EXPECT_EQ(l.rowCancel, "x.wav");

    EXPECT_EQ(l.backlogFile, "log.png");
    EXPECT_EQ(l.backlog.alpha, 60);
    EXPECT_TRUE(l.backlog.hasFont);
    EXPECT_EQ(l.backlog.width, 500);
    EXPECT_TRUE(l.backlog.hasShadow);
    EXPECT_FALSE(l.backlog.hasEdge);
    // sliderHeight is the verticalSlider's height attribute, 280.
    EXPECT_EQ(l.sliderHeight, 280);
    // The voice switch lists over before normal, so this checks that the attributes are read by
    // name and not by their order.
    EXPECT_EQ(l.voiceSwitchNormal, "v.png");
    EXPECT_EQ(l.backlogClose, "close.wav");

    EXPECT_EQ(l.systemMenuFile, "menu.png");
    EXPECT_TRUE(l.systemMenuButtons[kMenuClose].present);
    // Only close and exit are given, so the save slot stays not present.
    EXPECT_FALSE(l.systemMenuButtons[kMenuSave].present);
    EXPECT_EQ(l.systemMenuButtons[kMenuExit].normal, "ex.png");

    // Slot 0 holds the system over sound and slot 1 the system click sound. Slots 2 to 4 stay
    // empty and slot 5 holds the button cancel sound. Slots 6 to 10 hold the select sounds as
    // open, close, over, click, cancel. Slots 11 to 15 hold the dialog sounds as open, close,
    // click, over, cancel.
    const std::array<std::string, 16> sounds = {
        "sys_over.wav", "sys_click.wav", "",           "",           "",           "btn_cancel.wav",
        "s_open.wav",   "s_close.wav",   "s_over.wav", "s_click.wav", "s_cancel.wav", "d_open.wav",
        "d_close.wav",  "d_click.wav",   "d_over.wav", "d_cancel.wav"};
    EXPECT_EQ(l.sounds, sounds);
    EXPECT_EQ(l.choice.baseFile, "sel.png");
    EXPECT_EQ(l.choice.topY, 4);
    EXPECT_EQ(l.choice.stepY, 6);
    EXPECT_EQ(l.choice.textColor, plat::MakeColor(0, 0, 255));
    EXPECT_EQ(l.choice.barOver, "bar_o.png");
    EXPECT_EQ(l.voiceCharacters[3].keyword, "aki");  // lower-cased at load
    EXPECT_EQ(l.voiceCharacters[3].volume, 80.0f);
    // Voice slot 4 is absent from the layout and keeps an empty keyword.
    EXPECT_TRUE(l.voiceCharacters[4].keyword.empty());
    EXPECT_TRUE(l.medals[7].defined);
    EXPECT_EQ(l.medals[7].title, "初めての勝利");
    // Only medal07 is given, so slot 8 stays undefined.
    EXPECT_FALSE(l.medals[8].defined);
    EXPECT_EQ(l.gauge.effect, "fx.png");
    EXPECT_EQ(l.gauge.y, 10);
}

// The name plate's size is taken only from 1 to 255; the layout may also wrap its tables in one
// outer element.
TEST(SystemLayoutRead, NameSizeOutsideItsRangeLeavesTheWindowsSize) {
    // Zero, values above 255, negatives and non-numbers all leave fontSize at 0. hasNameList stays
    // true because the plate is there, even under the outer system element.
    for (const char* size : {"0", "300", "-5", "abc"}) {
        const SystemLayout l = Read(std::string("<system><name><plate fontsize=\"") + size + "\"/></name></system>");
        EXPECT_TRUE(l.hasNameList) << size;
        EXPECT_EQ(l.namePlate.fontSize, 0) << size;
    }
    // 255 is the top of the accepted range and is kept.
    EXPECT_EQ(Read("<system><name><plate fontsize=\"255\"/></name></system>").namePlate.fontSize, 255);
}

// A scenario list ends neither at an element of another name nor at an empty one; it needs a first
// `scenario` with text.
TEST(SystemLayoutRead, ScenarioListIsTheFirstScenarioAndEverythingAfterIt) {
    // The list is the first scenario and every sibling after it, whatever its name, so the extra
    // element adds c.txt.
    EXPECT_EQ(Read("<script><scenario>a.txt</scenario><scenario>b.txt</scenario><extra>c.txt</extra></script>")
                  .scenarioFiles,
              (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    // Siblings before the first scenario are skipped.
    EXPECT_EQ(Read("<script><first>x.txt</first><scenario>a.txt</scenario></script>").scenarioFiles,
              std::vector<std::string>{"a.txt"});
    // An empty first scenario yields no list, even though a later one has text.
    EXPECT_TRUE(Read("<script><scenario/><scenario>a.txt</scenario></script>").scenarioFiles.empty());
    // Scenario elements under a root other than script are not read.
    EXPECT_TRUE(Read("<other><scenario>a.txt</scenario></other>").scenarioFiles.empty());
}

// Hostile layouts: slot numbers outside the picture table are refused, texts are cut to their
// fields at a character boundary, speakers beyond 128 are not kept.
TEST(SystemLayoutRead, SlotNumbersTextLengthsAndSpeakerCountAreBounded) {
    std::string longTitle;
    for (int i = 0; i < 200; ++i) longTitle += U8(u8"字");  // 600 bytes of UTF-8, 400 of Shift-JIS
    std::string layout = "<gaiji><file no=\"25\" filename=\"far.png\"/><file no=\"-1\" filename=\"neg.png\"/>"
                         "<file no=\"19\" filename=\"last.png\"/></gaiji>"
                         "<medalholder><medal00 title=\"" + longTitle + "\"/></medalholder>"
                         "<replace><target text=\"" + longTitle + longTitle + longTitle + "\" replace=\"r\"/></replace>"
                         "<name><plate>";
    for (int i = 0; i < 130; ++i) layout += "<s name=\"n" + std::to_string(i) + "\"/>";
    layout += "</plate></name>";
    const SystemLayout l = Read(layout);
    // Numbers 25 and -1 are refused and recorded in document order. Number 19 is stored, so the
    // table reaches at least index 19.
    EXPECT_EQ(l.refusedGaiji, (std::vector<int32_t>{25, -1}));
    EXPECT_EQ(l.gaijiFiles[19], "last.png");
    EXPECT_EQ(l.medals[0].title.size(), 254u);  // 127 characters: the 128th would pass 255 bytes
    // 1022 bytes is even, so the cut ends on a whole two-byte Shift-JIS character.
    EXPECT_EQ(l.replacePairs[0].target.size(), 1022u);
    // Of the 130 speakers only the first 128 are kept, ending at n127, and the overflow is
    // flagged.
    EXPECT_EQ(l.speakers.size(), 128u);
    EXPECT_EQ(l.speakers.back().name, "n127");
    EXPECT_TRUE(l.speakersOverflow);
}

// ---- applied to the engine and its windows

// Writes the layout and the listed scenario files and starts the engine through the layout.
bool StartWithLayout(advrec::RecordedSession& s, const std::string& layout) {
    // Scenario files are written with CRLF line ends, matching the script text the engine reads
    // elsewhere.
    s.h.WriteDataFile("layout.xml", layout);
    s.h.WriteDataFile("scenario\\a.txt", "A = 1\r\n");
    s.h.WriteDataFile("scenario\\b.txt", "B = 2\r\n");
    RegisterAdvScriptEngine();
    // The engine is made through the seam that the frame loop uses, and stored where the harness's
    // engine() finds it.
    s.h.main().advScript = g_EngineSeams.createScenarioEngine();
    // Boxes are cleared here, so the caller sees only the boxes that Initialize raises.
    plat::test::ClearMessageBoxes();
    return s.h.engine()->Initialize(g_DataFolder + "layout.xml");
}

// The fixture itself is passed as the session to the free StartWithLayout.
class LayoutLoader : public RecordedScreens {
protected:
    bool StartWithLayout(const std::string& layout) { return ::StartWithLayout(*this, layout); }
};

TEST_F(LayoutLoader, FullLayoutReachesTheEngineAndItsWindows) {
    ASSERT_TRUE(StartWithLayout(kFullLayout));
    CAdvScript& e = engine();
    EXPECT_TRUE(e.IsRunFlagSet());
    // One file record exists for each entry of the scenario list.
    EXPECT_EQ(e.FileRecords().size(), 2u);
    EXPECT_EQ(e.closeWindowOnCg, 0);
    EXPECT_EQ(e.speakerCount, 2);
    EXPECT_EQ(e.speakers[0].name, "アキ");
    EXPECT_EQ(e.nameMark, "【");
    EXPECT_EQ(e.defaultNameColor, plat::MakeColor(0xFF, 0xE0, 0xC0));
    EXPECT_EQ(e.replacePairs.size(), 2u);
    EXPECT_EQ(e.medals[7].title, "初めての勝利");
    EXPECT_EQ(e.medals[7].onPicture, "on.png");
    EXPECT_EQ(e.choiceLayout.topX, 3);
    EXPECT_EQ(e.choiceLayout.stepY, 6);
    EXPECT_EQ(e.choiceLayout.barOver, "bar_o.png");
    EXPECT_EQ(e.gaugeBase.file, "gauge.png");
    EXPECT_EQ(e.gaugeBase.y, 10);
    // The first choice of the game starts at the layout's first-choice place.
    EXPECT_EQ(g_GameData->GetInt(gameblock::kSelectOffset), 3);
    EXPECT_EQ(g_GameData->GetInt(gameblock::kSelectOffset + 4), 4);

    advrec::RecordingText& t = text();
    EXPECT_EQ(t.plate.defaultPlate, "plate.png");
    EXPECT_EQ(t.plate.fontSize, 22);
    EXPECT_EQ(t.font.lineBytes, 52);
    // No game font lies beside the test's definition: the window asks for the Gothic face the
    // game's font stands in for.
    EXPECT_TRUE(e.fontFile.empty());
    EXPECT_EQ(t.fontName, CAdvScript::kGothicFace);
    EXPECT_EQ(t.prompt, "prompt.png");
    EXPECT_EQ(t.promptY, 120);
    // Each button is recorded as name, x, y, normal, over and, only where given, on. Quicksave has
    // no on picture.
    EXPECT_EQ(t.buttons, (std::vector<std::string>{"quicksave 1 2 qs.png qs_o.png", "skip 3 4 sk.png sk_o.png sk_on.png",
                                                   "automode 5 6 au.png au_o.png au_on.png"}));
    // The button sounds keep the order click, over, cancel.
    EXPECT_EQ(t.buttonSounds, (std::vector<std::string>{"c.wav", "o.wav", "x.wav"}));
    // The system menu goes to the window and to both bars alike.
    const std::vector<std::string> menuButtons = {"0 cl.png cl_o.png 1 2", "5 ex.png ex_o.png 3 4"};
    EXPECT_EQ(t.menuBase, "menu.png 100 50");
    EXPECT_EQ(t.menuButtons, menuButtons);
    // Both the top and the bottom bar must receive the same base and buttons as the message
    // window.
    for (bool top : {true, false}) {
        EXPECT_EQ(menu(top).menuBase, "menu.png 100 50");
        EXPECT_EQ(menu(top).menuButtons, menuButtons);
    }
    advrec::RecordingBacklog& b = backlog();
    EXPECT_EQ(b.base, "log.png");
    EXPECT_TRUE(b.hasLayout);
    // The backlog layout's size is the backlog font's size attribute, 18.
    EXPECT_EQ(b.layout.size, 18);
    // The slider is recorded as x, y, width, height.
    EXPECT_EQ(b.slider, "600 20 10 280");
    EXPECT_EQ(b.voiceSwitch, "v_o.png v.png");
    EXPECT_EQ(b.sounds, "open.wav close.wav");
}

// Joins n copies of part; n of 0 or less gives an empty string.
std::string Repeated(const std::string& part, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += part;
    return out;
}

// Which missing element stops the start, which only the script, and the box each one shows.
TEST(LayoutLoaderFailures, MissingElementsShowTheirBoxAndStopTheStartOrTheScript) {
    const std::string list = "<script><scenario>scenario\\a.txt</scenario></script>";
    const std::string names = "<name><plate/></name>";
    const std::string font = "<messagewindow><font/></messagewindow>";
    const std::string backlogOk = "<backlogwindow><font/><verticalSlider/></backlogwindow>";
    struct Row {
        const char* what;
        std::string layout;
        bool starts;
        bool runs;
        const char* box;  // "" for none besides the font box
    };
    // A layout with no backlog window at all is accepted with no box. Once a backlog window is
    // present, a missing font only shows a box, while a missing slider stops the script. A missing
    // message font also starts but stops the script. A missing scenario list or name list fails
    // the start itself.
    const Row rows[] = {
        {"complete", list + names + font + backlogOk, true, true, ""},
        {"no backlog at all", list + names + font, true, true, ""},
        {"no scenario list", names + font, false, false,
         "初期化中:シナリオファイルリストの取得に失敗しました"},
        {"empty first scenario", "<script><scenario/></script>" + names + font, false, false,
         "初期化中:シナリオファイルリストの取得に失敗しました"},
        {"no name", list + font, false, false, "初期化中:ネームリストの取得に失敗しました"},
        {"name without plate", list + "<name><x/></name>" + font, false, false,
         "初期化中:ネームリストの取得に失敗しました"},
        // The element left out, named as the maker wrote the layout.
        {"no message font", list + names + "<messagewindow/>", true, false,
         "初期化中エラー:ファイルの読み込みに失敗->text/"
         "font\n（システムレイアウトの<messagewindow>に文字の<font>がありません）"},
        {"no backlog font", list + names + font + "<backlogwindow><verticalSlider/></backlogwindow>", true,
         true,
         "初期化中エラー:ファイルの読み込みに失敗->text/"
         "font\n（システムレイアウトの<backlogwindow>に文字の<font>がありません）"},
        {"no backlog slider", list + names + font + "<backlogwindow><font/></backlogwindow>", true, false,
         "初期化中エラー:ファイルの読み込みに失敗->backlogWindow/verticalSlider\n"
         "（システムレイアウトの<backlogwindow>に<verticalSlider>がありません）"},
        {"not a document", "<script><scenario>", false, false,
         "layout.xml(1行目)\n読み込みに失敗しました(XMLの誤り: Error reading Element value.)"},
        {"a wrong end tag", "<script>\n<scenario>scenario\\a.txt</scenario>\n</scrpt>\n" + names + font,
         false, false, "layout.xml(3行目)\n読み込みに失敗しました(XMLの誤り: Error reading end tag.)"},
        // A nesting bomb is refused before the recursive reader, at the element past the bound.
        {"nested past the reader's bound", list + names + font + "\n" + Repeated("<n>", 300), false, false,
         "layout.xml(2行目)\n読み込みに失敗しました(XMLの誤り: elements nested deeper than 256)"},
    };
    // Each row gets a fresh session, so no box or engine state carries over between rows.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        advrec::RecordedSession s;
        EXPECT_EQ(::StartWithLayout(s, r.layout), r.starts);
        EXPECT_EQ(s.engine().IsRunFlagSet(), r.runs);
        std::vector<std::string> boxes;
        // The font box appears whenever no game font lies in the working folder, as the font test
        // below shows, so it is dropped before the rows are compared.
        for (const std::string& box : s.BoxTexts())
            if (box != "フォント読込失敗") boxes.push_back(box);
        // An empty expected text means no other box at all. Otherwise exactly one box must contain
        // the text, which is matched as a substring because the shown box may carry more.
        if (*r.box == '\0') {
            EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(r.box), std::string::npos) << boxes[0];
        }
    }
}

// Here 131 speakers all have a plate file. The first 128 are kept, so n128 finds no plate.
TEST_F(LayoutLoader, MoreThan128SpeakersKeepTheFirst128AndSayTheListIsFull) {
    std::string layout = "<script><scenario>scenario\\a.txt</scenario></script><messagewindow><font/></messagewindow>"
                         "<name><plate>";
    for (int i = 0; i < 131; ++i) layout += "<s name=\"n" + std::to_string(i) + "\" file=\"p.png\"/>";
    layout += "</plate></name>";
    ASSERT_TRUE(StartWithLayout(layout));
    EXPECT_EQ(engine().speakerCount, 128);
    EXPECT_EQ(engine().GetNamePlateFile("n127"), "p.png");
    EXPECT_EQ(engine().GetNamePlateFile("n128"), "");
    int full = 0;
    // Three speakers overflow, yet exactly one box says the list is full, and the script keeps
    // running.
    for (const std::string& box : BoxTexts()) full += box.find("ネームリストがいっぱいです") != std::string::npos;
    EXPECT_EQ(full, 1);
    EXPECT_TRUE(engine().IsRunFlagSet());
}

// The game's font is the file beside the game definition (the working folder); registered, the
// face the message window asks for leads to it, and the engine's end unregisters it.
TEST(LayoutLoaderFont, GameFontRegistersUnderTheWindowsFaceOrSaysItFailed) {
    const std::string layout = "<script><scenario>scenario\\a.txt</scenario></script><name><plate/></name>"
                               "<messagewindow><font/></messagewindow>";
    {
        // In the test's own working folder no game font exists: the font box is the only box and
        // fontFile stays empty.
        advrec::RecordedSession s;
        ASSERT_TRUE(::StartWithLayout(s, layout));
        EXPECT_EQ(s.BoxTexts(), std::vector<std::string>{"フォント読込失敗"});
        EXPECT_TRUE(s.engine().fontFile.empty());
    }
    // The start looks for the font in the current folder. The folder is restored right after the
    // start and before the ASSERT, so a failed start cannot leave later tests in the temporary
    // folder.
    const std::filesystem::path saved = std::filesystem::current_path();
    vgtest::TempDir game;
    // This copies an installed IPA Gothic font under the game font's file name, so the test needs
    // that font at that path.
    std::filesystem::copy_file("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", game / "vestrigal.ttf");
    advrec::RecordedSession s;
    std::filesystem::current_path(game.path());
    const bool started = ::StartWithLayout(s, layout);
    std::filesystem::current_path(saved);
    ASSERT_TRUE(started);
    EXPECT_TRUE(s.BoxTexts().empty());
    EXPECT_EQ(s.engine().fontFile, "vestrigal.ttf");
    // Once the font is registered, the window's face name resolves to the private font.
    EXPECT_EQ(plat::detail::ResolveFace("Rounded-X Mgen+ 2c medium").source, plat::detail::FaceSource::Private);
    ShutdownTaskSystem();
    // The task system is shut down before the engine is deleted, and the pointer is cleared so
    // nothing later reaches the deleted engine.
    delete s.h.main().advScript;
    s.h.main().advScript = nullptr;
    // Deleting the engine unregisters the font, so the face no longer resolves to the private
    // source.
    EXPECT_NE(plat::detail::ResolveFace("Rounded-X Mgen+ 2c medium").source, plat::detail::FaceSource::Private);
}

}  // namespace
