// The update check, the physics world set-up and the main loop.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/app/cmain.h"
#include "core/app/curve_table.h"
#include "core/app/default_settings.h"
#include "core/app/startup.h"
#include "core/app/updater.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "core/net/http.h"
#include "core/task/task.h"
#include "core/util/paths.h"
#include "core/util/text.h"
#include "platform/plat.h"

// Checks for an update, sets up the physics world and scenario engine, runs Frame(true) until
// quit, then releases what it set up.
void CMain::Run() {
    // A true result means the player accepted an update and the download was run, so Run ends
    // before anything is allocated.
    if (RunUpdateCheck()) return;
    // Our kit always draws at full speed, so the "3D unavailable" notice never applies.
    if (!plat::HasHardwareAcceleration())
        ShowInformation("%s", "3D機能が使用できません。3D機能が使用できないと、動作が遅くなる可能性があります。");

    // AllocateCurveTable frees any earlier table first. The table is freed again in
    // ReleaseRunObjects.
    AllocateCurveTable();
    skipCount = 0;
    // The setting file name is appended to the data folder. Without default settings, the path is
    // just the data folder.
    settingFilePath = NormalizePath(g_DataFolder + (g_DefaultSettings ? g_DefaultSettings->GetSettingFile() : ""));

    // A Box2D world with gravity (-5, 10). SetAsBox takes half-extents, so the ground box centred
    // at (0, 12.5) spans x -32..32 and y 11.5..13.5.
    physicsWorld = new b2World(b2Vec2(-5.0f, 10.0f));
    groundBodyDef.position.Set(0.0f, 12.5f);
    groundBody = physicsWorld->CreateBody(&groundBodyDef);
    groundShape.SetAsBox(32.0f, 1.0f);
    b2FixtureDef fixture;
    fixture.shape = &groundShape;
    fixture.friction = 0.5f;
    fixture.restitution = 0.5f;
    fixture.density = 0.4f;
    fixture.isSensor = false;
    // Category 1 with mask 0xFFFF and group 0: the ground collides with fixtures of every
    // category.
    fixture.filter.categoryBits = 0x0001;
    fixture.filter.maskBits = 0xFFFF;
    fixture.filter.groupIndex = 0;
    groundBody->CreateFixture(&fixture);

    bool engineReady = true;
    // Without a scenario engine seam, engineReady stays true and the loop runs with no scenario.
    if (g_EngineSeams.createScenarioEngine) {
        // The scenario engine's windows are laid out in the game's own screen pixels: in the
        // shooting front-end's smaller view they are scaled to fit it.
        TaskViewScope view(g_StartOptions.shootingFrontEnd ? kLayoutView : g_TaskView);
        advScript = g_EngineSeams.createScenarioEngine();
        engineReady = advScript && advScript->Initialize(settingFilePath);
        // startRefused records a failed creation or a failed Initialize.
        startRefused = !engineReady;
    }
    if (engineReady && g_StartOptions.shootingFrontEnd) StartShootingFrontEnd();
    // Events are pumped once before the first frame. The loop ends on quitRequest or when
    // PumpEvents returns false.
    if (engineReady && plat::PumpEvents()) {
        do {
            Frame(true);
        } while (!quitRequest && plat::PumpEvents());
    }
    // This is reached on every path past the update check, including a refused engine, so partial
    // set-up is still released.
    ReleaseRunObjects();
}

// Tasks are shut down before the scenario engine and the world are deleted. groundBody is only
// nulled, because a Box2D world frees its own bodies.
void CMain::ReleaseRunObjects() {
    ShutdownTaskSystem();
    delete advScript;
    advScript = nullptr;
    delete physicsWorld;
    physicsWorld = nullptr;
    groundBody = nullptr;
    FreeCurveTable();
}

bool CMain::RunUpdateCheck() {
    // Without config, networking or default settings, the check is skipped and the game starts.
    if (!g_GlobalConfig || !g_GlobalConfig->network || !g_DefaultSettings) return false;
    std::string body = FetchUpdateInformation(g_DefaultSettings->GetUpdateInformationUrl());
    if (body.empty()) return false;
    int64_t newest = 0;
    // Unparsable text leaves newest at 0, so no update is offered.
    ParseInt64(body.c_str(), newest);
    if (newest <= static_cast<int64_t>(g_DefaultSettings->version)) return false;

    char question[1024];
    std::snprintf(question, sizeof question,
                  "新しいバージョンの「%s (Version %.2f)」があります。\n　(現在のバージョンは%.2fです)\n\n今すぐアップデートしますか?",
                  g_DefaultSettings->GetTitle().c_str(), static_cast<double>(newest) * 0.01,
                  g_DefaultSettings->version * 0.01);
    // Any answer other than Yes lets the game start normally.
    if (plat::MessageBox(question, "アップデート確認", plat::MsgButtons::YesNo) != plat::MsgResult::Yes) return false;

    // The download shows the progress screen between blocks.
    SetHttpProgressHook([](const char* label, float fraction) { return ShowProgressScreen(fraction, label); });
    DownloadAndStartUpdater(g_DefaultSettings->GetUpdateFileUrl(), g_DefaultSettings->updateFileSha256);
    // The hook is cleared so later HTTP requests draw no progress screen.
    SetHttpProgressHook(nullptr);
    // The result is true whatever the download's outcome, so Run ends once the player has
    // accepted.
    return true;
}
