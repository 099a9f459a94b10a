/*
 * Builds every medal's picture paths once at static initialisation and hands them out by medal
 * number. CGetMedal is a self-owned task that rises, spins, sparkles and fades, then deletes
 * itself. CMedalHolder is the gallery: it makes one CMedal task per medal and lays them out in
 * rows of 12. It steers a keyboard cursor over the cells and, when left, saves the flags and opens
 * the title screen. A static Installer hooks the banner into the stage seams and the gallery into
 * the title's destinations.
 */
#include "frontend/medals/medals.h"

#include <algorithm>
#include <array>
#include <vector>

#include "adv/screens/effects/small_effects.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/input/input.h"
#include "core/save/global_flag.h"
#include "core/util/fastmath.h"
#include "frontend/common/screen_helpers.h"
#include "frontend/title/title.h"
#include "media/button/button_ctrl.h"
#include "media/sound/sound_objects.h"
#include "shooting/scenery/backgrounds.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

constexpr const char* kFolder = "system\\medalholder\\";
constexpr const char* kEmptyPicture = "system\\medalholder\\medal_empty.png";
constexpr const char* kWindowPicture = "System\\MedalHolder\\window.png";
constexpr const char* kBarSprite = "System\\MedalHolder\\bar\\bar.ssf";
constexpr const char* kNewPicture = "System\\MedalHolder\\medal_new.png";
constexpr const char* kFlash1Picture = "System\\MedalHolder\\medal_flash01.png";
constexpr const char* kFlash2Picture = "System\\MedalHolder\\medal_flash02.png";
constexpr const char* kLightPicture = "System\\MedalHolder\\medal_light.png";

// Medal picture and hint/text prefix of each medal.
constexpr std::array<std::array<const char*, 2>, kMedalTableSize> kMedalNames = {{
    {"01_use_bomb.png", "01"},
    {"02_use_option.png", "02"},
    {"03_use_continue.png", "03"},
    {"04_st1.png", "04"},
    {"05_st2.png", "05"},
    {"06_st3.png", "06"},
    {"07_st4.png", "07"},
    {"08_st5.png", "08"},
    {"09_st6.png", "09"},
    {"10_st7.png", "10"},
    {"11_stEX.png", "11"},
    {"12_stHELL.png", "12"},
    {"13_clear_tv.png", "13"},
    {"14_clear_pz.png", "14"},
    {"PSP02_clear_qs.png", "PSP02"},
    {"hc02_clear_da.png", "hc02"},
    {"15_no_bomb.png", "15"},
    {"16_no_option.png", "16"},
    {"17_no_continue.png", "17"},
    {"18_no_dead.png", "18"},
    {"19_overdead_tolv.png", "19"},
    {"20_overdead_pelz.png", "20"},
    {"PSP03_overdead_qsra.png", "psp03"},
    {"hc03_overdead_dark.png", "hc03"},
    {"HC04_nothomo.png", "hc04"},
    {"21_bombcomp_tolv.png", "21"},
    {"22_bombcomp_pelz.png", "22"},
    {"PSP01_bombcomp_qsra.png", "PSP01"},
    {"hc01_bombcomp_dark.png", "HC01"},
    {"23_kasuri.png", "23"},
    {"24_clear_easy.png", "24"},
    {"25_clear_normal.png", "25"},
    {"26_clear_hard.png", "26"},
    {"ex01_clear_easy.png", "ex01"},
    {"ex02_clear_normal.png", "ex02"},
    {"ex03_clear_hard.png", "ex03"},
    {"EX04_100combo.png", "ex04"},
    {"EX05_500combo.png", "ex05"},
    {"EX06_1000combo.png", "ex06"},
    {"27_over_bronse.png", "27"},
    {"28_over_silver.png", "28"},
    {"29_over_gold.png", "29"},
    {"30_over_platinum.png", "30"},
    {"31_congratulation.png", "31"},
    {"32_congratulation_all.png", "32"},
    {"33_tolvmedalist.png", "33"},
}};

// Each path is joined onto kFolder: entry 0 gives medal "system\\medalholder\\01_use_bomb.png",
// hint "...\\01_message_a.png" and text "...\\01_message_b.png".
std::array<MedalPictures, kMedalTableSize> BuildMedalPictures() {
    std::array<MedalPictures, kMedalTableSize> t;
    const std::string folder = kFolder;
    for (int i = 0; i < kMedalTableSize; ++i) {
        t[i].medal = folder + kMedalNames[i][0];
        t[i].hint = folder + kMedalNames[i][1] + "_message_a.png";
        t[i].text = folder + kMedalNames[i][1] + "_message_b.png";
    }
    return t;
}

// Alpha 0..1 from a level in 0..255 terms, clamped.
float Alpha255(double level) {
    // Clamping lets callers pass sine or cosine levels freely: 510 gives 1.0, and any negative
    // level gives 0, so a flash is invisible for half its cycle.
    return static_cast<float>(std::clamp(level, 0.0, 255.0) / 255.0);
}

}  // namespace

const std::array<MedalPictures, kMedalTableSize> g_MedalPictures = BuildMedalPictures();

const MedalPictures& MedalPicturesOf(int medal) {
    // A shared empty record, so an out-of-range number yields empty names rather than an
    // out-of-bounds read.
    static const MedalPictures none;
    if (medal < 0 || medal >= kMedalTableSize) return none;
    return g_MedalPictures[size_t(medal)];
}

std::vector<std::string> MedalFiles() {
    std::vector<std::string> files;
    // Three paths per medal (picture, hint, text), then the gallery's shared pictures, bar sprite
    // and music.
    for (const MedalPictures& p : g_MedalPictures)
        for (const std::string* name : {&p.medal, &p.hint, &p.text}) files.push_back(*name);
    for (const char* name : {kEmptyPicture, kWindowPicture, kBarSprite, kNewPicture, kFlash1Picture,
                             kFlash2Picture, kLightPicture, CMedalHolder::kMusic})
        files.push_back(name);
    return files;
}

// ---- the banner ----

CGetMedal* CGetMedal::Show(int medal) {
    // The banner owns itself: nothing keeps the pointer, and Update deletes it once it has faded
    // out.
    if (medal < 0 || medal >= kMedalTableSize) return nullptr;
    return new CGetMedal(medal);
}

CGetMedal::CGetMedal(int medal) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    picture.Load(false, false, true, MedalPicturesOf(medal).medal);
}

void CGetMedal::Update() {
    // A medal won in a stage holds still behind the pause menu, as the stage does.
    if (g_Main && g_Main->modal) return;
    // frame is still 0 on the first Update, so the sound plays on the second.
    if (frame == 1) PlayWorldSound(WorldSound::kMedal);
    // The speed is damped before each move, so the steps are 8·r, 8·r², …; with r≈20/21 the rise
    // levels off about 160 pixels up, near y≈440.
    riseSpeed *= kRiseDamping;
    ++frame;
    y -= riseSpeed;
    // rx lies in 0..2w-1, so a sparkle lands from x-w to x+w-1 horizontally and from y-h/2 to
    // y+3h/2-1 vertically. An unloaded picture gives zero sizes and sparkles exactly at (x, y)
    // without drawing a random number.
    if (frame % kSparkleEvery == 0 && g_Main) {
        const int w = picture.loaded ? picture.width : 0;
        const int h = picture.loaded ? picture.height : 0;
        const uint32_t ry = h > 0 ? g_Main->random.Next() % uint32_t(2 * h) : 0u;
        const uint32_t rx = w > 0 ? g_Main->random.Next() % uint32_t(2 * w) : 0u;
        if (g_ShootingWorld) {
            auto* star = new CStarEffect2(&g_ShootingWorld->Sprite(WorldSprite::kStar),
                                          x + static_cast<float>(rx) - static_cast<float>(w),
                                          y + static_cast<float>(ry) - static_cast<float>(h / 2));
            star->dy = 0.0f;
        }
    }
    // After 240 frames alpha falls 0.05 a frame, so the banner is gone about 20 frames later,
    // while the speed grows 0.1 a frame. The delete must stay the last statement.
    if (frame > kFullFrames) {
        alpha = static_cast<float>(static_cast<double>(alpha) - 0.05);
        riseSpeed += 0.1f;
        if (alpha <= 0.0f) delete this;
    }
}

void CGetMedal::Draw() {
    if (!picture.loaded) return;
    // The angle is a = t/(1+0.02t) radians: it turns at 1 rad/frame at first and at 1/16 at t=150
    // (a=37.5), where it stops. The banner then holds whatever width cos(37.5) gives.
    const int t = std::min(frame, kSpinFrames);
    const double a = t / (1.0 + 0.02 * t);
    const float c = FastCos(static_cast<float>(a));
    // Shifting left by half the scaled width keeps the picture centred on x as c changes; a
    // negative c mirrors it.
    picture.DrawScaled(x - static_cast<float>(picture.width / 2) * c, y, c, 1.0f, alpha, false);
}

// ---- the gallery ----

CMedal::CMedal(CMedalHolder* g, const std::string& picturePath, const std::string& textPath, float px,
               float py, CSurface* marker, bool hitTest)
    : x(px), y(py), gallery(g), hitTestable(hitTest ? 1 : 0), newMarker(marker) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    picture.Load(false, false, true, picturePath);
    text.Load(false, false, true, textPath);
    if (gallery) {
        // The gallery's origin is copied now and refreshed on each Update, so cells follow the
        // window if the origin moves.
        offsetX = gallery->originX;
        offsetY = gallery->originY;
    }
}

bool CMedal::HitTest(int mouseX, int mouseY) const {
    // An unloaded picture has zero width, so the strict tests below can never pass and the cell
    // cannot be hit.
    if (!hitTestable) return false;
    const float left = x + offsetX, top = y + offsetY;
    const int w = picture.loaded ? picture.width : 0, h = picture.loaded ? picture.height : 0;
    float x0 = left, x1 = left + static_cast<float>(w), y0 = top, y1 = top + static_cast<float>(h);
    // By default (x, y) is the top-left corner; centred treats it as the middle, using half sizes
    // rounded down.
    if (centred) {
        x0 = left - static_cast<float>(w / 2);
        x1 = left + static_cast<float>(w / 2);
        y0 = top - static_cast<float>(h / 2);
        y1 = top + static_cast<float>(h / 2);
    }
    const auto mx = static_cast<float>(mouseX), my = static_cast<float>(mouseY);
    return x0 < mx && mx < x1 && y0 < my && my < y1;
}

void CMedal::Update() {
    ++frame;
    if (gallery) {
        offsetX = gallery->originX;
        offsetY = gallery->originY;
    }
}

void CMedal::Draw() {
    const bool hovered = g_Main && HitTest(g_Main->input.mouseX, g_Main->input.mouseY);
    // The glow is reset to 1 and then lowered, so it holds at 0.95 while pointed at or selected.
    // Afterwards it fades 0.05 a draw, about 19 draws.
    if (hovered || selected) light = 1.0f;
    if (light > 0.0f) light -= 0.05f;
    const float cx = x + offsetX, cy = y + offsetY;
    if (picture.loaded) picture.Draw(cx, cy, 1.0f, kBlendNormal);
    if ((hovered || selected) && text.loaded)
        text.Draw(offsetX + 80.0f, offsetY + 340.0f, 1.0f, kBlendNormal);
    if (gallery && gallery->light.loaded)
        gallery->light.Draw(cx - 37.0f, cy - 37.0f, Alpha255(double(light) * 255.0), kBlendNormal);
    if (newMarker && gallery) {
        const double t = frame;
        if (newMarker->loaded)
            newMarker->Draw(cx - 4.0f, cy - 16.0f, Alpha255((60 - frame % 60) / 60.0 * 255.0), kBlendNormal);
        if (gallery->flash1.loaded)
            gallery->flash1.Draw(cx - 16.0f, cy - 16.0f, Alpha255(FastSin(float(0.05 * t)) * 255.0),
                                 kBlendNormal);
        if (gallery->flash2.loaded)
            gallery->flash2.Draw(cx - 16.0f, cy - 16.0f, Alpha255(FastCos(float(0.05 * t)) * 255.0),
                                 kBlendNormal);
    }
}

CMedalHolder::CMedalHolder() {
    SetLoadingFlag(true);
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    window.Load(false, false, true, kWindowPicture);
    bar.Load(true, false, true, false, kBarSprite);
    newMarker.Load(false, false, true, kNewPicture);
    flash1.Load(false, false, true, kFlash1Picture);
    flash2.Load(false, false, true, kFlash2Picture);
    light.Load(false, false, true, kLightPicture);
    auto* buttons = new CSpriteButtonCtrl(false);
    buttons->positionX = originX;
    buttons->positionY = originY;
    buttons->scrollable = 0;
    control = buttons->Handle();
    if (g_Main) {
        g_Main->fadeValue = -1.0f;
        g_Main->FadeToClear(kFadeSpeed);
    }
    new CMenuBack();
    if (g_Main) {
        CGlobalFlag& flags = g_Main->globalFlag;
        int owned = 0;
        // Counts owned medals among 0..44; owning all 45 awards medal 45 before the cells are
        // built, so its cell already reflects it.
        for (int i = 0; i < kAllOthersMedal; ++i) owned += flags.GetMedal(i) != 0;
        if (owned == kAllOthersMedal) AwardMedal(kAllOthersMedal);
        const bool showAll = g_GlobalConfig && g_GlobalConfig->viewAll;
        for (int i = 0; i < kCells; ++i) {
            // Rows of 12 cells, 75 apart across and 79 down: cell 13 sits at (139, 103) relative
            // to the window origin.
            const float cx = static_cast<float>(64 + 75 * (i % kColumns));
            const float cy = static_cast<float>(24 + 79 * (i / kColumns));
            CSurface* marker = nullptr;
            // Flag value 2 marks a medal won since the last visit: it is lowered to 1 here and
            // gets the marker. Only the save when leaving makes this stick.
            if (flags.GetMedal(i) == 2) {
                flags.SetMedal(i, 1);
                marker = &newMarker;
            }
            const MedalPictures& p = MedalPicturesOf(i);
            const bool shown = flags.GetMedal(i) != 0 || showAll;
            // An unowned medal shows the empty picture and passes its hint as the cell's text.
            cells[i] = (new CMedal(this, shown ? p.medal : kEmptyPicture, shown ? p.text : p.hint, cx, cy,
                                   marker, true))
                           ->Handle();
        }
    }
    cursor = previousCursor = 0;
    if (g_ShootingWorld) {
        buttons->SetCursorSound(&g_ShootingWorld->Sound(WorldSound::kOver));
        buttons->SetDecideSound(&g_ShootingWorld->Sound(WorldSound::kClick));
    }
    if (CSoundObjects* s = MainSounds()) s->bgm.Play(kMusic, true, 0);
    SetLoadingFlag(false);
}

CMedalHolder::~CMedalHolder() {
    // Cells and the button control are deleted through their handles first; the kind sweeps that
    // follow remove any tasks of these kinds still alive.
    KillTasksOfKind(34);
    if (Task* c = control.Get()) delete c;
    for (TaskHandle& h : cells)
        if (Task* c = h.Get()) delete c;
    KillTasksOfKind(CMedal::kTaskKind);
    KillTasksOfKind(CMenuBack::kTaskKind);
}

CMedal* CMedalHolder::Cell(int i) const {
    // Null both for a number outside the grid and for a cell whose task no longer exists.
    return i >= 0 && i < kCells ? cells[i].As<CMedal>() : nullptr;
}

void CMedalHolder::Update() {
    ++frame;
    // Saved before any move, so the cursor sound plays only on a frame where the cursor really
    // changed.
    previousCursor = cursor;
    if (!g_Main) return;
    CInput& in = g_Main->input;
    if (!leaving && in.IsPushedCancel()) {
        leaving = 1;
        g_Main->FadeToBlack(kFadeSpeed);
        PlayWorldSound(WorldSound::kCancel);
    }
    if (leaving) {
        // The screen is swapped only once the fade to black has fully finished. Nothing may touch
        // members after the delete.
        if (g_Main->fadeValue == -1.0f) {
            g_Main->globalFlag.Save();
            OpenTitle(true);
            delete this;
        }
        return;
    }
    for (int i = 0; i < kCells; ++i)
        if (CMedal* c = Cell(i)) c->selected = i == cursor ? 1 : 0;
    if (in.IsPushedRight())
        cursor += 1;
    else if (in.IsPushedLeft())
        cursor -= 1;
    else if (in.IsUpOnChange())
        cursor -= kColumns;
    else if (in.IsDownOnChange())
        cursor += kColumns;
    // Clamped, not wrapped: right on the last cell stays there, and down from cell 40 (to 52)
    // lands on 45.
    cursor = std::clamp(cursor, 0, kCells - 1);
    if (cursor != previousCursor) PlayWorldSound(WorldSound::kOver);
    // The button control is kept at the window origin every frame, matching the cells' offsets.
    if (auto* c = control.As<CSpriteButtonCtrl>()) {
        c->positionX = originX;
        c->positionY = originY;
    }
}

void CMedalHolder::Draw() {
    if (window.loaded) window.Draw(originX, originY, 1.0f, kBlendNormal);
    bar.Draw(frame, 0, 8, 1.0f, 1.0f, 1.0f, 0.0f, kBlendNormal);
}

void OpenMedalHolder() {
    new CMedalHolder();
}

namespace {

struct Installer {
    Installer() {
        // Registered during static initialisation, so any stage code that awards a medal shows the
        // banner whenever this file is linked.
        g_StageSeams.awardMedal = [](int medal) { CGetMedal::Show(medal); };
        g_TitleDestinations.medalHolder = OpenMedalHolder;
    }
};
const Installer g_installer;

}  // namespace

}  // namespace tolvimar

extern "C" const int vg_frontend_medals_installed = 1;
