// The music, sound and voice commands in the headless game loop: what the players play, what the
// game record remembers, and the sounds started again from the record.
#include <string>

#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "media/sound/sound_objects.h"
#include "platform/plat.h"
#include "tests/adv_commands/commands_fixture.h"
#include "tests/support/audio_encode.h"

namespace advcmd {
namespace {

// Writes the nine sound files before each test, so every command in these tests finds its file in
// the data folder.
class SoundCommands : public CommandsTest {
protected:
    SoundCommands() {
        for (const char* name : {"bgm/a.wav", "bgm/b.wav", "se/rain.wav", "se/wind.wav", "se/h.wav", "se/click.wav",
                                 "voice/ak01.ogg", "voice/ak02.ogg", "voice/bg01.ogg"})
            WriteSound(name);
    }
    // Two seconds of a quiet constant level (a WAV, whatever the extension says: the platform
    // reads the content).
    void WriteSound(const std::string& name) {
        // 88200 samples at 44100 Hz, mono and 16-bit, give two seconds at a constant level of
        // 1000.
        const auto bytes = audiotest::MakeWav(1, 44100, 16, std::vector<int>(88200, 1000));
        h.WriteDataFile(name, std::string(bytes.begin(), bytes.end()));
    }
    static CSoundObjects& Sounds() { return *MainSounds(); }
    // Each remembered sound in the record starts with a flag byte; the tests below find the name
    // from the next byte, the loop flag at +257 and the loop position as an int at +258.
    static bool Remembered(size_t at) { return g_GameData->block()[at] != 0; }
    static std::string RememberedName(size_t at) { return g_GameData->GetText(at + 1, 256); }
    std::vector<std::string> Errors() const { return EngineBoxes(); }
};

// "BGM\\A.wav" is stored lower-cased with loop position 1000. Run(6) passes the WAIT 5, so BGM ""
// clears the flag and the name and sets the fade target to 0. The player stops only once 130 more
// frames have let the fade end.
TEST_F(SoundCommands, BgmPlaysRemembersWithItsLoopPositionAndAnEmptyNameFadesItOutAndForgetsIt) {
    Start("BGM \"BGM\\A.wav\", 1000\nWAIT 5\nBGM \"\"\nWAIT 1000\n");
    Run(2);
    CBGM& bgm = Sounds().bgm;
    EXPECT_EQ(bgm.currentName, "bgm\\a.wav");  // lower-cased
    EXPECT_TRUE(bgm.IsPlaying());
    EXPECT_EQ(bgm.loopPosition, 1000);
    EXPECT_TRUE(Remembered(gameblock::kSavedBgm));
    EXPECT_EQ(RememberedName(gameblock::kSavedBgm), "bgm\\a.wav");
    EXPECT_EQ(g_GameData->block()[gameblock::kSavedBgm + 257], 1);
    EXPECT_EQ(g_GameData->GetInt(gameblock::kSavedBgm + 258), 1000);

    Run(6);
    EXPECT_FALSE(Remembered(gameblock::kSavedBgm));
    EXPECT_EQ(bgm.currentName, "");
    EXPECT_EQ(bgm.Current().fadeTarget, 0.0f);
    Run(130);
    EXPECT_FALSE(bgm.IsPlaying());
}

// Repeating a name keeps the same channel, and the position has moved on. Another BGSE name moves
// to a new channel and is remembered, and BGMONCE stores a loop flag of 0.
TEST_F(SoundCommands, TheSameBgmOrBgseNameGoesOnAndAnotherNameReplacesIt) {
    Start("BGM \"bgm\\a.wav\"\nBGSE \"se\\rain.wav\"\nWAIT 10\n"
          "BGM \"bgm\\a.wav\"\nBGSE \"se\\rain.wav\"\nWAIT 10\n"
          "BGSE \"se\\wind.wav\"\nBGMONCE \"bgm\\b.wav\"\nWAIT 1000\n");
    Run(2);
    CBGM& bgm = Sounds().bgm;
    CBackgroundSE& bgse = Sounds().backgroundSe;
    const int bgmChannel = bgm.current, bgseChannel = bgse.current;
    const int64_t bgmAt = plat::SoundGetPosition(bgm.Current().handle);
    Run(12);
    EXPECT_EQ(bgm.current, bgmChannel);
    EXPECT_EQ(bgse.current, bgseChannel);
    EXPECT_GT(plat::SoundGetPosition(bgm.Current().handle), bgmAt);  // not from the top again
    Run(10);
    EXPECT_NE(bgse.current, bgseChannel);
    EXPECT_EQ(bgse.currentName, "se\\wind.wav");
    EXPECT_EQ(RememberedName(gameblock::kSavedBgse), "se\\wind.wav");
    EXPECT_EQ(bgm.currentName, "bgm\\b.wav");
    EXPECT_EQ(g_GameData->block()[gameblock::kSavedBgm + 257], 0);  // BGMONCE: no loop
}

// Each kind runs in its own harness. Two frames in, the sound plays; four frames later, the WAIT 3
// has passed and the empty name has stopped it. For BGHSE, a fade target of 1.0 stands for
// playing.
TEST(SoundCommandKinds, EveryKindPlaysOnItsPlayerAndAnEmptyNameStopsIt) {
    struct Case {
        const char* play;
        const char* stop;
        bool (*playing)();
    } cases[] = {
        {"SE \"se\\click.wav\"", "SE \"\"", [] { return MainSounds()->se.IsSounding(); }},
        {"LOOPSE \"se\\click.wav\"", "LOOPSE \"\"", [] { return MainSounds()->se.IsSounding(); }},
        {"HSE \"se\\h.wav\"", "HSE \"\"", [] { return MainSounds()->hse.IsSounding(); }},
        {"VOICE \"ak01\"", "VOICE \"\"", [] { return MainSounds()->voice.IsPlaying(); }},
        {"BGHSE \"se\\h.wav\"", "BGHSE \"\"", [] { return MainSounds()->backgroundHse.Current().fadeTarget == 1.0f; }},
        {"BGVOICE \"bg01\"", "BGVOICE \"\"", [] { return MainSounds()->voice.background.IsSounding(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.play);
        vgtest::AdvHarness run;
        // Only the four files these cases use are written.
        const auto bytes = audiotest::MakeWav(1, 44100, 16, std::vector<int>(88200, 1000));
        for (const char* name : {"se/click.wav", "se/h.wav", "voice/ak01.ogg", "voice/bg01.ogg"})
            run.WriteDataFile(name, std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(std::string(c.play) + "\nWAIT 3\n" + c.stop + "\nWAIT 1000\n")));
        run.RunFrames(2);
        EXPECT_TRUE(c.playing());
        run.RunFrames(4);
        EXPECT_FALSE(c.playing());
    }
}

// "AK01" keeps its case and gains the voice folder and .ogg. Keyword "ak" matches it regardless of
// case and anywhere in the name, as "xAKx" shows. Its volume 80 times the config's 50 for that
// slot gives 0.8 * 0.5 = 0.4. The background voice is not scaled and stays at 1.0.
TEST_F(SoundCommands, VoicesPlayFromTheVoiceFolderAtTheirCharactersVolume) {
    Start("VOICE \"AK01\"\nBGVOICE \"bg01\"\nWAIT 1000\n");
    CAdvScript* engine = h.engine();
    engine->voiceCharacters[0] = {"zz", 10.0f};
    engine->voiceCharacters[1] = {"", 20.0f};  // an empty keyword matches nothing
    engine->voiceCharacters[2] = {"ak", 80.0f};
    g_GlobalConfig->characterVoiceVolume[2] = 50;
    Run(2);
    EXPECT_EQ(Sounds().voice.voiceName, "voice\\AK01.ogg");
    EXPECT_FLOAT_EQ(Sounds().voice.voice.gain, 0.4f);
    EXPECT_EQ(Sounds().voice.backgroundName, "voice\\bg01.ogg");
    EXPECT_FLOAT_EQ(Sounds().voice.background.gain, 1.0f);
    EXPECT_EQ(RememberedName(gameblock::kSavedBgv), "voice\\bg01.ogg");
    EXPECT_FLOAT_EQ(engine->GetVoiceVolume("voice\\sub\\xAKx.ogg"), 0.4f);
}

// A count of 5 over two names gives 5 % 2 = 1, so the second name, ak02, plays.
TEST_F(SoundCommands, VoiceTablePlaysTheNameAtTheCountModuloTheNames) {
    Start("VOICETABLE 5, \"ak01\", \"ak02\"\nDONE = 1\nWAIT 1000\n");
    Run(1);
    EXPECT_EQ(Sounds().voice.voiceName, "voice\\ak02.ogg");
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_TRUE(Errors().empty());
}

TEST(SoundCommandFaults, VoiceTablesThatWouldIndexOutsideTheirListAreRefused) {
    std::string many = "VOICETABLE 3";
    for (int i = 0; i < 65; ++i) many += ", \"ak01\"";
    // Four lists are refused: one with no names, one with a number for a name, a negative count
    // and a list of 65 names. Each plays nothing, raises one box and stops the script before DONE.
    for (const std::string& script : {std::string("VOICETABLE 3"), std::string("VOICETABLE 3, 4"),
                                      std::string("VOICETABLE -1, \"ak01\", \"ak02\""), many}) {
        SCOPED_TRACE(script);
        vgtest::AdvHarness run;
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(script + "\nDONE = 1\n")));
        run.RunFrames(2);
        EXPECT_EQ(MainSounds()->voice.voiceName, "");
        EXPECT_EQ(run.engine()->GetVariable("DONE"), 0.0);  // the script stopped
        ASSERT_EQ(EngineBoxes().size(), 1u);
    }
}

// A number where the file name belongs raises one box naming the command and stops the script. The
// BGM slot of the record stays unset.
TEST(SoundCommandFaults, ANameThatIsNoStringIsReportedAndOnlyBgmSkipsItsAction) {
    struct Case {
        const char* script;
        const char* message;
        bool bgmPlays;
    } cases[] = {
        {"BGM 5", "BGM命令にファイル名の指定がありません", false},
        {"BGMONCE 5", "BGM命令にファイル名の指定がありません", false},
        {"SE 5", "SE命令にファイル名の指定がありません", false},
        {"BGSE 5", "BGSE命令にファイル名の指定がありません", false},
        {"HSE 5", "HSE命令にファイル名の指定がありません", false},
        {"BGHSE 5", "BGHSE命令にファイル名の指定がありません", false},
        {"VOICE 5", "VOICE命令にファイル名の指定がありません", false},
        {"BGVOICE 5", "BGVOICE命令にファイル名の指定がありません", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        vgtest::AdvHarness run;
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(std::string(c.script) + "\nDONE = 1\n")));
        run.RunFrames(2);
        const auto boxes = EngineBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.message), std::string::npos);
        EXPECT_EQ(run.engine()->GetVariable("DONE"), 0.0);
        EXPECT_FALSE(g_GameData->block()[gameblock::kSavedBgm]);
    }
}

// Stopping the BGM, the BGHSE and the background voice leaves only the BGSE running. RestoreSounds
// must start the three again from the record, with loop position 300, and leave the running BGSE
// alone: its position keeps growing.
TEST_F(SoundCommands, RestoreSoundsStartsEveryRememberedSoundAgainAndLeavesOneStillSounding) {
    Start("BGM \"bgm\\a.wav\", 300\nBGSE \"se\\rain.wav\"\nBGHSE \"se\\h.wav\"\nBGVOICE \"bg01\"\nWAIT 1000\n");
    Run(3);
    CSoundObjects& s = Sounds();
    // Everything stops as a stage clearing stops it, but the background sound effect.
    plat::SoundStop(s.bgm.Current().handle);
    plat::SoundStop(s.backgroundHse.Current().handle);
    s.voice.StopBackground();
    const int64_t rainAt = plat::SoundGetPosition(s.backgroundSe.Current().handle);
    Run(1);
    ASSERT_FALSE(s.bgm.IsPlaying());
    h.engine()->RestoreSounds();
    Run(1);
    EXPECT_TRUE(s.bgm.IsPlaying());
    EXPECT_EQ(s.bgm.loopPosition, 300);
    EXPECT_TRUE(s.backgroundHse.IsPlaying());
    EXPECT_TRUE(s.voice.background.IsSounding());
    EXPECT_EQ(s.voice.backgroundName, "voice\\bg01.ogg");
    EXPECT_TRUE(s.backgroundSe.IsPlaying());
    EXPECT_GT(plat::SoundGetPosition(s.backgroundSe.Current().handle), rainAt);  // went on
}

// Each empty name cleared its record slot. Run(200) lets the fade-outs end, so anything playing
// after RestoreSounds would have been started by it.
TEST_F(SoundCommands, NothingRememberedRestoresNothing) {
    Start("BGM \"bgm\\a.wav\"\nBGM \"\"\nBGSE \"se\\rain.wav\"\nBGSE \"\"\nWAIT 1000\n");
    Run(200);
    h.engine()->RestoreSounds();
    Run(1);
    EXPECT_FALSE(Sounds().bgm.IsPlaying());
    EXPECT_FALSE(Sounds().backgroundSe.IsPlaying());
    EXPECT_FALSE(Sounds().voice.background.IsSounding());
}

}  // namespace
}  // namespace advcmd
