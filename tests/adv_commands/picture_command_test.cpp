// Backgrounds and event pictures (cross-fade pixels, waits, FAST forms), effect pictures, the
// standing characters' arrangement, the generic layer commands and the layer number guard, run
// through the game loop with the real image layers.
#include <string>

#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "tests/adv_commands/commands_fixture.h"

namespace advcmd {
namespace {

// Writes two 8x8 solid pictures, red and blue, before each test, so scripts can load them by bare
// name.
class PictureCommands : public CommandsTest {
protected:
    PictureCommands() {
        WritePicture("red.png", 8, 8, kRed);
        WritePicture("blue.png", 8, 8, kBlue);
    }
    // A layer slot's record counts as used when its first byte is 1; the release, fade-out and
    // effect tests expect it back at 0.
    bool RecordUsed(int n) const { return g_GameData->GetLayerRecord(n)[0] == 1; }
};

TEST_F(PictureCommands, EventPictureFadesTheOldOneAwayAboveTheNewAndWaits) {
    Start("CG \"blue.png\"\nA = 1\nCG \"red.png\"\nB = 1\n");
    EXPECT_EQ(FramesUntil("A", 1, 200), 90);  // the event-picture wait, this frame counted
    EXPECT_EQ(Pixel(2, 2), 0x0000FFu);
    Run(30);  // halfway through the old picture's 60-frame fade-out
    // Halfway through, the old blue picture at half opacity lies over the new red one, so the red
    // and blue channels both sit near 128 of 255, within 6.
    const uint32_t mid = Pixel(2, 2);
    EXPECT_NEAR(Channel(mid, 16), 128, 6);
    EXPECT_NEAR(Channel(mid, 0), 128, 6);
    EXPECT_EQ(FramesUntil("B", 1, 200), 59);  // the second CG's wait ends 90 frames after it began
    // One more frame lets the finished fade leave only the red picture on screen.
    Run(1);
    EXPECT_EQ(Pixel(2, 2), 0xFF0000u);
    EXPECT_EQ(TasksOfKind(53), 1);  // the old picture deleted itself
    EXPECT_EQ(Layer(0)->GetFileName(), "red.png");
}

TEST_F(PictureCommands, EventPictureOnABlackScreenReplacesAtOnceAndGoesOn) {
    // After BLACK, neither CG fades or waits: both run, and DONE is set within the first frame.
    Start("BLACK\nCG \"blue.png\"\nCG \"red.png\"\nDONE = 1\n");
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(TasksOfKind(53), 1);
    EXPECT_EQ(Layer(0)->GetFileName(), "red.png");
}

TEST_F(PictureCommands, BackgroundTakesPlacementAndResumesWithTheNextLine) {
    Start("SETBGLAYER 2\nBG \"red.png\", 100, 50, 200, 200\nX = 5\n");
    // BG holds the script for 60 frames before X = 5 runs.
    EXPECT_EQ(FramesUntil("X", 5, 100), 60);
    EXPECT_TRUE(EngineBoxes().empty());
    ASSERT_NE(Layer(2), nullptr);
    EXPECT_TRUE(RecordUsed(2));
    // The two 200s scale the picture to twice its size: 8 pixels starting at (100, 50) cover x
    // 100..115 and y 50..65, so (115, 65) is red and (117, 67) lies past the edge.
    EXPECT_EQ(Pixel(100, 50), 0xFF0000u);
    EXPECT_EQ(Pixel(115, 65), 0xFF0000u);  // 8 pixels at twice the size
    EXPECT_EQ(Pixel(117, 67), 0x000000u);
}

TEST(PictureWaits, FastFormsWaitForWhatTheCounterStillHolds) {
    struct Case {
        const char* script;
        int frames;  // until DONE, the first frame counted
    } cases[] = {
        {"CG \"red.png\"\nCGFAST \"blue.png\"\nDONE = 1", 90},        // a finished wait leaves 1
        {"CHARA 1, \"red.png\"\nBGFAST \"blue.png\"\nDONE = 1", 60},  // CHARA leaves 60
        {"WAIT 3\nCGFAST \"red.png\"\nDONE = 1", 3},                  // a finished WAIT leaves 0
        {"SETBGWAITTIME 5\nBG \"red.png\"\nDONE = 1", 5},
        {"SETCGWAITTIME 0\nCG \"red.png\"\nDONE = 1", 1},
        {"CG\nDONE = 1", 90},  // no file: the command only waits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A fresh harness for each case keeps one script's waits and layers out of the next one.
        vgtest::AdvHarness run;
        WritePictureTo(run, "red.png", 4, 4, kRed);
        WritePictureTo(run, "blue.png", 4, 4, kBlue);
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(std::string(c.script) + "\n")));
        int frames = 0;
        while (frames < 300 && run.engine()->GetVariable("DONE") != 1.0) frames += run.RunFrames(1);
        EXPECT_EQ(frames, c.frames);
    }
}

TEST_F(PictureCommands, EffectPictureAddsOverTheScreenAndIsRemovedWhenEffectsAreLow) {
    Start("EFFECT \"red.png\"\nWAIT 5\nEFFECT \"blue.png\"\nDONE = 1\n");
    Run(1);
    // EFFECT uses layer slot 30; its priority of 3030 follows the 3000-plus-slot pattern that slot
    // 3 (3003) and slot 7 (3007) show elsewhere.
    CAdvLayer* effect = Real(30);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->blendKind, 1);
    EXPECT_FLOAT_EQ(effect->scaleX, 640.0f / 8.0f);  // stretched over the screen
    EXPECT_EQ(effect->GetPriority(), 3030.0f);
    // With effectMode raised to 2 before the second EFFECT, the test expects that command to
    // remove the first effect layer, clear its record and leave no kind-53 task, while the script
    // still reaches DONE.
    g_GlobalConfig->effectMode = 2;
    Run(6);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(Layer(30), nullptr);
    EXPECT_EQ(TasksOfKind(53), 0);
    EXPECT_FALSE(RecordUsed(30));
}

TEST_F(PictureCommands, CharactersSpreadEvenlyAndSlideToTheirNewPlaces) {
    // On a screen 800 wide, three characters spread evenly stand at 800/4 steps, giving 200, 400
    // and 600; four stand at 800/5 steps, giving 160, 320, 480 and 640.
    h.main().screenWidth = 800;
    Start(
        "CHARA 1, \"red.png\"\nCHARA 2, \"red.png\"\nCHARA 3, \"red.png\"\nWAIT 40\n"
        "CHARA 4, \"red.png\"\nWAIT 40\nCHARA 2, \"\"\n");
    // Base X of every filled slot from 0 to 127, in slot order.
    auto bases = [&] {
        std::vector<float> out;
        for (int n = 0; n < 128; ++n)
            if (IAdvLayer* l = Layer(n)) out.push_back(l->GetBaseX());
        return out;
    };
    Run(1);
    EXPECT_EQ(bases(), (std::vector<float>{200, 400, 600}));
    EXPECT_NE(Real(1)->moveX, 0.0f);  // still on screen where it stood, sliding
    EXPECT_EQ(Real(3)->moveX, 0.0f);  // the one just placed
    // After WAIT 40 the fourth character arrives and all four are spread again.
    Run(40);
    EXPECT_EQ(bases(), (std::vector<float>{160, 320, 480, 640}));
    EXPECT_EQ(Real(1)->anchor, 1);
    // Character 2 with an empty name is taken off: its slot and record are emptied and the other
    // three spread back to the three-way places.
    Run(40);
    EXPECT_EQ(bases(), (std::vector<float>{200, 400, 600}));
    EXPECT_EQ(Layer(2), nullptr);
    EXPECT_FALSE(RecordUsed(2));
    EXPECT_TRUE(RecordUsed(4));
}

TEST_F(PictureCommands, CharacterPathComesFromItsRecordLowerCased) {
    // The file on disk is all lower case, so the mixed-case folder, name, size, clothes and file
    // arguments must be joined with backslashes and lowered to reach it.
    WritePicture("chara\\aki\\m\\uni\\face.png", 4, 4, kRed);
    Start(
        "CHARA_FOLDER 1, \"Chara\"\nCHARA_NAME 1, \"Aki\"\nCHARA_SIZE 1, \"M\", 10, 20\n"
        "CHARA_CLOTHES 1, \"Uni\"\nCHARA 1, \"Face.PNG\", 5, 6, 50, 25, 90\n");
    Run(1);
    CAdvLayer* layer = Real(1);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetFileName(), "chara\\aki\\m\\uni\\face.png");
    // The stand position is the CHARA_SIZE offset plus the CHARA coordinates: 10 + 5 = 15 and 20 +
    // 6 = 26.
    EXPECT_EQ(layer->standX, 15.0f);
    EXPECT_EQ(layer->standY, 26.0f);
    // CHARA's scale arguments are percentages: 50 gives 0.5 and 25 gives 0.25.
    EXPECT_FLOAT_EQ(layer->scaleX, 0.5f);
    EXPECT_FLOAT_EQ(layer->scaleY, 0.25f);
    EXPECT_EQ(layer->angle, 90.0f);
    EXPECT_TRUE(EngineBoxes().empty());
}

TEST_F(PictureCommands, CharaOffFadesEveryCharacterButNotOtherLayers) {
    Start("LAYERLOAD 0, \"blue.png\"\nCHARA 1, \"red.png\"\nCHARA 5, \"red.png\"\nCHARAOFF\n");
    Run(1);
    EXPECT_NE(Layer(0), nullptr);
    EXPECT_EQ(Layer(1), nullptr);
    EXPECT_EQ(Layer(5), nullptr);
    EXPECT_EQ(TasksOfKind(53), 3);  // the two characters still fade out
    // Within 31 more frames both fading characters are gone and only layer 0's task remains.
    Run(31);
    EXPECT_EQ(TasksOfKind(53), 1);
}

TEST_F(PictureCommands, LayerFieldCommands) {
    Start(
        "LAYERLOAD 1, \"red.png\", 30, 40, 200, 300, 45\n"
        "LAYERCOLOR 1, 50, 25, 100\nLAYERALPHA 1, 40\nLAYERSHAKE 1, 20, 3\nLAYERMOTION 1, 4\n"
        "LAYERPLAYSPEED 1, 150\nLAYERMODE 1, 3\nLAYERMODE 1, 5\n"
        "LAYERLOAD 2, \"red.png\"\nLAYERPOSITION 2, 7, 8\n");
    Run(1);
    CAdvLayer* one = Real(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->baseX, 30.0f);
    EXPECT_EQ(one->baseY, 40.0f);
    // Size arguments are percentages (200 gives 2.0, 300 gives 3.0); the colour arguments and
    // alpha are divided by 100 (50 gives 0.5, 25 gives 0.25, 40 gives 0.4); play speed 150 gives
    // 1.5.
    EXPECT_FLOAT_EQ(one->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(one->scaleY, 3.0f);
    EXPECT_EQ(one->angle, 45.0f);
    EXPECT_FLOAT_EQ(one->red, 0.5f);
    EXPECT_FLOAT_EQ(one->green, 0.25f);
    EXPECT_FLOAT_EQ(one->blue, 1.0f);
    EXPECT_FLOAT_EQ(one->alpha, 0.4f);
    EXPECT_EQ(one->shakeFrames, 19);  // the layer counted one frame
    EXPECT_EQ(one->shakeAmplitude, 3);
    EXPECT_EQ(one->motion, 4);
    EXPECT_FLOAT_EQ(one->playSpeed, 1.5f);
    EXPECT_EQ(one->blendKind, 6);  // mode 3 is the inverted source; mode 5 changed nothing
    EXPECT_EQ(Real(2)->baseX, 7.0f);
    // LAYERPOSITION sets the place with easing 0 on the move track.
    EXPECT_EQ(Real(2)->moveTrack.easing, 0);
}

TEST(LayerModes, ModesZeroToFourGiveTheirBlendKindsAndOthersNothing) {
    const int expected[] = {0, 1, 2, 6, 7, 7, 7};  // after modes 0..4, then 5 and -1
    const char* modes[] = {"0", "1", "2", "3", "4", "5", "-1"};
    vgtest::AdvHarness run;
    WritePictureTo(run, "red.png", 4, 4, kRed);
    std::string script = "LAYERLOAD 0, \"red.png\"\n";
    for (const char* m : modes) script += std::string("LAYERMODE 0, ") + m + "\nWAIT 2\n";
    ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(script)));
    // expected[i] pairs with modes[i], so a failure message names the mode that was just applied;
    // modes 5 and -1 leave the 7 that mode 4 set.
    for (int i = 0; i < 7; ++i) {
        run.RunFrames(1);
        EXPECT_EQ(dynamic_cast<CAdvLayer*>(run.engine()->LayerAt(0))->blendKind, expected[i]) << modes[i];
    }
}

TEST_F(PictureCommands, FadeInWhileEffectsAreSkippedTakesAQuarter) {
    // effectMode 1 makes LAYERFADEIN take a quarter of its frames: 40 / 4 = 10.
    g_GlobalConfig->effectMode = 1;
    Start("LAYERLOAD 1, \"red.png\"\nLAYERFADEIN 1, 40\n");
    Run(1);
    CAdvLayer* layer = Real(1);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->fadeTotal, 10.0f);
    EXPECT_EQ(layer->GetPriority(), 3001.1f);  // raised
}

TEST_F(PictureCommands, ReleaseAndFadeOutEmptyTheSlotAndClearTheRecord) {
    Start("LAYERLOAD 1, \"red.png\"\nLAYERLOAD 2, \"red.png\"\nWAIT 2\nLAYERRELEASE 1\nLAYERFADEOUT 2, 5\n");
    Run(1);
    EXPECT_TRUE(RecordUsed(1));
    EXPECT_TRUE(RecordUsed(2));
    // Once WAIT 2 ends, LAYERRELEASE empties slot 1 and its record at once; LAYERFADEOUT empties
    // slot 2 and its record too, while its task fades for 5 more frames.
    Run(2);
    EXPECT_EQ(Layer(1), nullptr);
    EXPECT_EQ(Layer(2), nullptr);
    EXPECT_FALSE(RecordUsed(1));
    EXPECT_FALSE(RecordUsed(2));
    EXPECT_EQ(TasksOfKind(53), 1);  // layer 2 fades out
    Run(6);
    EXPECT_EQ(TasksOfKind(53), 0);
}

TEST_F(PictureCommands, PathCommandsPushTheirPointsAfterAStartingOne) {
    Start(
        "LAYERLOAD 1, \"red.png\"\nLAYERMOVEPASS 1, 3, 10, 100, 0, 20, 50, 60\n"
        "LAYERZOOMPASS 1, 0, 30, 200, 50\nLAYERLOOPANGLEPASS 1, 0, 12, 90\n"
        "LAYERLOAD 2, \"red.png\"\nLAYER_MOVE 2, 1500, 1, 2, 3, 4, 0\n"
        "LAYERMOVEPASS 9, 0, 10, 100, 0\n");
    Run(1);
    const CAdvLayer* one = Real(1);
    // LAYERMOVEPASS puts a starting point at frame 0 before its two given points, giving three;
    // the first given point is (100, 0) at frame 10 and the second is (50, 60) at frame 20, with 3
    // as the curve kind.
    ASSERT_EQ(one->movePath.points.size(), 3u);
    EXPECT_EQ(one->movePath.points[0].frames, 0.0f);
    EXPECT_EQ(one->movePath.points[2].frames, 20.0f);
    EXPECT_EQ(one->movePath.points[2].v[1], 60.0f);
    EXPECT_EQ(one->movePath.curveKind, 3);
    ASSERT_EQ(one->zoomPath.points.size(), 2u);
    // Zoom values are percentages: 200 gives 2.0 and 50 gives 0.5.
    EXPECT_FLOAT_EQ(one->zoomPath.points[1].v[0], 2.0f);
    EXPECT_FLOAT_EQ(one->zoomPath.points[1].v[1], 0.5f);
    ASSERT_EQ(one->anglePath.points.size(), 2u);
    EXPECT_EQ(one->anglePath.loop, 1);
    const CAdvLayer* two = Real(2);
    // LAYER_MOVE 2, 1500, 1, 2, 3, 4 gives a start point at (1, 2) and an end point at (3, 4),
    // whose frames field holds 100 for the 1500 argument.
    ASSERT_EQ(two->movePath.points.size(), 2u);
    EXPECT_EQ(two->movePath.points[0].v[0], 1.0f);
    EXPECT_EQ(two->movePath.points[1].frames, 100.0f);
    EXPECT_EQ(two->movePath.points[1].v[1], 4.0f);
    EXPECT_TRUE(EngineBoxes().empty());  // the path on empty slot 9 does nothing
}

TEST_F(PictureCommands, LayerChangeCrossFadesAndEffectLayersCarryTheirEffect) {
    Start(
        "LAYERLOAD 3, \"red.png\"\nWAIT 2\nLAYERCHANGE 3, \"Blue.png\"\nLAYEREFFECT 7, 2, 1, 2, 3\n"
        "LAYEREFFECT 8, 1, 5, 9\n");
    Run(3);
    CAdvLayer* layer = Real(3);
    ASSERT_NE(layer, nullptr);
    // LAYERCHANGE lowers the new name too, and keeps the old sprite for the cross-fade.
    EXPECT_EQ(layer->GetFileName(), "blue.png");
    EXPECT_NE(layer->oldSprite, nullptr);
    // The name is stored as text one byte into layer 3's record, just after its used byte.
    EXPECT_EQ(g_GameData->GetText(gameblock::kLayerRecords + 3 * gameblock::kLayerSize + 1, 256), "blue.png");
    ASSERT_NE(Real(7), nullptr);  // an effect layer without a picture
    EXPECT_EQ(Real(7)->sprite, nullptr);
    EXPECT_EQ(Real(7)->GetPriority(), 3007.0f);
    EXPECT_TRUE(RecordUsed(7));
    EXPECT_EQ(TasksOfKind(53), 3 + 5);  // three layers and the dust of layer 8 (its first value)
}

TEST(LayerNumbers, NumbersOutsideTheSlotsAreRefusedWithTheReport) {
    const char* scripts[] = {
        "CHARA 128, \"red.png\"",
        "CHARA -1, \"red.png\"",
        "LAYERLOAD 128, \"red.png\"",
        "LAYERFADEIN 200, 10",
        "LAYERMOVEPASS -5, 0, 10, 5, 5",
        "SETCGLAYER 300",
        "LAYER_MOVEPASS_ADD 999, 0, 10, 1, 1",
        "SCREENFILTERGAUSS 128, 2",
        "CHARA_NAME 128, \"x\"",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        vgtest::AdvHarness run;
        WritePictureTo(run, "red.png", 4, 4, kRed);
        // DONE = 1 follows each out-of-range command, so reaching it would show that the script
        // went on.
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(std::string(script) + "\nDONE = 1\n")));
        run.RunFrames(2);
        const auto boxes = EngineBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        // The single box must carry the engine's report that the layer count was exceeded.
        EXPECT_NE(boxes[0].find("レイヤ総数を超えています"), std::string::npos);
        EXPECT_EQ(TasksOfKind(53), 0);
        EXPECT_NE(run.engine()->GetVariable("DONE"), 1.0);  // the report stops the script
    }
}

}  // namespace
}  // namespace advcmd
