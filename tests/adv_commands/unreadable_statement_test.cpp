// Statements a maker gets wrong in ways the game used to pass over in silence: a choice with a
// comma and no option after it or an empty option (it waited for ever, invisible), a LAYERLOAD
// without the comma after its number (the picture never showed), music or a sound the engine
// cannot play (music, sound effects, background sounds and voices alike). Each now gives a box
// with the scenario's file and line; a sound's box names the file and why, and the game goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plat.h"
#include "platform/sys/test_hooks.h"
#include "tests/adv_commands/commands_fixture.h"
#include "tests/support/audio_encode.h"

namespace advcmd {
namespace {

// A WAV file whose format tag the mixer does not take (2: ADPCM).
std::string AdpcmWav() {
    std::vector<uint8_t> wav = audiotest::MakeWav(1, 8000, 16, std::vector<int>(64, 0));
    wav[20] = 2;  // the format chunk's tag
    return std::string(wav.begin(), wav.end());
}

TEST(UnreadableStatements, EachSaysSoInABoxWithItsLine) {
    struct Case {
        const char* what;
        const char* script;
        const char* box;   // a part of the box (Shift-JIS, as the engine writes it)
        const char* line;  // the line the box names
        bool stops;        // the script stops there (a sound's box lets it go on)
    };
    const std::string pcm32 = [] {
        auto wav = audiotest::MakeWav(1, 8000, 32, std::vector<int>(64, 1 << 20));
        return std::string(wav.begin(), wav.end());
    }();
    const Case cases[] = {
        {"a comma and no option", "X = 1\nSELECT V,\nY = 1\n", "SELECT命令の','の後に選択肢がありません",
         "(2行目)", true},
        {"an empty option", "SELECT V, \"はい\", \"\"\nY = 1\n", "SELECT命令に空の選択肢があります",
         "(1行目)", true},
        {"LAYERLOAD without its comma", "X = 1\nX = 2\nLAYERLOAD 10 \"pic.png\", 100, 100\nY = 1\n",
         "','がありません", "(3行目)", true},
        {"music that is text", "X = 1\nBGM \"bgm\\text.ogg\"\nY = 1\n",
         "BGM命令の音声ファイル\"bgm\\text.ogg\"を再生できません（unknown sound format）", "(2行目)", false},
        {"a WAV form the mixer does not take", "SE \"se\\adpcm.wav\"\nY = 1\n",
         "SE命令の音声ファイル\"se\\adpcm.wav\"を再生できません（WAVE data is neither PCM nor floating "
         "point）",
         "(1行目)", false},
        // The reason is this file's, not the one before it (the last case's ADPCM).
        {"a missing voice", "X = 1\nVOICE \"g9\"\nY = 1\n",
         "VOICE命令の音声ファイル\"voice\\g9.ogg\"を再生できません（ファイルがありません）", "(2行目)",
         false},
        {"a background sound that is text", "BGSE \"bgm\\text.ogg\"\nY = 1\n",
         "BGSE命令の音声ファイル\"bgm\\text.ogg\"を再生できません（unknown sound format）", "(1行目)", false},
        {"a background H sound in a WAV form the mixer does not take",
         "X = 1\nX = 2\nBGHSE \"se\\adpcm.wav\"\nY = 1\n",
         "BGHSE命令の音声ファイル\"se\\adpcm.wav\"を再生できません（WAVE data is neither PCM nor floating "
         "point）",
         "(3行目)", false},
        {"a background voice that is text", "BGVOICE \"text\"\nY = 1\n",
         "BGVOICE命令の音声ファイル\"voice\\text.ogg\"を再生できません（unknown sound format）", "(1行目)",
         false},
        // A picture's box names the statement's line and what is wrong with the file.
        {"a picture that is a text file", "X = 1\nLAYERLOAD 10, \"mika.png\", 0, 0\nY = 1\n",
         "mika.png\" is not a picture: its content is no PNG, JPEG, BMP or TIFF, nor a movie", "(2行目)",
         false},
        {"a picture named outside the data folder",
         "X = 1\nX = 2\nLAYERLOAD 10, \"pictures\\..\\..\\outside.png\", 0, 0\nY = 1\n",
         "\"pictures\\..\\..\\outside.png\" is outside the data folder and is not read", "(3行目)", false},
        {"music named outside the data folder", "BGM \"..\\..\\outside.ogg\"\nY = 1\n",
         "BGM命令の音声ファイル\"..\\..\\outside."
         "ogg\"を再生できません（データフォルダの外を指しているので読みません）",
         "(1行目)", false},
        {"32-bit PCM plays", "SE \"se\\wide.wav\"\nY = 1\n", "", "", false},
        {"a voice that plays", "VOICE \"wide\"\nBGSE \"se\\wide.wav\"\nY = 1\n", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::test::ClearMessageBoxes();
        vgtest::AdvHarness run;
        WritePictureTo(run, "pic.png", 8, 8, 0xFFFFFFFFu);
        run.WriteDataFile("bgm/text.ogg", "this is no sound\n");
        run.WriteDataFile("se/adpcm.wav", AdpcmWav());
        run.WriteDataFile("se/wide.wav", pcm32);
        run.WriteDataFile("voice/wide.ogg", pcm32);
        run.WriteDataFile("voice/text.ogg", "this is no sound\n");
        run.WriteDataFile("mika.png", "This is a text file, saved with a picture's name.\n");
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(c.script)));
        run.RunFrames(3);
        const std::vector<std::string> boxes = EngineBoxes();
        if (*c.box == '\0') {
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
            EXPECT_NE(boxes[0].find(c.line), std::string::npos) << boxes[0];
        }
        EXPECT_EQ(run.engine()->GetVariable("Y"), c.stops ? 0.0 : 1.0);
    }
}

}  // namespace
}  // namespace advcmd
