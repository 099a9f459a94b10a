// Message text through the engine, against recording windows: the name line with its speaker and
// voice, the page, the backlog lines, the name plate, variables and replacement pairs, dramatic
// pages, and the plain copy kept in the game record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/script/system_layout.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/util/text.h"
#include "media/sound/sound_objects.h"
#include "platform/gfx/image.h"
#include "platform/input/input.h"
#include "platform/plat_test.h"
#include "tests/adv_script/recording_screens.h"
#include "tests/support/audio_encode.h"

namespace {

using advrec::BacklogLine;
using advrec::RecordedScreens;

const uint32_t kRed = plat::MakeColor(255, 0, 0);
const uint32_t kDefault = plat::MakeColor(0xC0, 0xE0, 0xFF);

// アキ has a plate picture, ミナ the plate "empty"; everyone else shows the name as text.
SystemLayout Speakers() {
    SystemLayout l;
    l.speakers = {{"アキ", "aki.png", kRed}, {"ミナ", "empty", plat::MakeColor(0, 255, 0)}};
    l.defaultNameColor = kDefault;
    l.replacePairs = {{"■", "◆"}};
    return l;
}

class MessageText : public RecordedScreens {
protected:
    // Shows the first paragraph of the scenario (one frame).
    void Show(std::string_view script, SystemLayout layout = Speakers()) {
        StartWith(std::move(layout), script);
        Run(1);
    }
    const advrec::Page& LastPage() const {
        static const advrec::Page none;
        return text().pages.empty() ? none : text().pages.back();
    }
};

TEST(MessageTextTable, NameLineGivesSpeakerVoicePageAndBacklog) {
    struct Row {
        const char* paragraph;
        const char* nameText;   // shown as text ("" for none)
        const char* nameImage;  // shown as a picture
        uint32_t color;
        const char* page;
        const char* voice;
        std::vector<BacklogLine> backlog;
    };
    const Row rows[] = {
        {"【アキ,voice01】\nこんにちは。", "", "aki.png", kRed, "こんにちは。", "voice\\voice01.ogg",
         {{"アキ", "voice\\voice01.ogg"}, {"こんにちは。", ""}, {"", ""}}},
        {"【ユウ, voice 01】\n元気？\n二行目", "ユウ", "", kDefault, "元気？\n二行目", "voice\\voice01.ogg",
         {{"ユウ", "voice\\voice01.ogg"}, {"元気？\n二行目", ""}, {"", ""}}},
        {"【ミナ】\n……", "", "", plat::MakeColor(0, 255, 0), "……", "", {{"ミナ", ""}, {"……", ""}, {"", ""}}},
        // A name line with no line after it: the whole paragraph is the page.
        {"【ユウ】", "ユウ", "", kDefault, "【ユウ】", "", {{"ユウ", ""}, {"【ユウ】", ""}, {"", ""}}},
        {"ただの＠文。■", "", "", kDefault, "ただの文。◆", "", {{"ただの文。◆", ""}, {"", ""}}},
        // Markup stays in the page; the backlog and the record get the plain text.
        {"【ユ＠ウ】\n<FONT color=#FF0000>赤</FONT>い", "ユウ", "", kDefault, "<FONT color=#FF0000>赤</FONT>い", "",
         {{"ユウ", ""}, {"赤い", ""}, {"", ""}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.paragraph);
        advrec::RecordedSession s;
        s.StartWith(Speakers(), std::string(r.paragraph) + "\n\nEND_MARK = 1\n");
        s.Run(1);
        advrec::RecordingText& t = s.text();
        ASSERT_FALSE(t.pages.empty());
        EXPECT_EQ(t.pages.back().text, r.page);
        EXPECT_EQ(t.pages.back().color, r.color);
        EXPECT_EQ(t.name, r.nameText);
        EXPECT_EQ(t.nameImage, r.nameImage);
        if (*r.nameText) {
            EXPECT_EQ(t.nameColor, r.color);
        }
        EXPECT_TRUE(t.open);
        EXPECT_FALSE(t.hidden);
        EXPECT_EQ(s.engine().GetLastVoiceName(), r.voice);
        EXPECT_EQ(s.backlog().lines, r.backlog);
        EXPECT_EQ(g_GameData->GetText(gameblock::kMessageText, 1024), r.backlog[r.backlog.size() - 2].text);
        EXPECT_EQ(s.Var("END_MARK"), 0.0);  // the page waits
    }
}

// The layout's mark opens a name line too; an empty mark opens none.
TEST_F(MessageText, LayoutMarkOpensANameLine) {
    SystemLayout l = Speakers();
    l.nameMark = "◎名";
    Show("◎アキ\n本文", l);
    EXPECT_EQ(text().nameImage, "aki.png");
    EXPECT_EQ(LastPage().text, "本文");
}

TEST_F(MessageText, WithoutTheLayoutMarkTheLineIsPageText) {
    Show("◎アキ\n本文");
    EXPECT_EQ(LastPage().text, "◎アキ\n本文");
    EXPECT_EQ(text().nameImage, "");
}

TEST_F(MessageText, VariablesBecomeTruncatedIntegersInThePage) {
    Show("A = 2.9\nB = -2.9\n値は[A]と[B]、[NEW]、[a][A][未閉\n");
    EXPECT_EQ(LastPage().text, "値は2と-2、0、22[未閉");
    EXPECT_EQ(Var("NEW"), 0.0);
}

// The name comes from the token text: variables reach it only once a run-time pair has written
// the working copy back; run-time pairs change name and page, the layout's pairs the page only.
TEST_F(MessageText, ReplacementPairsAndTheNamesVariables) {
    Show("N = 5\n【ユウ[N]■】\nページ[N]■");
    EXPECT_EQ(text().name, "ユウ[N]■");
    EXPECT_EQ(LastPage().text, "ページ5◆");
}

TEST_F(MessageText, RunTimePairWritesTheSubstitutedTextBackForTheName) {
    Show("N = 5\nSETREPLACETEXT \"ユウ\", \"ゆう\"\n【ユウ[N]■】\nページ[N]■ユウ");
    EXPECT_EQ(text().name, "ゆう5■");
    EXPECT_EQ(LastPage().text, "ページ5◆ゆう");
}

// A second of voice.
void WriteVoice(vgtest::AdvHarness& h, const std::string& name) {
    const auto tone = audiotest::EncodeVorbisTone(1, 44100, 44100, 440.0, 0.5);
    ASSERT_FALSE(tone.empty());
    h.WriteDataFile(name, std::string(tone.begin(), tone.end()));
}

// A voiced page in dramatic mode shows no text, closes the window and ends by itself when the
// voice ends; an unvoiced page shows as usual.
TEST_F(MessageText, DramaticModeHidesAVoicedPageUntilItsVoiceEnds) {
    g_GlobalConfig->dramaticMode = 1;
    WriteVoice(h, "voice\\v1.ogg");
    Show("【ユウ,v1】\n声だけ\n\nNEXT_PAGE = 1\n");
    advrec::RecordingText& t = text();
    EXPECT_TRUE(t.hidden);
    EXPECT_EQ(LastPage().text, "");
    EXPECT_FALSE(t.open);
    EXPECT_EQ(t.calls.back(), "SetNameImage");
    EXPECT_EQ(t.name, "");
    EXPECT_EQ(backlog().lines[1].text, "声だけ");
    Run(40);
    EXPECT_EQ(Var("NEXT_PAGE"), 0.0);  // no click, no auto mode: the voice still speaks
    int frames = 0;
    while (Var("NEXT_PAGE") == 0.0 && frames < 60) frames += Run(1);
    EXPECT_EQ(Var("NEXT_PAGE"), 1.0);
    EXPECT_EQ(MainSounds()->voice.IsPlaying(), false);
}

TEST_F(MessageText, DramaticModeShowsAnUnvoicedPageAsUsual) {
    g_GlobalConfig->dramaticMode = 1;
    Show("【ユウ】\n声なし");
    EXPECT_FALSE(text().hidden);
    EXPECT_TRUE(text().open);
    EXPECT_EQ(LastPage().text, "声なし");
    EXPECT_EQ(text().name, "ユウ");
}

// A voice plays with its character's factor; while skipping the page shows and no voice plays.
TEST_F(MessageText, VoicePlaysWithItsFactorUnlessSkipping) {
    WriteVoice(h, "voice\\aki_01.ogg");
    SystemLayout l = Speakers();
    l.voiceCharacters[3] = {"aki", 80.0f};
    g_GlobalConfig->characterVoiceVolume[3] = 50;
    StartWith(l, "【アキ,aki_01】\n一\n\n【アキ,aki_01】\n二");
    Run(1);
    CSoundObjects* sounds = MainSounds();
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(sounds->voice.voiceName, "voice\\aki_01.ogg");
    EXPECT_FLOAT_EQ(sounds->voice.voice.gain, 0.4f);
    EXPECT_TRUE(sounds->voice.IsPlaying());

    sounds->voice.Stop();
    sounds->voice.voiceName.clear();
    g_GlobalConfig->skipMode = 1;  // unread text may be skipped
    engine().skipMode = 1;
    Run(2);
    EXPECT_EQ(text().pages.back().text, "二");
    EXPECT_EQ(sounds->voice.voiceName, "");
    EXPECT_EQ(engine().GetLastVoiceName(), "voice\\aki_01.ogg");
}

TEST(VoiceVolume, FirstKeywordInTheLowerCasedFileNameGivesTheFactor) {
    advrec::RecordedSession s;
    SystemLayout l;
    l.voiceCharacters[1] = {"", 10.0f};  // an empty keyword never matches
    l.voiceCharacters[3] = {"aki", 80.0f};
    l.voiceCharacters[4] = {"a", 30.0f};
    s.StartWith(l, "");
    g_GlobalConfig->characterVoiceVolume[3] = 50;
    g_GlobalConfig->characterVoiceVolume[4] = 100;
    const struct {
        const char* path;
        float factor;
    } rows[] = {
        {"voice\\AKI_01.ogg", 0.4f},     // upper case in the file name
        {"VOICE\\aKi\\x.ogg", 1.0f},     // only the file-name part counts
        {"voice\\bob_a.ogg", 0.3f},      // the later keyword
        {"voice\\zzz.ogg", 1.0f},
    };
    for (const auto& r : rows) EXPECT_FLOAT_EQ(s.engine().GetVoiceVolume(r.path), r.factor) << r.path;
}

TEST(StripTextTags, LeavesOutEveryTagAndStaysBounded) {
    EXPECT_EQ(StripTextTags("a<RUBY text=\"x\">漢</RUBY>b<unclosed"), "a漢b");
    EXPECT_EQ(StripTextTags("<>x<<y>z"), "xz");
    const std::string big(5000, 'q');
    EXPECT_EQ(StripTextTags(big).size(), 4095u);
    std::string kana;
    for (int i = 0; i < 2100; ++i) kana += "あ";
    EXPECT_EQ(StripTextTags(kana).size(), 4094u);  // never half a character
}

// A paragraph whose variables grow it past a page is cut at a character boundary, not overrun.
TEST_F(MessageText, GrowingSubstitutionsAreCutToAPage) {
    std::string line = "V = -1234567890123\n";
    std::string page;
    for (int i = 0; i < 60; ++i) page += "あ[V]";
    for (int i = 0; i < 6; ++i) line += page + "\n";
    Show(line);
    const std::string& shown = LastPage().text;
    EXPECT_LE(shown.size(), 4096u);
    EXPECT_GT(shown.size(), 4000u);
    EXPECT_EQ(shown.substr(0, 16), "あ-1234567890123");
    EXPECT_EQ(SjisCutLength(shown, shown.size()), shown.size());  // no half character at the end
}

}  // namespace
