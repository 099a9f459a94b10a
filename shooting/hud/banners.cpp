/*
 * Shows banners and score pop-ups. CReadyGo plays a sprite's animation once with two timed sounds;
 * CInformation scrolls a picture over a dark band endlessly; CAddScore draws a rising, fading
 * number. g_AddScoreCount, raised in the constructor and lowered in the destructor, caps how many
 * pop-ups are made and thins them when crowded.
 */
#include "shooting/hud/banners.h"

#include "core/app/cmain.h"
#include "platform/plat.h"
#include "shooting/world.h"

namespace tolvimar {

int32_t g_AddScoreCount = 0;

CReadyGo::CReadyGo(const std::string& spriteFile, const std::string& firstSoundFile,
                   const std::string& secondSoundFile) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    sprite.Load(true, false, false, false, spriteFile.c_str());
    firstSound.Load(firstSoundFile);
    secondSound.Load(secondSoundFile);
}

void CReadyGo::Update() {
    if (g_Main && g_Main->modal) return;
    // Under a modal screen the frame stands still, so each sound still plays exactly once when its
    // frame comes.
    if (frame == 30) firstSound.Play(false, 0);
    if (frame == 160) secondSound.Play(false, 0);
    if (sprite.IsPastMotionEnd(frame)) {
        delete this;
        return;
    }
    ++frame;
}

void CReadyGo::Draw() {
    sprite.Draw(frame, 0, 0, 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

CInformation::CInformation(const std::string& pictureFile, float y) : bandY(y) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    picture.Load(false, false, true, pictureFile);
    firstX = g_Main ? static_cast<float>(g_Main->screenWidth) : 0.0f;
}

void CInformation::Update() {
    ++frame;
    // At 2 pixels a frame the first copy slides left; once it is a whole period past the left edge
    // it jumps back one period, and the three copies drawn look continuous. With a period of 400,
    // -401 becomes -1.
    firstX -= 2.0f;
    const float period = static_cast<float>(picture.width + kGap);
    if (firstX < -period) firstX += period;
}

void CInformation::Draw() {
    const int ox = DrawOffsetX(), oy = DrawOffsetY();
    const int width = g_Main ? g_Main->screenWidth : 0;
    // The band spans from one pixel above the picture to two below it, filled at blend 100; the
    // picture is then drawn at 255.
    SetBlend(0, 100);
    plat::FillRect(ox, oy + static_cast<int>(bandY) - 1, ox + width,
                   oy + static_cast<int>(bandY) + picture.height + 2, plat::MakeColor(0, 0, 0));
    SetBlend(0, 255);
    const float period = static_cast<float>(picture.width + kGap);
    for (int i = 0; i < 3; ++i) picture.Draw(firstX + period * i, bandY, 1.0f, 0);
}

float CAddScore::ScaleOf(int32_t value) {
    // The term counts from 0.1 on, that is from 250 points (decided on the integer: 250 x 0.0004
    // falls just short of 0.1 in float arithmetic).
    float scale = 1.0f;
    if (value >= 250) scale += value * 0.0004f;
    // For example, 1000 points give 1.4, and every value from 7500 up gives the cap of 4.0.
    return scale > 4.0f ? 4.0f : scale;
}

CAddScore* CAddScore::Create(float x, CSprite* digits, int32_t value, float y, float z) {
    // Beyond kMaxPopups live pop-ups the request is dropped and null returned.
    if (g_AddScoreCount >= kMaxPopups) return nullptr;
    return new CAddScore(x, digits, value, y, z);
}

CAddScore::CAddScore(float x, CSprite* digits, int32_t value, float y, float z) : x(x), y(y), z(z) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    ++g_AddScoreCount;
    figure.sprite = digits;
    figure.digitWidth = 16;
    figure.fade = true;
    figure.alphaStep = -2;
    figure.scale = ScaleOf(value);
    figure.SetValue(value);
}

CAddScore::~CAddScore() {
    --g_AddScoreCount;
}

void CAddScore::Update() {
    if (g_Main && g_Main->modal) return;  // the points stand still under the pause menu
    // While more than kCrowd pop-ups live, each one older than 20 frames leaves, making room for
    // newer ones.
    if (g_AddScoreCount > kCrowd && frame > 20) {
        delete this;
        return;
    }
    figure.Advance();
    ++frame;
    y += riseSpeed;
    // Dividing by 1.1 each frame makes the rise slow geometrically.
    riseSpeed *= 1.0f / 1.1f;
    figure.StepFade();
    // StepFade can clear visible, which ends the pop-up.
    if (!figure.visible) delete this;
}

void CAddScore::Draw() {
    if (!figure.visible) return;
    figure.x = x;
    figure.y = y;
    figure.z = z;
    figure.DrawStill(0, 0);
}

void CAddScore::Figure::DrawMotion(int motion, int offset, int, float drawAlpha, float drawScale) {
    if (!sprite) return;
    sprite->SetMotion(motion);
    sprite->Draw3D(x + offset, y, 0, z, drawAlpha, drawScale, drawScale, 0.0f, 0);
}

void ShowScorePopup(int32_t value, float x, float y, float z) {
    if (!g_ShootingWorld) return;
    // A refused pop-up is simply not shown.
    CAddScore::Create(x, &g_ShootingWorld->Sprite(WorldSprite::kScoreDigits), value, y, z);
}

}  // namespace tolvimar
