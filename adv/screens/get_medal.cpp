/*
 * Shows a newly earned medal: its picture and caption fall in with a damped speed, the picture
 * turns in through a cosine width, and stars scatter over it. The medal is recorded and the system
 * save is written before anything is drawn. After kFullFrames the whole fades and the task deletes
 * itself.
 */
#include "adv/screens/get_medal.h"

#include <algorithm>

#include "adv/screens/effects/small_effects.h"
#include "core/app/cmain.h"
#include "core/util/fastmath.h"
#include "media/media_objects.h"
#include "platform/gfx/image.h"
#include "platform/text/font.h"

namespace {
constexpr float kFallDamping = 0.952381f;  // 1 / 1.05
constexpr float kFadeDamping = 0.990099f;  // 1 / 1.01
}  // namespace

bool CGetMedal::WouldShow(int medal) {
    // The unsigned cast turns a negative medal into a huge number, so one test rejects both values
    // below 0 and values above 99. A medal with any nonzero flag is never shown again.
    if (static_cast<unsigned>(medal) > 99u || !g_Main) return false;
    return g_Main->globalFlag.GetMedal(medal) == 0;
}

CGetMedal* CGetMedal::Award(int medal, const std::string& picture, const std::string& caption,
                            int captionSize) {
    if (!WouldShow(medal)) return nullptr;
    return new CGetMedal(medal, picture, caption, captionSize);
}

CGetMedal::CGetMedal(int medal, const std::string& pictureName, const std::string& captionText,
                     int captionSize) {
    kind = kKind;
    SetPriority(kPriority);
    // Setting the flag before the task runs makes WouldShow refuse a second award of the same
    // medal while this one is on screen.
    g_Main->globalFlag.SetMedal(medal, 2);
    // Written now (temporary file, sync, rename): a crash later in the run keeps the medal.
    g_Main->globalFlag.Save();
    active = 1;
    picture.Load(false, true, true, pictureName);

    caption.SetText(captionText);
    // A size outside 1..255 falls back to kCaptionSize.
    caption.SetFontSize(captionSize >= 1 && captionSize <= 255 ? captionSize : kCaptionSize);
    caption.edgeColor = plat::MakeColor(0, 0, 0);
    caption.edge = 1;
    caption.fontFace = kCaptionFace;
    caption.ApplyFont();
    captionWidth = plat::GetTextWidth(caption.sourceText.c_str(), static_cast<int>(caption.sourceText.size()),
                                      caption.font);
    if (captionWidth < 0) captionWidth = 0;
    // The home place is for a 1280-wide screen and a short caption: the picture and its caption,
    // both centred on x, stay inside the screen whichever is wider.
    const int span = std::max(picture.width, captionWidth);
    const int half = span / 2;
    const float right = static_cast<float>(g_Main->screenWidth - (span - half));
    // For example, on a 1280-wide screen a 300-wide picture with a 500-wide caption gives span 500
    // and half 250, so x is held between 250 and 1030. When the span is wider than the screen,
    // half wins.
    x = std::max(std::min(x, right), static_cast<float>(half));

    jingle.Load(kJingle);
    jingle.Play(false, 0);
}

void CGetMedal::Update() {
    // The fall slows by 1/1.05 every frame. Once the fade starts, it slows by a further 1/1.01
    // every frame.
    dy *= kFallDamping;
    ++frameCounter;
    y += dy;
    x += dx;
    if (frameCounter % kStarEvery == 0 && g_Main) {
        // A side of no pixels (no picture) places the star at 0 without drawing a number.
        const auto within = [](int size) { return size > 0 ? g_Main->random.Next() % uint32_t(size) : 0u; };
        const uint32_t r1 = within(picture.height);
        const uint32_t r2 = within(picture.width);
        const float starY = static_cast<float>(r1) + y;
        const float starX = static_cast<float>(r2) + x - static_cast<float>(picture.width / 2);
        if (g_Main->media) new CStarEffect2(&g_Main->media->materials.Star(), starX, starY);
    }
    if (frameCounter > kFullFrames) {
        // The fade removes 0.05 of alpha a frame, so from an alpha of 1 it takes 20 frames to
        // reach 0 and delete the task.
        alpha = static_cast<float>(static_cast<double>(alpha) - 0.05);
        dy *= kFadeDamping;
        if (alpha <= 0.0f) delete this;
    }
}

void CGetMedal::Draw() {
    const int t = std::min(frameCounter, kSpinFrames);
    // The angle is t / (0.02t + 1): 0 at t = 0 and 25 at t = 50, rising ever more slowly. It
    // freezes once t reaches kSpinFrames.
    const auto angle = static_cast<float>(t / (t * 0.02 + 1.0));
    const float c = FastCos(angle);
    // The cosine is the horizontal scale, and the left edge moves by the same factor, so the
    // turning picture stays centred on x.
    picture.DrawScaled(x - static_cast<float>(picture.width / 2) * c, y, c, 1.0f, alpha, false);
    // The caption is centred under the picture and fades with the same alpha.
    caption.Draw(x - static_cast<float>(captionWidth / 2), y + static_cast<float>(picture.height), alpha);
}
