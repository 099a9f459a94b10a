// The frame loop: step order for each kind of frame, skipping, fades, shake and the overlay.
#include <climits>
#include <cmath>
#include <memory>

#include "core/base/messages.h"
#include "tests/core_app/app_fixture.h"

namespace apptest {
namespace {

using Log = std::vector<std::string>;

TEST_F(AppTest, FullFrameRunsInterpreterThenTasksThenSoundsThenDraw) {
    RecordingEngine engine;
    main_->advScript = &engine;
    g_EngineSeams.updateAllSounds = [] { g_Log.push_back("sounds"); };
    new RecordingTask();
    int presents = plat::PresentCount();
    main_->Frame(true);
    EXPECT_EQ(g_Log, (Log{"scan", "step", "update", "sounds", "skip?", "draw"}));
    EXPECT_EQ(main_->frameCount, 1);
    // The frame drawn is shown once the next one is updated, while the drawing threads finish it.
    EXPECT_EQ(plat::PresentCount(), presents);
    g_Log.clear();
    g_EngineSeams.updateAllSounds = [] {
        g_Log.push_back("sounds, " + std::to_string(plat::PresentCount()) + " shown");
    };
    main_->Frame(true);
    g_EngineSeams.updateAllSounds = nullptr;
    EXPECT_EQ(g_Log, (Log{"scan", "step", "update", "sounds, " + std::to_string(presents) + " shown", "skip?",
                          "draw"}));
    EXPECT_EQ(plat::PresentCount(), presents + 1);
}

TEST_F(AppTest, DrawOnlyFrameLeavesOutInterpreterAndUpdates) {
    RecordingEngine engine;
    main_->advScript = &engine;
    new RecordingTask();
    main_->countdown = 3;
    main_->timerStopped = 0;
    main_->Frame(false);
    EXPECT_EQ(g_Log, (Log{"skip?", "draw"}));
    EXPECT_EQ(main_->frameCount, 1);
    EXPECT_EQ(main_->countdown, 2);
    EXPECT_EQ(main_->scriptTimer, 1);
}

TEST_F(AppTest, LoadingFlagFrameChangesOnlyTheDrawRequest) {
    RecordingEngine engine;
    main_->advScript = &engine;
    new RecordingTask();
    main_->drawRequest = 1;
    main_->countdown = 3;
    g_LoadingFlag = 1;
    int presents = plat::PresentCount();
    main_->Frame(true);
    EXPECT_TRUE(g_Log.empty());
    EXPECT_EQ(main_->drawRequest, 0);
    EXPECT_EQ(main_->frameCount, 0);
    EXPECT_EQ(main_->countdown, 3);
    EXPECT_EQ(plat::PresentCount(), presents);
}

// A flood of one box within a frame (a script failing the same way for each of thousands of
// objects) shows it once and counts the rest in the log; another text is a box of its own. The
// same boxes in the next frames (a call failing each frame) are counted too, until they have been
// quiet a while. Outside a frame every box shows.
TEST_F(AppTest, TheSameBoxShowsOnceWhileItKeepsComingAndIsCountedInTheLog) {
    class Flood : public Task {
    public:
        void Update() override {
            if (quiet) return;
            for (int i = 0; i < 5000; ++i) ShowFatalError("%s", "too many enemies");
            ShowInformation("%s", "another");
            ShowInformation("%s", "another");
        }
        void Draw() override {}
        bool quiet = false;
    };
    auto* flood = new Flood;
    plat::test::ClearMessageBoxes();
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) main_->Frame(true);
    const std::string log = testing::internal::GetCapturedStderr();
    std::vector<std::string> texts;
    for (const auto& box : plat::test::MessageBoxes()) texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"too many enemies", "another"}));
    EXPECT_NE(log.find("too many enemies (shown once; 4999 more times in this frame)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("too many enemies (shown once; 5000 more times in this frame)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("another (shown once; 1 more times in this frame)"), std::string::npos);
    EXPECT_NE(log.find("another (shown once; 2 more times in this frame)"), std::string::npos);

    flood->quiet = true;
    for (long frame = 0; frame <= kQuietMessageFrames; ++frame) main_->Frame(true);
    flood->quiet = false;
    main_->Frame(true);
    EXPECT_EQ(plat::test::MessageBoxes().size(), 4u) << "shown again after a quiet while";
    delete flood;
    ShowFatalError("%s", "outside");
    ShowFatalError("%s", "outside");
    EXPECT_EQ(plat::test::MessageBoxes().size(), 6u);
}

// While a statement names its place, the fault boxes it raises begin with it (once, and not when
// they name it already); the place ends with the statement.
TEST_F(AppTest, BoxesRaisedWithinAPlaceBeginWithIt) {
    plat::test::ClearMessageBoxes();
    {
        const std::string line = "main.txt(3行目)";
        ScopedMessagePlace place([](const void* c) { return *static_cast<const std::string*>(c); }, &line);
        ShowFatalError("%s", "CSurface::\"a.png\" File not found ");
        ShowFatalError("%s", "ERROR : main.txt(3行目)\n[x]");
        ShowFatalErrorFrom("kind", "source", "%s", "from a source");
        ShowInformation("%s", "A=3");  // no fault: a value the script shows
    }
    ShowFatalError("%s", "after");
    std::vector<std::string> texts;
    for (const auto& box : plat::test::MessageBoxes()) texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"main.txt(3行目)\nCSurface::\"a.png\" File not found ",
                                               "ERROR : main.txt(3行目)\n[x]",
                                               "main.txt(3行目)\nfrom a source", "A=3", "after"}));
}

// A fault of one kind and source (a script function failing at one line, for each of thousands of
// enemies, each with a message of its own) shows one box for as long as it keeps coming, frame
// after frame, and counts the rest in the log; another source or kind is a box of its own, and once
// the fault has been quiet for a while it shows again.
TEST_F(AppTest, FaultsOfOneSourceShowOneBoxWhateverTheirTexts) {
    class Flood : public Task {
    public:
        void Update() override {
            if (quiet) return;
            for (int i = 0; i < 300; ++i) ShowFatalErrorFrom("CLuaThread", "Zako:script.x:4:", "enemy %d failed", i);
            ShowFatalErrorFrom("CLuaThread", "Boss:script.x:9:", "%s", "boss failed");
            ShowFatalErrorFrom("lua", "Zako:script.x:4:", "%s", "other kind");
        }
        void Draw() override {}
        bool quiet = false;
    };
    auto* flood = new Flood;
    plat::test::ClearMessageBoxes();
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 5; ++frame) main_->Frame(true);
    const std::string log = testing::internal::GetCapturedStderr();
    std::vector<std::string> texts;
    for (const auto& box : plat::test::MessageBoxes()) texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"enemy 0 failed", "boss failed", "other kind"}));
    const std::string first = "enemy 0 failed (shown once; 299 more from the same place in this frame)";
    const std::string later = "enemy 0 failed (shown once; 300 more from the same place in this frame)";
    EXPECT_NE(log.find(first), std::string::npos) << log;
    EXPECT_NE(log.find(later), std::string::npos) << log;

    flood->quiet = true;
    for (long frame = 0; frame <= kQuietMessageFrames; ++frame) main_->Frame(true);
    flood->quiet = false;
    main_->Frame(true);
    EXPECT_EQ(plat::test::MessageBoxes().size(), 6u) << "shown again after a quiet while";
    delete flood;
}

TEST_F(AppTest, HitStopCountsDownInsteadOfUpdatingTasks) {
    new RecordingTask();
    main_->hitStop = 2;
    main_->Frame(true);
    EXPECT_EQ(g_Log, (Log{"draw"}));
    EXPECT_EQ(main_->hitStop, 1);
}

// The time stop freezes the shooting tasks themselves; the frame only counts it down, also during
// a hit stop.
TEST_F(AppTest, TimeStopCountsDownEveryFullFrame) {
    new RecordingTask();
    main_->timeStop = 2;
    main_->hitStop = 1;
    main_->Frame(true);
    EXPECT_EQ(main_->timeStop, 1);
    main_->Frame(false);
    EXPECT_EQ(main_->timeStop, 1);
    main_->Frame(true);
    main_->Frame(true);
    EXPECT_EQ(main_->timeStop, 0);
}

// The physics world steps only while a shooting world exists, the record is in EX mode and no
// dialog is up.
TEST_F(AppTest, PhysicsStepsOnlyInExModeWithoutModal) {
    main_->physicsWorld = new b2World(b2Vec2(0.0f, 10.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = main_->physicsWorld->CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(1, 1);
    body->CreateFixture(&shape, 1.0f);
    static int dummyWorld = 0;
    g_ShootingWorld = reinterpret_cast<CShootingWorld*>(&dummyWorld);
    // The stand-in world is no real one: the frame must not ask the shooting layer about it.
    const auto savedActive = g_EngineSeams.isShootingWorldActive;
    g_EngineSeams.isShootingWorldActive = [](const CShootingWorld*) { return false; };

    struct Case {
        int ex;
        uint8_t modal;
        bool steps;
    } cases[] = {{0, 0, false}, {1, 1, false}, {1, 0, true}};
    for (const auto& c : cases) {
        g_GameData->SetExMode(c.ex);
        main_->modal = c.modal;
        float before = body->GetPosition().y;
        main_->Frame(true);
        EXPECT_EQ(body->GetPosition().y != before, c.steps) << "ex " << c.ex << " modal " << int(c.modal);
    }
    g_EngineSeams.isShootingWorldActive = savedActive;
    g_ShootingWorld = nullptr;
}

TEST_F(AppTest, SkippingDrawsOneFrameInElevenAtSkipSpeedFifty) {
    const auto engine = std::make_unique<RecordingEngine>();
    engine->skipping = true;
    main_->advScript = engine.get();
    struct Case {
        int skipSpeed;
        int frames;
        int presents;
    } cases[] = {{50, 110, 10}, {4, 20, 20}};
    for (const auto& c : cases) {
        config_->skipSpeed = c.skipSpeed;
        main_->skipCount = 0;
        int before = plat::PresentCount();
        for (int i = 0; i < c.frames; ++i) main_->Frame(true);
        plat::FinishPresent();  // the last frame drawn is shown after the next update
        EXPECT_EQ(plat::PresentCount() - before, c.presents) << "SKIPSPEED " << c.skipSpeed;
    }
    main_->advScript = nullptr;
}

TEST_F(AppTest, FadeTables) {
    main_->StartTimedFade(4, -1.0f);
    std::vector<float> timed;
    for (int i = 0; i < 5; ++i) {
        main_->Frame(true);
        timed.push_back(main_->fadeValue);
    }
    EXPECT_EQ(timed, (std::vector<float>{-0.25f, -0.5f, -0.75f, -1.0f, -1.0f}));

    main_->fadeValue = 0;
    main_->FadeToWhite(0.3f);
    const float speed[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (float expected : speed) {
        main_->Frame(true);
        EXPECT_NEAR(main_->fadeValue, expected, 1e-6);
    }
}

TEST_F(AppTest, ShakeStaysWithinAmplitude) {
    main_->ShakeScreen(200, 8);
    float lo = 0, hi = 0;
    for (int i = 0; i < 200; ++i) {
        main_->Frame(true);
        lo = std::min({lo, main_->shakeX, main_->shakeY});
        hi = std::max({hi, main_->shakeX, main_->shakeY});
        EXPECT_EQ(main_->shakeX, std::floor(main_->shakeX));
    }
    EXPECT_EQ(lo, -8.0f);
    EXPECT_EQ(hi, 7.0f);
    main_->Frame(true);
    EXPECT_EQ(main_->shakeX, 0.0f);
    for (int amplitude : {0, -3, INT32_MIN}) {  // a negative amplitude shakes nothing
        main_->ShakeScreen(5, amplitude);
        for (int i = 0; i < 5; ++i) {
            main_->Frame(true);
            EXPECT_EQ(main_->shakeX, 0.0f) << amplitude;
            EXPECT_EQ(main_->shakeY, 0.0f) << amplitude;
        }
        EXPECT_EQ(main_->shakeFrames, 0);
    }
}

TEST_F(AppTest, FadeOverlayDarkensTheDrawnPicture) {
    auto* task = new RecordingTask();
    task->fillWhite = true;
    main_->fadeValue = main_->fadeTarget = -0.5f;
    main_->Frame(true);
    uint32_t p = Pixel(10, 10);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), 128, 1);
    main_->fadeValue = main_->fadeTarget = 0.0f;
    main_->Frame(true);
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
}

TEST_F(AppTest, F12TogglesTheCoordinateOverlay) {
    plat::test::SetKey(0x58, true);
    main_->Frame(true);  // the input update sees the key go down
    main_->Frame(true);  // the next frame acts on it
    EXPECT_EQ(main_->coordinateOverlay, 1);
    main_->Frame(true);
    EXPECT_EQ(main_->coordinateOverlay, 1);  // held, not pressed again
}

}  // namespace
}  // namespace apptest
