// CMain::Run: what exists when the scenario engine starts, and what is released afterwards.
#include "core/app/curve_table.h"
#include "core/app/default_settings.h"
#include "tests/core_app/app_fixture.h"

namespace apptest {
namespace {

// Holds what InspectingEngine::Initialize saw of the world, the curve table and the settings path,
// for checks made after Run has already released them.
struct Seen {
    bool called = false;
    b2Vec2 gravity{0, 0};
    int bodies = 0;
    b2BodyType type = b2_dynamicBody;
    b2Vec2 position{0, 0};
    int fixtures = 0;
    float friction = 0, restitution = 0, density = 0;
    // The defaults (sensor true, group 1) differ from the expected false and 0, so those checks
    // pass only if Initialize really recorded the fixture.
    bool sensor = true;
    uint16_t category = 0, mask = 0;
    int16_t group = 1;
    b2Vec2 halfExtent{0, 0};
    bool curveTableZeroed = false;
    std::string settingPath;
};
// Global because the seam lambdas capture nothing; RunTest::SetUp resets it before each test.
Seen g_Seen;

class InspectingEngine : public RecordingEngine {
public:
    // Run calls this with the resolved setting path. It reads only the first body of the live
    // world through g_Main, and the test expects exactly one.
    bool Initialize(const std::string& path) override {
        g_Seen.called = true;
        g_Seen.settingPath = path;
        b2World* world = g_Main->physicsWorld;
        g_Seen.gravity = world->GetGravity();
        g_Seen.bodies = world->GetBodyCount();
        b2Body* body = world->GetBodyList();
        g_Seen.type = body->GetType();
        g_Seen.position = body->GetPosition();
        // With more than one fixture the fields would keep the last one's values; the count tells
        // them apart.
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            ++g_Seen.fixtures;
            g_Seen.friction = f->GetFriction();
            g_Seen.restitution = f->GetRestitution();
            g_Seen.density = f->GetDensity();
            g_Seen.sensor = f->IsSensor();
            g_Seen.category = f->GetFilterData().categoryBits;
            g_Seen.mask = f->GetFilterData().maskBits;
            g_Seen.group = f->GetFilterData().groupIndex;
            const auto* box = static_cast<const b2PolygonShape*>(f->GetShape());
            // For a box of half extents 32 by 1, this corner is (32, 1).
            g_Seen.halfExtent = box->m_vertices[2];  // the upper-right corner of the box
        }
        // The table counts as zeroed only if it exists, has kCurveRowCount rows, and every entry
        // is zero. The loop stops at the first entry that is not zero.
        g_Seen.curveTableZeroed = g_CurveTable && g_CurveTable->rowCount == kCurveRowCount;
        for (int i = 0; g_Seen.curveTableZeroed && i < kCurveRowCount * kCurveRowSize; ++i)
            g_Seen.curveTableZeroed = g_CurveTable->rows[i] == 0;
        // False makes Run skip the frame loop, as the failure test checks with frameCount 0.
        return initOk;
    }
    bool initOk = true;
};

class RunTest : public AppTest {
protected:
    void SetUp() override {
        options_.maxFrames = 3;
        AppTest::SetUp();
        g_Seen = Seen{};
        g_DataFolder = "data\\";
        definition_ = std::make_unique<CDefaultSettings>("missing-definition.xml");
        definition_->settingFile = "system.xml";
        g_DefaultSettings = definition_.get();
    }
    // Clears the seam and the settings pointer before definition_ is destroyed, so neither
    // outlives this test.
    void TearDown() override {
        g_EngineSeams.createScenarioEngine = nullptr;
        g_DefaultSettings = nullptr;
        AppTest::TearDown();
    }
    std::unique_ptr<CDefaultSettings> definition_;
};

TEST_F(RunTest, EngineStartsWithTheGroundBodyAndCurveTableAndRunReleasesThem) {
    g_EngineSeams.createScenarioEngine = []() -> IScenarioEngine* { return new InspectingEngine(); };
    main_->Run();
    ASSERT_TRUE(g_Seen.called);
    EXPECT_EQ(g_Seen.gravity, b2Vec2(-5.0f, 10.0f));
    EXPECT_EQ(g_Seen.bodies, 1);
    EXPECT_EQ(g_Seen.type, b2_staticBody);
    EXPECT_EQ(g_Seen.position, b2Vec2(0.0f, 12.5f));
    EXPECT_EQ(g_Seen.fixtures, 1);
    EXPECT_FLOAT_EQ(g_Seen.friction, 0.5f);
    EXPECT_FLOAT_EQ(g_Seen.restitution, 0.5f);
    EXPECT_FLOAT_EQ(g_Seen.density, 0.4f);
    EXPECT_FALSE(g_Seen.sensor);
    EXPECT_EQ(g_Seen.category, 0x0001);
    EXPECT_EQ(g_Seen.mask, 0xFFFF);
    EXPECT_EQ(g_Seen.group, 0);
    EXPECT_EQ(g_Seen.halfExtent, b2Vec2(32.0f, 1.0f));
    EXPECT_TRUE(g_Seen.curveTableZeroed);
    EXPECT_NE(g_Seen.settingPath.find("\\data\\system.xml"), std::string::npos) << g_Seen.settingPath;
    EXPECT_EQ(g_Seen.settingPath.find('/'), std::string::npos);
    EXPECT_GT(main_->frameCount, 0);
    // Afterwards: no tasks, no engine, no world, no curve table.
    EXPECT_EQ(main_->advScript, nullptr);
    EXPECT_EQ(main_->physicsWorld, nullptr);
    EXPECT_EQ(g_CurveTable, nullptr);
    EXPECT_EQ(g_TaskHeap, nullptr);
}

TEST_F(RunTest, FailedEngineStartPlaysNoFrameAndStillReleases) {
    g_EngineSeams.createScenarioEngine = []() -> IScenarioEngine* {
        auto* engine = new InspectingEngine();
        engine->initOk = false;
        return engine;
    };
    // The task is not kept here; it shows that g_TaskHeap is released even after a failed engine
    // start.
    new RecordingTask();
    main_->Run();
    EXPECT_TRUE(g_Seen.called);
    EXPECT_EQ(main_->frameCount, 0);
    EXPECT_EQ(main_->advScript, nullptr);
    EXPECT_EQ(main_->physicsWorld, nullptr);
    EXPECT_EQ(g_CurveTable, nullptr);
    EXPECT_EQ(g_TaskHeap, nullptr);
}

}  // namespace
}  // namespace apptest
