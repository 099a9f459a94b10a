/*
 * Runs combo milestones and fever mode. CCombo::AddCombo updates the combo figure and, when the
 * count before the addition is a milestone, plays the jingle and voice. Milestones with a cut-in
 * motion also award a medal, create a CComboCutin1 and call StartFever. StartFever lengthens the
 * world's running CFever or creates one. CFever records its handle in the world, resumes the
 * stage's fever coroutine once a frame, slides its title in and out and spawns streaks, and its
 * destructor clears the world's handle. Every task here stands still while g_Main->modal is set.
 */
#include "shooting/hud/fever.h"

#include <cmath>
#include <string>

#include "core/app/cmain.h"
#include "core/save/global_flag.h"
#include "media/sound/sound_objects.h"
#include "media/sprite.h"
#include "shooting/effects/normal_effect.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

// Past this cap the count is pinned at the cap with no remainder, and its text is written
// directly.
constexpr int64_t kMaxCombo = 9999999999LL;
constexpr int32_t kPopFrames = 30;

// Fields in order: count before the addition, voice slot, medal, cut-in motion, cut-in y. A cut-in
// motion of -1 means jingle and voice only: no medal, cut-in or fever.
constexpr ComboMilestone kMilestones[] = {
    {10, 0, -1, -1, 0},    {50, 1, -1, -1, 0},  {100, 2, 36, 0, 200}, {200, 3, -1, -1, 0},
    {300, 4, -1, -1, 0},   {400, 5, -1, -1, 0}, {500, 6, 37, 1, 200}, {1000, 7, 38, 2, 0},
    {2000, 8, 38, 2, 0},   {3000, 9, 38, 2, 0}, {4000, 10, 38, 2, 0}, {5000, 11, 38, 2, 0},
    {10000, 12, 38, 2, 0},
};

// The cut-in picture a 1000 combo marks as seen, by player type.
constexpr const char* kCutInPictures[] = {"tolv_excutin03.png", "pelz_excutin03.png", "qsra_excutin03.png",
                                          "dark_excutin03.png"};

bool Modal() {
    return g_Main && g_Main->modal;
}

void PlayWorldSound(WorldSound which) {
    if (g_ShootingWorld) g_ShootingWorld->Sound(which).Play(false, 0);
}

void PlayMusic(const std::string& name, int64_t loopPosition) {
    if (CSoundObjects* s = MainSounds()) s->bgm.Play(name, true, loopPosition);
}

}  // namespace

// Only an exact match counts. With 49 before and n = 2, neither 49 nor 51 is in the table, so the
// 50 milestone is skipped.
const ComboMilestone* ComboMilestoneOf(uint32_t countBefore) {
    for (const ComboMilestone& m : kMilestones)
        if (m.count == countBefore) return &m;
    return nullptr;
}

// ---- the combo display's count ----

void CCombo::AddCombo(int32_t n) {
    // A zero addition to an empty combo leaves it hidden. A zero addition to a live combo still
    // refreshes the pop and the hold.
    if (count.value == 0 && n == 0) return;
    // Milestones look at the low 32 bits of the count before the addition.
    const auto before = static_cast<uint32_t>(static_cast<uint64_t>(count.value));
    const int64_t next = count.value + n;
    if (next > kMaxCombo) {
        count.value = kMaxCombo;
        count.remainder = 0.0f;
        count.text = std::to_string(kMaxCombo);
    } else {
        count.SetValue(next);
    }
    count.popCounter = kPopFrames;
    Show();
    if (n == 0) return;

    // A milestone is looked up only for a non-zero addition.
    const ComboMilestone* m = ComboMilestoneOf(before);
    if (!m || !g_ShootingWorld) return;
    CShootingWorld& w = *g_ShootingWorld;
    w.Sound(WorldSound::kComboJingle).Play(false, 0);
    w.ComboVoice(m->voice).Play(false, 0);
    if (m->cutInMotion < 0) return;
    AwardMedal(m->medal);  // nothing when already owned
    // The player type indexes kCutInPictures, so it is range-checked first.
    if (m->count == 1000 && g_GlobalFlag && w.playerType >= 0 && w.playerType < CShootingWorld::kPlayerTypes)
        g_GlobalFlag->RegisterPicture(kCutInPictures[w.playerType]);
    new CComboCutin1(w.ExComboSprite(), m->cutInMotion, m->cutInY);
    StartFever();
}

void CCombo::StartFever() {
    if (!g_ShootingWorld) return;
    // An existing fever gains another kLength (3600) frames. For example, at frame 1000 of 3600 it
    // now ends after frame 7200.
    if (auto* fever = g_ShootingWorld->fever.As<CFever>())
        fever->length += CFever::kLength;
    else
        new CFever();
}

// ---- fever ----

CFever::CFever() {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    PlayWorldSound(WorldSound::kPlayerBomb);
    PlayMusic(CFever::kMusicFile, 0);
    PlayWorldSound(WorldSound::kFever);
    if (!g_ShootingWorld) return;
    CShootingWorld& w = *g_ShootingWorld;
    if (!w.feverFunction.empty()) thread.reset(CScriptCoroutine::Create(w.Lua(), w.feverFunction.c_str()));
    // The world keeps this handle so StartFever can extend this fever and a combo break can
    // shorten it through IComboFever.
    w.fever = Handle();
    w.feverRunning = 1;
}

CFever::~CFever() {
    if (g_ShootingWorld) {
        g_ShootingWorld->feverRunning = 0;
        g_ShootingWorld->fever = {};
    }
}

void CFever::Update() {
    if (Modal()) return;
    if (thread) {
        // The handle is taken before resuming because the script may delete this task. After that,
        // no member may be read.
        const TaskHandle self = Handle();
        const bool yielded = thread->Resume();
        if (!self) return;             // the function ended the fever itself
        if (!yielded) thread.reset();  // the function returned or failed
    }
    ++frame;
    const int32_t c = frame;
    const int32_t l = length;
    constexpr int32_t kSlideSum = kSlideFrames * (kSlideFrames + 1) / 2;  // 465
    // Slide-out starts once frame passes length. With k frames past it, slideX = ((61 - k) * k /
    // 2) * 1024 / 465. k = 1 gives 66 and k = 30 gives 1024. A break's SetFrameAndLength(60, 60)
    // starts this at the next frame.
    if (c > l) {
        const int32_t k = c - l;
        slideX = static_cast<float>(((61 - k) * k / 2) * 1024 / kSlideSum);
        if (k >= kSlideFrames) {
            // The stage music is restored before the task deletes itself.
            if (g_ShootingWorld) PlayMusic(g_ShootingWorld->stageMusicName, g_ShootingWorld->stageMusicLoop);
            delete this;
            return;
        }
    } else if (c < kSlideFrames) {
        // Slide-in runs from -958 at frame 1 to -3 at frame 29. slideX then keeps that last value
        // until slide-out.
        slideX = static_cast<float>(((61 - c) * c / 2) * 1024 / kSlideSum - 1024);
    }
    // A doubled glow flash marks the end of the slide-in.
    if (c == kSlideFrames && g_ShootingWorld) {
        if (auto* flash = new CNormalEffect2D(&g_ShootingWorld->Sprite(WorldSprite::kGlow), 2, 100.0f, 50.0f))
            flash->scaleX = flash->scaleY = 2.0f;
    }
    if (!g_Main) return;
    // Two streaks a frame: x in -1024..1023, y in -572..571, z in 512..2047.
    for (int i = 0; i < 2; ++i) {
        const uint32_t r1 = g_Main->random.Next();
        const uint32_t r2 = g_Main->random.Next();
        const uint32_t r3 = g_Main->random.Next();
        new CComboLine(static_cast<float>(static_cast<int32_t>(r3 & 2047) - 1024),
                       static_cast<float>(static_cast<int32_t>(r2 % 1144) - 572),
                       static_cast<float>(static_cast<int32_t>(r1 % 1536) + 512));
    }
}

void CFever::Draw() {
    if (!g_ShootingWorld) return;
    CSprite& title = g_ShootingWorld->Sprite(WorldSprite::kFeverTitle);
    // The title circles with a 4-pixel radius at 0.1 radian a frame. It is drawn a second time
    // over itself, through the last argument 1, with alpha sin(a).
    const double a = frame * 0.1;
    const int x = static_cast<int>(titleX + slideX + 4.0 * std::cos(a));
    const int y = static_cast<int>(titleY + 4.0 * std::sin(a));
    title.SetMotion(0);
    title.Draw(frame, x, y, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    // A negative alpha (half of every period) draws nothing.
    title.Draw(frame, x, y, static_cast<float>(std::sin(a)), 1.0f, 1.0f, 1.0f, 1);
}

// ---- the cut-in and the streaks ----

CComboCutin1::CComboCutin1(CSprite* picture, int32_t motion, int32_t cutY) : sprite(picture), y(cutY) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    // A motion above 100 leaves the sprite's current motion.
    if (sprite && motion <= 100) sprite->SetMotion(motion);
    PlayWorldSound(WorldSound::kPlayerBomb);
}

void CComboCutin1::Update() {
    if (Modal()) return;
    if (++frame >= kFrames) delete this;
}

void CComboCutin1::Draw() {
    if (sprite) sprite->Draw(frame, x, y, 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

CComboLine::CComboLine(float px, float py, float pz)
    : sprite(g_ShootingWorld ? &g_ShootingWorld->Sprite(WorldSprite::kBullet) : nullptr),
      x(px),
      y(py),
      z(pz) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    // The sprite is the world's shared bullet sprite, so this setting applies to every user of it.
    if (sprite) sprite->centred = 1;
}

void CComboLine::Update() {
    if (Modal()) return;
    if (++frame >= kFrames) delete this;
}

void CComboLine::Draw() {
    if (!sprite) return;
    // The shared sprite's motion is set on each draw because other users change it.
    sprite->SetMotion(kMotion);
    sprite->Draw3D(x, y, frame, z, 0.5f, 1.0f, 1.0f, 0.0f, 0);
}

}  // namespace tolvimar
