/*
 * Starts the story introduction chosen by the world's player type and hands over to the world map
 * when it ends. Start first preloads the world's resources; with story skip on it fades the music
 * out and opens the map of stage 1 directly, creating no prologue task. Otherwise player types 0
 * and 1 play a movie that Update watches until it stops or a skip's black fade completes, and
 * every other type runs a scenario task that Update waits on through its handle.
 */
#include "frontend/slots/prologue.h"

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/input/input.h"
#include "frontend/common/screen_helpers.h"
#include "platform/video/movie.h"
#include "shooting/adventure.h"
#include "shooting/scenery/handovers.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

constexpr const char* kMovies[2] = {"movie\\prologue_tolv.ogv", "movie\\prologue_pelz.ogv"};
constexpr const char* kScenarios[2] = {"prologue_qsra", "prologue_dark"};

}  // namespace

CPrologue* CPrologue::Start() {
    if (g_ShootingWorld) g_ShootingWorld->PreloadResources();
    if (g_GlobalConfig && g_GlobalConfig->storySkip) {
        FadeOutMusic();
        if (g_Main) g_Main->fadeValue = g_Main->fadeTarget = 0.0f;
        new CFullmap(1);
        return nullptr;
    }
    return new CPrologue();
}

CPrologue::CPrologue() {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    FadeOutMusic();
    if (g_Main) g_Main->fadeValue = g_Main->fadeTarget = 0.0f;
    playerType = g_ShootingWorld ? g_ShootingWorld->playerType : 0;
    if (playerType == 0 || playerType == 1) {
        movie.Load(false, false, true, kMovies[playerType]);
    } else if (auto* s = new CAdvSystem(kScenarios[playerType == 2 ? 0 : 1], false)) {
        sequence = s->Handle();
    }
}

void CPrologue::OpenMap() {
    // stage is never changed here, so the prologue always opens the map of stage 1.
    new CFullmap(stage);
    delete this;
}

void CPrologue::Update() {
    if (playerType == 0 || playerType == 1) {
        const bool playing = movie.loaded && plat::MovieState(movie.CurrentImage()) == 1;
        // The map opens when the movie is no longer playing or when the skip fade reaches black,
        // so a movie that failed to load opens the map at once.
        if ((g_Main && g_Main->fadeValue == -1.0f) || !playing) {
            OpenMap();
            return;
        }
        const CInput* in = g_Main ? &g_Main->input : nullptr;
        // skipping keeps a held button from restarting the fade every frame.
        if (!skipping && in && (in->IsPushedCancel() || in->IsPushedDecide())) {
            g_Main->FadeToBlack(kSkipFadeSpeed);
            skipping = 1;
        }
        return;
    }
    // While the handle still tests true the sequence counts as running and the map waits.
    if (sequence) return;
    if (g_ShootingWorld) g_ShootingWorld->adventureRunning = 0;
    OpenMap();
}

void CPrologue::Draw() {
    if (movie.loaded) movie.Draw(0.0f, 0.0f, 1.0f, 0);
}

}  // namespace tolvimar
