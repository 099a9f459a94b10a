/*
 * CButton is a sprite button that may belong to a CSpriteButtonCtrl group, held by handle, whose
 * origin it adds to its own x and y. Each Update advances a fade or slide effect for appearing and
 * closing, and a button deletes itself once it has faded to zero after being decided or closed.
 * Pictures come from files or solid boxes, which the button owns, or from surfaces handed in,
 * which it only borrows; ownsImages decides what ReleaseImages and the loaders delete. HitTest
 * sets mouseOver, and the state field picks which picture Draw shows.
 */
#include "media/button/button.h"

#include <algorithm>

#include "core/util/fastmath.h"
#include "core/util/sjis.h"
#include "media/button/button_ctrl.h"
#include "media/surface.h"
#include "platform/plat.h"

namespace {

// Each call allocates a new surface that the caller must delete.
CSurface* LoadPicture(const std::string& name) {
    auto* s = new CSurface();
    s->Load(false, true, true, name);
    return s;
}

// The triangular slide: ((61 - t) * t) / 2 in, ((t + 1) * t) / 2 out, over 465 = 30 * 31 / 2.
constexpr float kSlideFactor = 0.0021505377f;

}  // namespace

// The group's origin is copied at once so the button keeps a position even when the handle no
// longer resolves to a group.
CButton::CButton(float x0, float y0, CSpriteButtonCtrl* group) : x(x0), y(y0) {
    kind = kKind;
    SetPriority(kPriority);
    if (group) {
        group_ = group->Handle();
        lastOriginX_ = group->OriginX();
        lastOriginY_ = group->OriginY();
    }
}

CButton::~CButton() {
    ReleaseImages();
}

// Borrowed pictures are only forgotten, never deleted, so their owner must keep them alive while
// the button uses them.
void CButton::ReleaseImages() {
    if (ownsImages) {
        delete normalImage;
        delete overImage;
        delete thirdImage;
    }
    normalImage = overImage = thirdImage = nullptr;
    // The glow and overlay pictures are always the button's own.
    delete glowImage;
    delete overlayImage;
    glowImage = overlayImage = nullptr;
}

CSpriteButtonCtrl* CButton::Group() const {
    return static_cast<CSpriteButtonCtrl*>(group_.Get());
}

// Each call refreshes the cached origin while the group exists; once Group() returns null the last
// cached value is used.
float CButton::OriginX() {
    if (CSpriteButtonCtrl* g = Group()) lastOriginX_ = g->OriginX();
    return lastOriginX_;
}

float CButton::OriginY() {
    if (CSpriteButtonCtrl* g = Group()) lastOriginY_ = g->OriginY();
    return lastOriginY_;
}

bool CButton::GroupHidden() {
    CSpriteButtonCtrl* g = Group();
    return g && g->hidden;
}

bool CButton::GroupFrozen() {
    CSpriteButtonCtrl* g = Group();
    return g && g->frozen;
}

// A missing picture counts as 1 by 1, so centring and hit tests still get a usable box.
int CButton::NormalWidth() const {
    return normalImage ? normalImage->width : 1;
}

int CButton::NormalHeight() const {
    return normalImage ? normalImage->height : 1;
}

// Fade in: alpha = t/15, which reaches 1 at t = 15, when appearing is cleared. Fade or slide out:
// alpha = 1 - t/30, counted from the reset in Close.
void CButton::Update() {
    if (GroupHidden() || GroupFrozen() || !active) return;
    OriginX();  // remember where the group is, for the fade after it is gone
    OriginY();
    const int t = ++effectCounter;
    ++pulseCounter;
    const float ft = static_cast<float>(t);
    if (appearEffect == kAppearFade) {
        if (appearing) {
            alpha = ft * 0.06666667f;
            if (t >= 15) appearing = 0;
        }
        if (closing) alpha = 1.0f + static_cast<float>(t * -1) * 0.033333335f;
    } else if (appearEffect == kAppearSlide) {
        if (appearing) {
            // Slide in: at t = 1, tri = 30, so xOffset = 30*128/465 - 128 ≈ -119.7; at t = 30, tri
            // = 465, so xOffset = 0. Sliding out reaches +128 at t = 30.
            const int tri = ((61 - t) * t) >> 1;
            xOffset = static_cast<float>(tri * 128) * kSlideFactor - 128.0f;
            alpha = ft * 0.033333335f;
            if (t >= 30) appearing = 0;
        }
        if (closing) {
            const int tri = ((t + 1) * t) >> 1;
            xOffset = static_cast<float>(tri * 128) * kSlideFactor;
            alpha = 1.0f + static_cast<float>(t * -1) * 0.033333335f;
        }
    } else if (closing) {
        // Without a close effect nothing would ever end a closed button that its group let go of.
        delete this;
        return;
    }
    // A decided button also loses 0.02 alpha per update. Deletion needs alpha to be exactly 0, and
    // after it the caller must not touch the button again.
    if (state == kDecided) alpha = static_cast<float>(static_cast<double>(alpha) - 0.02);
    if ((state == kDecided || state == kClosing) && alpha == 0.0f) delete this;
}

// Uses the same left edge as HitTest, less the press shift; the integer half width means a width
// of 101 moves the button by 50.
float CButton::GetX() {
    float v = OriginX() + x + xOffset - pressShiftX;
    if (centred) v -= static_cast<float>(NormalWidth() / 2);
    return v;
}

float CButton::GetY() {
    float v = OriginY() + y - pressShiftY;
    if (centred) v -= static_cast<float>(NormalHeight() / 2);
    return v;
}

int CButton::GetWidth() {
    return NormalWidth();
}

int CButton::GetHeight() {
    return NormalHeight();
}

// The first load after borrowing nulls all three slots without deleting them, so slots not loaded
// afterwards stay empty.
void CButton::ReplaceImage(CSurface*& slot, const std::string& name) {
    if (!ownsImages) {
        // Loading after borrowing: the borrowed pictures are let go, the loaded ones are owned.
        normalImage = overImage = thirdImage = nullptr;
        ownsImages = 1;
    }
    delete slot;
    slot = LoadPicture(name);
}

bool CButton::HasPicture() const {
    return normalImage && normalImage->loaded;
}

// Replaces the pictures with two owned solid boxes, a dark one for normal and a lighter one for
// hover, and has no third picture.
void CButton::UsePlainBox(int w, int h) {
    constexpr uint32_t kBoxColor = 0x404C64, kLitColor = 0x7088B0;
    auto* normal = new CSurface();
    auto* over = new CSurface();
    normal->MakeSolid(w, h, kBoxColor);
    over->MakeSolid(w, h, kLitColor);
    if (ownsImages) {
        delete normalImage;
        delete overImage;
        delete thirdImage;
    }
    normalImage = normal;
    overImage = over;
    thirdImage = nullptr;
    ownsImages = 1;
}

// LoadImages2 runs first so that the switch from borrowed to owned happens before the third
// picture is loaded.
void CButton::LoadImages3(const std::string& normal, const std::string& over, const std::string& third) {
    LoadImages2(normal, over);
    ReplaceImage(thirdImage, third);
}

// An empty over name leaves the over slot as it is, which is null right after a switch from
// borrowed pictures.
void CButton::LoadImages2(const std::string& normal, const std::string& over) {
    ReplaceImage(normalImage, normal);
    if (!over.empty()) ReplaceImage(overImage, over);
}

void CButton::LoadNormal(const std::string& name) {
    ReplaceImage(normalImage, name);
}

void CButton::LoadOverlay(const std::string& name, int ox, int oy) {
    delete overlayImage;
    overlayImage = LoadPicture(name);
    overlayX = ox;
    overlayY = oy;
}

void CButton::LoadGlow(const std::string& name, int gx, int gy) {
    delete glowImage;
    glowImage = LoadPicture(name);
    glowX = gx;
    glowY = gy;
}

// The third picture is set after SetSurfaces2, so it is borrowed like the other two.
void CButton::SetSurfaces3(CSurface* normal, CSurface* over, CSurface* third) {
    SetSurfaces2(normal, over);
    thirdImage = third;
}

// The third slot is cleared only when the pictures were owned; a borrowed third pointer stays as
// it was.
void CButton::SetSurfaces2(CSurface* normal, CSurface* over) {
    if (ownsImages) {
        delete normalImage;
        delete overImage;
        delete thirdImage;
        thirdImage = nullptr;
    }
    normalImage = normal;
    overImage = over;
    ownsImages = 0;
}

// The over and third slots are cleared only in the owned case.
void CButton::SetSurface(CSurface* normal) {
    if (ownsImages) {
        delete normalImage;
        delete overImage;
        delete thirdImage;
        overImage = thirdImage = nullptr;
    }
    normalImage = normal;
    ownsImages = 0;
}

// Edges are excluded and the press shift is ignored. An uncentred box shrinks by hitInset on each
// side: with left 10, width 100 and hitInset 4, it spans 14 to 106. A centred box ignores
// hitInset.
bool CButton::HitTest(int mouseX, int mouseY) {
    if (!enabled || !active) {
        mouseOver = 0;
        return false;
    }
    const float left = OriginX() + x + xOffset;
    const float top = OriginY() + y;
    const int w = NormalWidth(), h = NormalHeight();
    float l, t, r, b;
    if (centred) {
        l = left - static_cast<float>(w / 2);
        t = top - static_cast<float>(h / 2);
        r = left + static_cast<float>(w / 2);
        b = top + static_cast<float>(h / 2);
    } else {
        l = left + static_cast<float>(hitInset);
        t = top + static_cast<float>(hitInset);
        r = left + static_cast<float>(w - hitInset);
        b = top + static_cast<float>(h - hitInset);
    }
    const float mx = static_cast<float>(mouseX), my = static_cast<float>(mouseY);
    mouseOver = mx > l && mx < r && my > t && my < b;
    return mouseOver != 0;
}

// Text of 45 bytes or more gets two thirds of the size and moves down a quarter of it, so size 24
// becomes 16 with labelY = ly + 6. A centred label measures the picture width, so the picture must
// be set first.
void CButton::SetLabel(int lx, int ly, int size, bool centre, const std::string& text) {
    label.SetText(text);
    int fontSize = size;
    labelY = ly;
    if (text.size() >= 45) {
        fontSize = static_cast<int>(static_cast<float>(size) * 0.6666667f);
        labelY = ly + size / 4;
    }
    if (fontSize >= 1 && fontSize <= 255) label.SetFontSize(fontSize);
    label.fontFace = kButtonLabelFace;
    label.edgeColor = 0;
    label.edge = 1;
    label.areaWidth = 1024;
    label.areaHeight = 576;
    label.ApplyFont();
    labelX = centre ? NormalWidth() / 2 -
                          plat::GetTextWidth(text.data(), static_cast<int>(text.size()), label.font) / 2
                    : lx;
    hasLabel = 1;
}

// Returns true when the label fits or cannot be measured. Otherwise it shrinks the font one step
// at a time down to max(smallest, 1), then truncates the text and returns false.
bool CButton::FitLabel(int smallest) {
    if (!hasLabel || !HasPicture()) return true;
    const int room = NormalWidth() - 2 * std::max(0, labelX);
    if (room <= 0) return true;
    auto width = [this](const std::string& text) {
        return plat::GetTextWidth(text.data(), static_cast<int>(text.size()), label.font);
    };
    const std::string text = label.sourceText;
    for (int size = label.fontSize; width(text) > room && size > smallest && size > 1;) {
        label.SetFontSize(--size);
        label.ApplyFont();
    }
    if (width(text) <= room) return true;
    const std::string ellipsis = "…";
    size_t keep = 0;  // the bytes of whole characters that fit before the ellipsis
    // Grows the prefix one Shift-JIS character at a time while prefix plus ellipsis still fits; if
    // no character fits, only the ellipsis remains.
    for (size_t at = 0; at < text.size();) {
        const size_t next = at + SjisCharLen(text, at);
        if (width(text.substr(0, next) + ellipsis) > room) break;
        keep = at = next;
    }
    label.SetText(text.substr(0, keep) + ellipsis);
    return false;
}

// Calling this twice does nothing more; resetting the counters makes the close effect start at t =
// 1 in Update.
void CButton::Close() {
    if (state == kClosing) return;
    state = kClosing;
    pulseCounter = effectCounter = 0;
    closing = 1;
}

// The shadow is drawn 4 px down and right under the button. The press shift read here is the value
// left by the previous draw.
void CButton::Draw() {
    if (GroupHidden() || !active) return;
    float a = alpha;
    const float px = pressShiftX, py = pressShiftY;
    float bx = OriginX() + x + xOffset;
    float by = OriginY() + y;

    CSpriteButtonCtrl* g = Group();
    if (g && g->shadowImage.loaded && shadow) {
        if (centred)
            g->shadowImage.DrawCentered(bx + px + 4, by + py + 4, a, kBlendNormal);
        else
            g->shadowImage.Draw(bx + px + 4, by + py + 4, a, kBlendNormal);
    }

    CSurface* picture = normalImage;
    bool highlight = false;
    switch (state) {
        case kNormal:
            // The normal state shows the third picture when the flag is set, falling back to the
            // over picture.
            if (thirdImageFlag) picture = thirdImage ? thirdImage : overImage;
            break;
        case kOver:
            if (overImage) {
                highlight = true;
            } else if (!noBase) {
                pressShiftX = std::min(pressShiftX + 2.0f, 4.0f);
                pressShiftY = std::min(pressShiftY + 2.0f, 4.0f);
            }
            break;
        case kDecided:
            if (overImage) picture = overImage;
            break;
        default:
            break;
    }
    if (!enabled) a *= 0.5f;
    bx -= px;
    by -= py;

    if (centred) {
        if (picture) picture->DrawCentered(bx, by, a, kBlendNormal);
        if (highlight) {
            // The additive pulse runs between 0 and a/2 and repeats about every 63 draws (2π/0.1).
            const float s = FastSin(static_cast<float>(pulseCounter) * 0.1f);
            overImage->DrawCentered(bx, by, (s + 1.0f) * 0.5f * a * 0.5f, kBlendAdd);
        }
    } else {
        if (!noBase && picture) picture->Draw(bx, by, a, kBlendNormal);
        if (state == kOver) {
            // The over picture's alpha follows the same pulse, and the glow pulses at half that
            // speed.
            if (overImage)
                overImage->Draw(bx, by, (FastSin(static_cast<float>(pulseCounter) * 0.1f) + 0.5f) * a,
                                kBlendNormal);
            if (glowImage)
                glowImage->Draw(bx + static_cast<float>(glowX), by + static_cast<float>(glowY),
                                FastSin(static_cast<float>(pulseCounter) * 0.05f) * a, kBlendNormal);
        }
        if (hasLabel) label.Draw(bx + static_cast<float>(labelX), by + static_cast<float>(labelY), a);
    }
    if (state == kOver && overlayImage)
        overlayImage->Draw(bx + static_cast<float>(overlayX), by + static_cast<float>(overlayY), a,
                           kBlendNormal);
    // After the pointer leaves, the press shift falls by 1 per draw back to 0.
    if (pressShiftX > 0) pressShiftX -= 1.0f;
    if (pressShiftY > 0) pressShiftY -= 1.0f;
}
