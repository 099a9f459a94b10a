/*
 * Runs story sequences as tasks inside the shooting game. CAdv and CAdvThread resume a Lua
 * coroutine once per Update, while CAdvSystem lets the adventure engine's interpreter run a label
 * and waits for it to stop. CAdv and CAdvSystem set the fade and the world's adventure flag in
 * their constructors and clear the flag in their destructors, so each task's lifetime is its
 * sequence's lifetime. Both delete themselves from Update when cancel is pushed, after
 * SkipStorySequence starts the wipe and locks input; CAdvSystem also deletes itself once the
 * interpreter stops. Most helpers here check g_Main or the world before touching them.
 */
#include "shooting/adventure.h"

#include "core/app/cmain.h"
#include "core/lua/lua_host.h"
#include "core/util/fastmath.h"
#include "media/functions/media_functions.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "media/sound/sound_objects.h"
#include "platform/plat.h"
#include "shooting/scene_change.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

constexpr const char* kOwnSkipPicture = "text\\textskip2.png";
// Kinds of the tasks a CAdv kills when it ends.
constexpr int32_t kLayerKind = 8;
constexpr int32_t kButtonKind = 2;
// Speed that FadeTo stores on g_Main next to each target.
constexpr float kFadeSpeed = 0.02f;

// Null unless g_Main exists and holds an adventure script; callers then skip their engine steps.
CAdvScript* Engine() {
    return g_Main && g_Main->advScript ? CAdvScript::Current() : nullptr;
}

void CollectGarbage() {
    if (g_ShootingWorld && g_ShootingWorld->Lua()) g_ShootingWorld->Lua()->CollectGarbage();
}

void FadeTo(float target) {
    if (!g_Main) return;
    g_Main->fadeTarget = target;
    g_Main->fadeSpeed = kFadeSpeed;
}

// Only sequences that ask for their own picture load one; a null result leaves SkipLabel::Draw on
// the world's label.
std::unique_ptr<CSurface> LoadOwnSkipPicture(bool own) {
    if (!own) return nullptr;
    auto picture = std::make_unique<CSurface>();
    picture->Load(false, false, true, kOwnSkipPicture);
    return picture;
}

void SetAdventureFlag(bool on) {
    if (g_ShootingWorld) g_ShootingWorld->adventureRunning = on ? 1 : 0;
}

bool PHeld() {
    return g_Main && (g_Main->input.inputWord & inputbit::kP) != 0;
}

bool Modal() {
    return g_Main && g_Main->modal != 0;
}

bool CancelPushed() {
    return g_Main && g_Main->input.IsPushedCancel();
}

// Stops only a loaded channel with a live handle; -1 means there is no handle.
void StopChannel(CSound& sound) {
    if (sound.loaded && sound.handle != -1) plat::SoundStop(sound.handle);
}

// The story's sounds: the voice, the sound effect, the background sound and the background voice.
void StopStorySounds() {
    StopVoiceFile();
    StopSeFile();
    if (CSoundObjects* s = MainSounds()) StopChannel(s->backgroundSe.Current());
    StopBackgroundVoice();
}

// Without a world the Lua host passed is null; the wrapper takes whatever Create returns.
ScriptCoroutinePtr MakeCoroutine(const char* function) {
    CLua* lua = g_ShootingWorld ? g_ShootingWorld->Lua() : nullptr;
    return ScriptCoroutinePtr(CScriptCoroutine::Create(lua, function));
}

}  // namespace

// Pulses between 0 and 1. Frame 0 gives (0 + 1) / 2 = 0.5, about frame 31 (0.05 x 31.4 = pi/2)
// gives 1, and the cycle repeats about every 126 frames.
float SkipLabel::Alpha(uint32_t frame) {
    return (FastSin(static_cast<float>(frame) * 0.05f) + 1.0f) / 2.0f;
}

void SkipLabel::Draw(const CSurface* own, uint32_t frame) {
    const CSurface* label = own;
    if (!label && g_ShootingWorld) label = &g_ShootingWorld->Picture(WorldPicture::kSkipLabel);
    // CSurface::Draw is not const, hence the cast. With neither picture, nothing is drawn.
    if (label) const_cast<CSurface*>(label)->Draw(kX, kY, Alpha(frame), 0);
}

void SkipStorySequence() {
    CShootingWorld* world = g_ShootingWorld;
    // The scene change is allocated here and not kept; without a world its star sprite is null.
    new CSceneChange(CAdv::kWipeSpeed, world ? &world->Sprite(WorldSprite::kStar) : nullptr);
    if (g_Main) {
        CInput& in = g_Main->input;
        // Input is locked for kSkipLock (60) counts, and both the current and previous words are
        // cleared, so the words that held the cancel press are gone.
        in.lockCounter = CAdv::kSkipLock;
        in.inputWord = 0;
        in.prevInputWord = 0;
    }
    if (world) world->Sound(WorldSound::kCancel).Play(false, 0);
}

// ---------------------------------------------------------------- CAdv

CAdv::CAdv(const char* function, bool own) : ownSkipPicture(own ? 1 : 0) {
    // The input stream is disabled before the coroutine is made, and re-enabled only in the
    // destructor.
    if (g_Main) g_Main->input.CurrentStream().disabled = true;
    CollectGarbage();
    SetPriority(kPriority);
    kind = kTaskKind;
    if (g_ShootingWorld) {
        // A running fever task is deleted outright, so fever does not go on under the story.
        if (Task* fever = g_ShootingWorld->fever.Get()) delete fever;
    }
    coroutine_ = MakeCoroutine(function);
    FadeTo(0.0f);
    SetAdventureFlag(true);
    // Set here, set again on every Update, and cleared by the destructor.
    if (CAdvScript* engine = Engine()) engine->storySequence = 1;
    skipPicture = LoadOwnSkipPicture(own);
}

CAdv::~CAdv() {
    // Teardown order: layers and the kind 8 and kind 2 tasks go first. Then come sounds, the flag,
    // the engine's story state and the coroutine, and last the input stream and the world's
    // message box and generator.
    if (g_Main && g_Main->media) g_Main->media->layerHandler.Clear();
    KillTasksOfKind(kLayerKind);
    KillTasksOfKind(kButtonKind);
    StopStorySounds();
    SetAdventureFlag(false);
    if (CAdvScript* engine = Engine()) {
        engine->storySequence = 0;
        engine->skipMode = 0;
        engine->CloseMessageWindow();
    }
    coroutine_.reset();
    if (g_Main) g_Main->input.CurrentStream().disabled = false;
    if (g_ShootingWorld) {
        // The stage's message box goes with the sequence that filled it.
        g_ShootingWorld->CloseMessageWindow();
        g_ShootingWorld->Reseed();
    }
}

void CAdv::Update() {
    // The sequence freezes while P is held, while a modal is up, or while a CAdvSystem runs.
    // frameCounter does not advance then, so the label's pulse stops too.
    if (PHeld() || Modal() || FindTaskOfKind(CAdvSystem::kTaskKind)) return;
    if (CAdvScript* engine = Engine()) engine->storySequence = 1;
    ++frameCounter;
    // A coroutine that could not be made, or one that ended, ends the sequence.
    if (!ResumeOwnedCoroutine(this, coroutine_)) return;
    if (CancelPushed()) {
        SkipStorySequence();
        // Members must not be touched after this delete, so Update ends here.
        delete this;
    }
}

void CAdv::Draw() {
    // Hidden while a CAdvSystem runs, so only that task's label shows.
    if (FindTaskOfKind(CAdvSystem::kTaskKind)) return;
    SkipLabel::Draw(skipPicture.get(), frameCounter);
}

// ---------------------------------------------------------------- CAdvThread

CAdvThread::CAdvThread(const char* function) {
    SetPriority(kPriority);
    kind = kTaskKind;
    coroutine_ = MakeCoroutine(function);
}

CAdvThread::~CAdvThread() {
    coroutine_.reset();
}

void CAdvThread::Update() {
    // Unlike CAdv, a thread ignores P and CAdvSystem: only a modal holds it. The resume's result
    // is not checked.
    if (Modal()) return;
    ++frameCounter;
    ResumeOwnedCoroutine(this, coroutine_);
}

// ---------------------------------------------------------------- CAdvSystem

bool CAdvSystem::InterpreterRuns() {
    // All four conditions must hold. A missing g_Main makes Engine null, so g_Main is never
    // dereferenced in that case.
    const CAdvScript* engine = Engine();
    return engine && g_Main->interpreterEnabled && engine->scriptRunning && engine->IsRunFlagSet();
}

CAdvSystem::CAdvSystem(const std::string& label, bool own) : ownSkipPicture(own ? 1 : 0) {
    CollectGarbage();
    SetPriority(kPriority);
    kind = kTaskKind;
    if (CAdvScript* engine = Engine()) {
        // Without an engine, marked_ stays false and the destructor skips ReturnToMark.
        mark_ = engine->MarkReading();
        marked_ = true;
        scriptWasRunning_ = engine->scriptRunning;
        interpreterWasEnabled_ = g_Main->interpreterEnabled;
        // Lets the destructor tell an episode that ended during the label apart from one that was
        // never running.
        episodeRan_ = g_ShootingWorld && g_ShootingWorld->mode == CShootingWorld::kModeRunning;
        // The label reads the flags as the stage left them, and what it sets reaches the stage
        // when it ends.
        engine->ExchangeGlobalFlags();
        engine->GosubLabel(label);
        engine->scriptRunning = 1;
        g_Main->interpreterEnabled = 1;
    }
    FadeTo(0.0f);
    SetAdventureFlag(true);
    skipPicture = LoadOwnSkipPicture(own);
}

// The interpreter stops and reads on where it stood before the label (the wait of the statement
// that started the stage, say), with its script running as it was: PLAYEND ended only the label.
// When the episode ended meanwhile (the stage's end deletes the sequence), the scenario goes on.
CAdvSystem::~CAdvSystem() {
    if (CAdvScript* engine = Engine()) {
        engine->skipMode = 0;
        const bool episodeEnded =
            episodeRan_ && g_ShootingWorld && g_ShootingWorld->mode == CShootingWorld::kModeEnded;
        // Forced on when the episode ended meanwhile; otherwise restored to its value from before
        // the label.
        g_Main->interpreterEnabled = episodeEnded ? 1 : interpreterWasEnabled_;
        engine->ClearStage();
        // Paired with the constructor's exchange, and run after ClearStage.
        engine->ExchangeGlobalFlags();
        if (marked_) engine->ReturnToMark(mark_);
        engine->scriptRunning = scriptWasRunning_;
    }
    SetAdventureFlag(false);
}

void CAdvSystem::Update() {
    // Counted even while paused, so the label keeps pulsing under P or a modal.
    ++frameCounter;
    // A stopped interpreter is the normal end of the sequence: no wipe and no fade.
    if (!InterpreterRuns()) {
        delete this;
        return;
    }
    if (Modal() || PHeld()) return;
    if (!CancelPushed()) return;
    // A skip fades toward -1 instead of the 0 set on entry.
    if (g_Main) FadeTo(-1.0f);
    SkipStorySequence();
    delete this;
}

void CAdvSystem::Draw() {
    SkipLabel::Draw(skipPicture.get(), frameCounter);
}

}  // namespace tolvimar
