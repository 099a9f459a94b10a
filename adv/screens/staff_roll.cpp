/*
 * Builds and plays a credits roll. AddName, AddCategory and AddSpace lay entries on a frame
 * timeline through cursor, and each entry holds a picture rendered or loaded in advance. Update
 * starts each entry as a CStaffRollSub in the frame equal to its start and hands over the picture.
 * The sub rises one pixel a frame and deletes itself past the top. Both pause while the modal flag
 * is set, and deleting the roll deletes all live subs by their kind.
 */
#include "adv/screens/staff_roll.h"

#include "core/app/cmain.h"
#include "media/button/button.h"
#include "platform/gfx/image.h"
#include "platform/text/font.h"

namespace {
int ScreenWidth() {
    return g_Main ? g_Main->screenWidth : 0;
}
int ScreenHeight() {
    return g_Main ? g_Main->screenHeight : 0;
}

// Names and captions share one face with a black edge; only the size differs.
void SetUpRenderer(CText& text, int size) {
    text.fontFace = kButtonLabelFace;
    text.SetFontSize(size);
    text.edge = 1;
    text.edgeColor = plat::MakeColor(0, 0, 0);
    text.ApplyFont();
}
}  // namespace

CStaffRoll::CStaffRoll() {
    kind = 3;
    SetPriority(kPriority);
    SetUpRenderer(nameText, kNameSize);
    SetUpRenderer(captionText, kCaptionSize);
}

CStaffRoll::~CStaffRoll() {
    KillTasksOfKind(kLineKind);
}

CStaffRoll::Entry* CStaffRoll::NextEntry() {
    // Marks the slot used but leaves entryCount to the caller, which counts the entry after
    // filling it in.
    if (entryCount >= kEntries) return nullptr;
    Entry& e = entries[size_t(entryCount)];
    e.used = 1;
    return &e;
}

void CStaffRoll::AddText(CText& renderer, int x, int y, const std::string& text) {
    Entry* e = NextEntry();
    if (!e) return;
    renderer.SetText(text);
    renderer.SetColor(plat::MakeColor(255, 255, 255));
    int w = plat::GetTextWidth(text.c_str(), int(text.size()), renderer.font);
    if (w < 0) w = 0;
    e->picture = std::make_unique<CSurface>();
    // The target is 6 wider than the text and 12 taller than the font size. If it cannot be made,
    // the entry still takes its slot with an empty picture.
    if (e->picture->MakeTarget(w + kPadWidth, renderer.fontSize + kPadHeight)) {
        CDrawIntoSurface into(*e->picture);
        renderer.Draw(float(kTextMargin), float(kTextMargin), 1.0f);
    }
    e->start = cursor;
    e->x = x;
    e->y = y;
    ++entryCount;
}

void CStaffRoll::AddName(const std::string& text, const std::string& caption) {
    AddText(nameText, kNameX, ScreenHeight(), text);
    if (!caption.empty()) AddText(captionText, kCaptionX, ScreenHeight() + kCaptionDrop, caption);
    cursor += kLineStep;
}

void CStaffRoll::AddCategory(const std::string& file) {
    Entry* e = NextEntry();
    if (!e) return;
    e->picture = std::make_unique<CSurface>();
    // A picture that does not load has been reported; it keeps its place at 1 x 1 and draws nothing.
    e->picture->Load(false, false, true, file);
    e->start = cursor;
    // Centred from the loaded width; the next entry starts after the picture's height plus 60
    // frames.
    e->x = ScreenWidth() / 2 - e->picture->width / 2;
    e->y = ScreenHeight();
    ++entryCount;
    cursor += e->picture->height + kLineStep;
}

void CStaffRoll::Update() {
    // frameCounter advances after the check, so an entry with start 0 begins on the first unpaused
    // update.
    if (!g_Main || g_Main->modal) return;
    // An entry starts only in the frame its start names: one added too late never shows.
    for (Entry& e : entries)
        if (e.used == 1 && e.start == frameCounter && e.picture)
            new CStaffRollSub(float(e.x), float(e.y), std::move(e.picture));
    ++frameCounter;
}

CStaffRollSub::CStaffRollSub(float px, float py, std::unique_ptr<CSurface> pic)
    : x(px), y(py), picture(std::move(pic)) {
    kind = CStaffRoll::kLineKind;
    SetPriority(CStaffRoll::kPriority);
}

void CStaffRollSub::Update() {
    if (!g_Main || g_Main->modal) return;
    ++frameCounter;
    y -= 1.0f;
    // Deleted once y < -(height + 32); for example, a 44-pixel picture goes when y drops below
    // -76.
    if (y < float(-picture->height - kLeaveMargin)) delete this;
}

void CStaffRollSub::Draw() {
    if (!picture->loaded) return;
    // Blend none at 255 (set only when it changed); the surface adds the letterbox offset to the
    // truncated position.
    picture->Draw(float(int32_t(x)), float(int32_t(y)), 1.0f, 0);
}
