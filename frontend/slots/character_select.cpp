/*
 * Runs the character choice screen: the constructor loads four characters' sprites, pictures and
 * voices and starts a fade in from full. Update counts down one second per 60 frames, moves the
 * selection with directional input, and starts a launch on decide or when the countdown hits zero.
 * Update writes the slide, carousel angle and launch values and Draw reads them, so pictures slide
 * between the previous and current character and the ships turn into place. A finished launch
 * saves the slot and starts the prologue; cancel fades to white and opens a CNameEntry, and either
 * way the screen deletes itself.
 */
#include "frontend/slots/character_select.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/input/input.h"
#include "core/save/game_data.h"
#include "frontend/common/screen_helpers.h"
#include "frontend/slots/name_entry.h"
#include "frontend/slots/prologue.h"
#include "frontend/slots/save_slot.h"
#include "shooting/hud/banners.h"

namespace tolvimar {

namespace {

constexpr int32_t kMenuBackKind = 6;
constexpr int32_t kInformationKind = 34;
// Degrees to radians, with pi taken as 3.14.
constexpr float kDegrees = 3.14f / 180.0f;

// Per-character files: `folder` is a subfolder of kFolder holding that character's four kPictures,
// and `small` sits directly in kFolder.
struct CharacterFiles {
    const char* folder;
    const char* portrait;
    const char* ship;
    const char* small;
    const char* selectVoice;
    const char* launchVoice;
};
constexpr CharacterFiles kFiles[4] = {
    {"tolvimar\\", "system\\CharacterSelect\\tolvimar\\cs_tolvimar.ssf", "player\\tolvimar\\tolvmar.ssf",
     "ss_tolvimar.png", "Sound\\Tolvimar\\B0486.wav", "Sound\\Tolvimar\\B1282.wav"},
    {"pelzorin\\", "system\\CharacterSelect\\pelzorin\\cs_pelzorin.ssf", "player\\pelzorin\\pelzorin.ssf",
     "ss_pelzorin.png", "Sound\\Pelzorin\\D0474.wav", "Sound\\Pelzorin\\D0475.wav"},
    {"quessra\\", "system\\CharacterSelect\\quessra\\qeussra.ssf", "player\\quessra\\player.ssf",
     "ss_quessra.png", "Sound\\quessra\\QR0001.wav", "Sound\\quessra\\QR0002.wav"},
    {"darktolv\\", "system\\CharacterSelect\\darktolv\\darktolv.ssf", "player\\darktolv\\darktolv.ssf",
     "ss_darktolv.png", "Sound\\DarkTolv\\X2667.wav", "Sound\\DarkTolv\\X2668.wav"},
};
constexpr const char* kFolder = "system\\CharacterSelect\\";
constexpr const char* kPictures[4] = {"logo.png", "back.png", "shadow.png", "text.png"};
constexpr const char* kDigits = "spritefigure\\time\\time.ssf";
constexpr const char* kMain = "system\\CharacterSelect\\characterselect.ssf";
constexpr const char* kBar = "system\\CharacterSelect\\bar\\bar.ssf";
constexpr const char* kMenu = "system\\CharacterSelect\\menu_01.png";
constexpr const char* kGreeting = "Sound\\Tolvimar\\B0485.wav";
// Select, click, jet, go, time and last seconds.
constexpr const char* kSounds[6] = {
    "system\\characterselect\\select.wav", "system\\characterselect\\click.wav",
    "system\\characterselect\\jet.wav",    "system\\characterselect\\voice_go.wav",
    "system\\CharacterSelect\\time.wav",   "system\\CharacterSelect\\time2.wav"};

// Sets the motion and then draws frame `t`; coordinates are truncated to int.
void DrawSprite(CSprite& s, int motion, int t, float x, float y) {
    s.SetMotion(motion);
    s.Draw(t, static_cast<int>(x), static_cast<int>(y), 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

// An unloaded picture draws nothing, so a missing file leaves a gap rather than failing.
void DrawPicture(CSurface& s, float x, float y) {
    if (s.loaded) s.Draw(x, y, 1.0f, 0);
}

}  // namespace

// Places ship k on an ellipse centred at (510,150), 150 wide and 60 high, with a scale from 0.5 at
// the top to 1.5 at the bottom. With angle 0: k=0 gives a=90°, so (510,210) at scale 1.5; k=1
// gives (360,150) at scale 1; k=2 gives (510,90) at scale 0.5.
CCharacterSelect::ShipPlace CCharacterSelect::PlaceShip(int k, float angle) {
    const float a = (90.0f * static_cast<float>(k + 1) - angle) * kDegrees;
    const int dy = static_cast<int>(60.0f * std::sin(a));
    return {510 + static_cast<int>(150.0f * std::cos(a)), 150 + dy, static_cast<float>(dy + 120) / 120.0f};
}

// Five fixed files, six sounds, then nine per character (five files and four pictures): 47 names
// in all.
std::vector<std::string> CCharacterSelect::Files() {
    std::vector<std::string> files = {kDigits, kMain, kBar, kMenu, kGreeting};
    files.insert(files.end(), std::begin(kSounds), std::end(kSounds));
    for (const CharacterFiles& f : kFiles) {
        files.insert(files.end(),
                     {f.portrait, f.ship, std::string(kFolder) + f.small, f.selectVoice, f.launchVoice});
        for (const char* picture : kPictures) files.push_back(std::string(kFolder) + f.folder + picture);
    }
    return files;
}

CCharacterSelect::CCharacterSelect() {
    // Loading is flagged for the whole constructor; the greeting plays only after it is cleared.
    SetLoading(true);
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    countdownDigits.Load(true, false, false, false, kDigits);
    countdownFigure.sprite = &countdownDigits;
    // Two 56-pixel digits fill exactly the 112 pixels left of rightX.
    countdownFigure.digitWidth = 56;
    countdownFigure.rightX = 112;
    countdownFigure.offsetY = 48;
    countdownFigure.SetValueNow(countdown);
    mainSprite.Load(true, false, false, false, kMain);
    bar.Load(true, false, false, false, kBar);
    for (int t = 0; t < 4; ++t) {
        Character& c = characters[static_cast<size_t>(t)];
        const CharacterFiles& f = kFiles[t];
        c.portrait.Load(true, false, false, false, f.portrait);
        c.ship.Load(true, false, false, false, f.ship);
        const std::string folder = std::string(kFolder) + f.folder;
        c.logo.Load(false, false, true, folder + kPictures[0]);
        c.back.Load(false, false, true, folder + kPictures[1]);
        c.shadow.Load(false, false, true, folder + kPictures[2]);
        c.text.Load(false, false, true, folder + kPictures[3]);
        c.small.Load(false, false, true, std::string(kFolder) + f.small);
        c.selectVoice.Load(f.selectVoice);
        c.launchVoice.Load(f.launchVoice);
    }
    CSE* sounds[6] = {&selectSound, &clickSound, &jetSound, &goVoice, &timeSound, &lastSecondsSound};
    for (int i = 0; i < 6; ++i) sounds[i]->Load(kSounds[i]);
    greeting.Load(kGreeting);
    new CInformation(kMenu, 535.0f);
    // Starts fully faded and clears toward 0 at 0.02 a step, that is 50 steps.
    if (g_Main) {
        g_Main->fadeValue = 1.0f;
        g_Main->fadeSpeed = 0.02f;
        g_Main->fadeTarget = 0.0f;
    }
    SetLoading(false);
    greeting.Play(false, 0);
}

CCharacterSelect::~CCharacterSelect() = default;

void CCharacterSelect::Launch() {
    // launch = 1 marks the first launching frame; Update plays the jet and launch voice exactly
    // then.
    if (g_Main) g_Main->FadeToBlack(0.005f);
    launch = 1.0f;
    phase = kLaunching;
    clickSound.Play(false, 0);
}

void CCharacterSelect::Update() {
    ++frame;
    ++selectionFrame;
    // Ticks come from `frame`, not `selectionFrame`, and only while selecting. Below 10 the
    // last-seconds sound replaces the tick sound.
    if (frame % 60 == 0 && countdown > 0 && phase == kSelecting) {
        countdown = std::max(countdown - 1, 0);
        countdownFigure.SetValue(countdown);
        (countdown < 10 ? lastSecondsSound : timeSound).Play(false, 0);
    }
    // With no main object or an open dialog, only the counters and countdown advance; a countdown
    // reaching zero launches once the dialog closes.
    if (!g_Main || g_Main->dialogOpen) return;
    CMain& m = *g_Main;
    const CInput& in = m.input;

    if (phase == kSelecting && frame > kIgnoredFrames) {
        if (in.IsPushedDecideAny() || countdown == 0) {
            Launch();
        } else if (in.IsPushedLeft() || in.IsUpOnChange() || in.IsPushedUp()) {
            // Left or up steps forward with 3 wrapping to 0. The carousel starts 90° off and
            // kShrink decays it toward 0, so the ships rotate in; right or down mirrors this.
            selection = selection == 3 ? 0 : selection + 1;
            carouselAngle = -90.0f;
        } else if (in.IsPushedRight() || in.IsDownOnChange()) {
            selection = selection == 0 ? 3 : selection - 1;
            carouselAngle = 90.0f;
        }
        // A change restarts the slide from kSlide. `previousShown` keeps the old character so Draw
        // can show both during the slide.
        if (selection != previousSelection) {
            characters[static_cast<size_t>(selection)].selectVoice.Play(false, 0);
            SetWorldPlayerType(selection);
            previousShown = shown;
            shown = selection;
            slide = kSlide;
            selectionFrame = 0;
            selectSound.Play(false, 0);
        }
        previousSelection = selection;
    }
    if (phase == kLaunching) {
        if (launch == 1.0f) {
            jetSound.Play(false, 0);
            characters[static_cast<size_t>(selection)].launchVoice.Play(false, 0);
        }
        // After 60 frames the front ship accelerates by 0.1 a frame; Draw adds launchOffset to its
        // x and a fifth of it to its y.
        if (launch > 60.0f) {
            launchSpeed += 0.1f;
            launchOffset += launchSpeed;
        }
        launch += 1.0f;
        if (launch > kLaunchEnd) {
            launch = kLaunchEnd;
            KillOthersOfKind(kMenuBackKind);
            KillOthersOfKind(kInformationKind);
            // An out-of-range slot, such as -1 or kShootingSlots, is saved as slot 0.
            int slot = g_GlobalConfig ? g_GlobalConfig->saveSlot : 0;
            if (slot < 0 || slot >= kShootingSlots) slot = 0;
            if (g_GameData) g_GameData->SaveSlot(slot);
            CPrologue::Start();
            // The return is required: nothing of this object may be touched after delete.
            delete this;
            return;
        }
    }
    // Captured before the decay below. Right after a change, S = kSlide and P = 0: the new
    // character starts offset and the old one sits in place. As slide decays they move toward S =
    // 0 and P = kSlide.
    drawSlide = slide;
    drawPrevious = kSlide - slide;
    carouselAngle *= kShrink;
    slide *= kShrink;
    if (phase == kSelecting && in.IsPushedCancel()) {
        PlayWorldSound(WorldSound::kCancel);
        leaving = 1;
        phase = kLeaving;
        m.FadeToWhite(0.02f);
    }
    // Waits until the white fade reports exactly 1.0 before replacing this screen with name entry.
    if (leaving && m.fadeValue == 1.0f) {
        KillOthersOfKind(kInformationKind);
        new CNameEntry();
        delete this;
    }
}

void CCharacterSelect::Draw() {
    const float S = drawSlide, P = drawPrevious, L = launch;
    // Masking with 3 keeps the index within the four characters.
    Character& now = characters[static_cast<size_t>(shown & 3)];
    Character& before = characters[static_cast<size_t>(previousShown & 3)];
    // Draws the previous character first so the current one lands on top; launch (L) pushes the
    // pictures off screen together.
    auto both = [&](CSurface Character::*picture, float xs, float xp, float y) {
        DrawPicture(before.*picture, xp, y);
        DrawPicture(now.*picture, xs, y);
    };
    both(&Character::back, 32.0f - S - L, 32.0f - P - L, 64.0f);
    both(&Character::shadow, 633.0f + 2.0f * S + L, 633.0f + 2.0f * P + L, -80.0f);
    bar.Draw(frame, 0, 8, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    DrawSprite(mainSprite, 1, frame, 703.0f + L, 501.0f);
    before.portrait.Draw(frame, static_cast<int>(613.0f + P + L), -80, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    now.portrait.Draw(frame, static_cast<int>(613.0f + S + L), -80, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    both(&Character::logo, 550.0f + 3.0f * S + L, 550.0f + 3.0f * P + L, 410.0f);
    DrawSprite(mainSprite, 3, frame, 489.0f, 152.0f);
    for (int k = 0; k < 4; ++k) {
        ShipPlace p = PlaceShip(k, carouselAngle);
        // Slot k = 0 is the front place and holds the shown character, so only it flies off on
        // launch.
        if (k == 0) {
            const int offset = static_cast<int>(launchOffset);
            p.x += offset;
            p.y += static_cast<int>(0.2f * static_cast<float>(offset));
        }
        characters[static_cast<size_t>((shown + k) & 3)].ship.Draw(frame, p.x, p.y, 1.0f, p.scale, p.scale,
                                                                   0.0f, 0);
    }
    DrawPicture(before.text, 24.0f + 2.0f * P, 360.0f + L);
    DrawPicture(now.text, 24.0f + 2.0f * S, 360.0f + L);
    DrawSprite(mainSprite, 0, frame, 0.0f, -L);
    countdownFigure.Draw(0, static_cast<int>(-L));
    both(&Character::small, 64.0f - S - L, 64.0f - P - L, 112.0f);
    // Motions 4 and 5 are drawn only while a choice can still be made.
    if (phase == kSelecting) {
        DrawSprite(mainSprite, 4, frame, 589.0f + L, 206.0f);
        DrawSprite(mainSprite, 5, frame, 389.0f - L, 206.0f);
    }
}

}  // namespace tolvimar
