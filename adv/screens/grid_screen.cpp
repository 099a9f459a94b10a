/*
 * Shared base of the grid screens: the task owns a thumbnail grid through a handle, builds it at
 * fixed places or from the settings layout file, and runs a browse, close and viewer-wait cycle
 * through the state field (0 browsing, 1 chosen, 3 closing). Fixed screens call HoldAndFadeIn once
 * and then Browse on each update while in state 0; a cancel runs FadeOutAndDropGrid, after which
 * ClosedOnBlack is polled until the fade ends. Laid-out screens call ShareKeysWithStoryButtons on
 * each browsing update, so one keyboard focus covers both the grid and the scenario's buttons. The
 * grid handle and holdsModal_ are the state the destructor cleans up.
 */
#include "adv/screens/grid_screen.h"

#include "adv/screens/screen_hooks.h"
#include "adv/screens/thumbnail_select.h"
#include "adv/script/adv_script.h"
#include "adv/script/layout_reader.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/util/fastmath.h"
#include "media/button/button_ctrl.h"
#include "media/surface.h"
#include "platform/plat.h"

CGridScreen::CGridScreen() {
    kind = kKind;
    SetPriority(kPriority);
}

CGridScreen::~CGridScreen() {
    // If FadeOutAndDropGrid already ran, the handle is empty here, so the grid is not deleted
    // twice.
    if (CThumbnailSelect* grid = Grid()) grid->DeleteWithChild();
    // Only HoldAndFadeIn sets holdsModal_, so a laid-out screen never clears a modal flag it did
    // not set.
    if (holdsModal_ && g_Main) g_Main->modal = 0;
}

CThumbnailSelect* CGridScreen::Grid() const {
    // The result is null once no grid is held, and every caller checks it.
    return grid_.As<CThumbnailSelect>();
}

bool CGridScreen::ShowAll() {
    return g_GlobalConfig && g_GlobalConfig->viewAll != 0;
}

std::string CGridScreen::ThumbnailPath(const std::string& filePart) {
    return "thumbnail\\" + filePart;
}

std::string CGridScreen::MovieThumbnailPath(const std::string& filePart) {
    std::string name = filePart;
    // The search resumes 4 characters past each hit. Because ".png" has the same length as ".ogv",
    // replaced text is never scanned again. Example: "op.ogv" becomes "thumbnail\op.png".
    for (size_t at = name.find(".ogv"); at != std::string::npos; at = name.find(".ogv", at + 4))
        name.replace(at, 4, ".png");
    return ThumbnailPath(name);
}

void CGridScreen::PlaceGrid(const TiXmlElement* e, CThumbnailSelect& grid) {
    using L = CLayoutDocument;
    grid.originX = L::IntAttr(e, "x");
    grid.originY = L::IntAttr(e, "y");
    grid.columnStep = L::IntAttr(e, "stepx");
    grid.rowStep = L::IntAttr(e, "stepy");
    grid.columns = L::IntAttr(e, "column");
    grid.rows = L::IntAttr(e, "row");
}

CThumbnailSelect* CGridScreen::MakeGrid(int columnStep, int rowStep, int originX, int originY) {
    auto* grid = new CThumbnailSelect();
    if (!grid) return nullptr;
    // The handle is stored before anything else can fail, so the destructor and Grid() still find
    // the grid when MakeLaidOutGrid returns null later on.
    grid_ = grid->Handle();
    grid->columnStep = columnStep;
    grid->rowStep = rowStep;
    grid->originX = originX;
    grid->originY = originY;
    return grid;
}

CThumbnailSelect* CGridScreen::MakeLaidOutGrid(const char* element, const char* folderAttr, std::string* folder) {
    CThumbnailSelect* grid = MakeGrid(kColumnStep, kRowStep, kOriginX, kOriginY);
    if (!grid) return nullptr;
    if (CSpriteButtonCtrl* control = grid->Control()) control->ScrollMode() = 0;
    CLayoutDocument layout;
    // On this early return the grid keeps the default places set above and stays owned through
    // grid_.
    if (!g_Main || !layout.Load(g_Main->GetSettingFilePath())) return nullptr;
    using L = CLayoutDocument;
    const TiXmlElement* e = layout.Top(element);
    PlaceGrid(e, *grid);
    if (folderAttr && folder) *folder = L::Attr(e, folderAttr);
    if (const TiXmlElement* next = L::Child(e, "next"))
        grid->SetNextPageButton(L::Attr(next, "file"), L::IntAttr(next, "x"), L::IntAttr(next, "y"));
    if (const TiXmlElement* prev = L::Child(e, "prev"))
        grid->SetPrevPageButton(L::Attr(prev, "file"), L::IntAttr(prev, "x"), L::IntAttr(prev, "y"));
    return grid;
}

void CGridScreen::HoldAndFadeIn() {
    if (!g_Main) return;
    g_Main->modal = 1;
    holdsModal_ = true;
    // The screen is made black before the fade starts, so the fade always runs from full black to
    // clear.
    g_Main->SetScreenBlack();
    g_Main->FadeToClear(kFadeSpeed);
}

void CGridScreen::Browse(bool cancelCloses) {
    if (cancelCloses && g_Main && g_Main->input.IsPushedCancel()) {
        g_Main->input.HoldUntilReleased();  // the close takes the press
        // State 3 is set first, so the caller polls ClosedOnBlack from the next update on.
        state = 3;
        FadeOutAndDropGrid();
        return;
    }
    const CThumbnailSelect* grid = Grid();
    // With no grid the choice reads -1 and the state stays 0.
    chosen = grid ? grid->TakeChoice() : -1;
    if (chosen >= 0) state = 1;
}

void CGridScreen::FadeOutAndDropGrid() {
    if (g_Main) g_Main->FadeToBlack(kFadeSpeed);
    if (CThumbnailSelect* grid = Grid()) grid->DeleteWithChild();
    // After the handle is cleared, Grid() returns null, and the cell frame and the destructor do
    // nothing with it.
    grid_ = TaskHandle();
}

bool CGridScreen::ClosedOnBlack() {
    // Only a fade value of exactly -1 counts as black. On any frame mid-fade this returns false
    // and kills nothing.
    if (!g_Main || g_Main->fadeValue != -1.0f) return false;
    KillOthersOfKind(kMenuBackdropKind);
    KillOthersOfKind(kInformationKind);
    return true;
}

bool CGridScreen::ViewerGone() {
    if (FindTaskOfKind(kViewerKind)) return false;
    if (CThumbnailSelect* grid = Grid()) grid->Resume();
    return true;
}

void CGridScreen::KeysToGrid(int focus) {
    keysOnStory_ = false;
    CThumbnailSelect* grid = Grid();
    if (!grid) return;
    grid->keyPages = 1;
    if (CSpriteButtonCtrl* cells = grid->Control()) {
        cells->KeyboardFocus() = 1;
        if (focus != -1) cells->focus = focus;
    }
}

void CGridScreen::ShareKeysWithStoryButtons() {
    CThumbnailSelect* grid = Grid();
    CSpriteButtonCtrl* cells = grid ? grid->Control() : nullptr;
    const CAdvScript* engine = AdvEngine();
    CSpriteButtonCtrl* story = engine ? engine->buttonControl.As<CSpriteButtonCtrl>() : nullptr;
    if (!cells || !g_Main) return;
    // When the scenario's buttons are absent, closing or suspended, the keys move back only if
    // they were on them, and they land on the grid's default button.
    if (!story || story->closing || story->Suspended()) {
        if (keysOnStory_) KeysToGrid(cells->DefaultFocus());
        return;
    }
    story->KeyboardFocus() = 0;  // steered from here
    CInput& in = g_Main->input;
    // While the keys are not in use, the focus is parked in the grid and its current button is
    // left unchanged.
    if (!in.keysInUse) {
        KeysToGrid(-1);
        return;
    }
    if (!keysOnStory_) {
        story->focus = -1;
        // Right on the grid's last button: the control left the focus where it was.
        if (in.IsPushedRight() && cells->Button(cells->focus) && cells->focus == cells->previousFocus &&
            cells->ReadingNeighbour(cells->focus, 1) == -1) {
            keysOnStory_ = true;
            grid->keyPages = 0;
            cells->KeyboardFocus() = 0;
            cells->focus = -1;
            story->focus = story->DefaultFocus();
            in.HoldUntilReleased();
        }
        return;
    }
    // A focus that names no button, such as -1 just after the hand-over, becomes the story
    // buttons' default.
    if (!story->Button(story->focus)) story->focus = story->DefaultFocus();
    // Down and right step forward in reading order, and up and left step back. On a frame with
    // none of these pressed, nothing happens.
    const int step = in.IsPushedDown() || in.IsPushedRight() ? 1
                     : in.IsPushedUp() || in.IsPushedLeft()  ? -1
                                                             : 0;
    if (step == 0) return;
    if (const int next = story->ReadingNeighbour(story->focus, step); next != -1) {
        story->focus = next;
    } else if (step < 0) {
        story->focus = -1;
        int last = cells->DefaultFocus();
        // This walks forward from the default button to the last one in reading order. With
        // neighbours 0 to 1 to 2 and none after 2, last ends as 2.
        for (int n = cells->ReadingNeighbour(last, 1); n != -1; n = cells->ReadingNeighbour(last, 1))
            last = n;
        KeysToGrid(last);
    }
    in.HoldUntilReleased();
}

void CGridScreen::DrawCellFocus() const {
    if (state != 0 || !g_Main) return;
    const CThumbnailSelect* grid = Grid();
    CSpriteButtonCtrl* control = grid ? grid->Control() : nullptr;
    // Only the shown cells 0..kShownEntries-1 get a frame; a pointed value of -1 means no cell is
    // lit.
    if (!control || control->pointed < 0 || control->pointed >= CThumbnailSelect::kShownEntries) return;
    CButton* cell = control->Button(control->pointed);
    if (!cell) return;
    const int x = DrawOffsetX() + int(cell->GetX()), y = DrawOffsetY() + int(cell->GetY());
    const int w = cell->GetWidth(), h = cell->GetHeight();
    const int gap = kFocusGap, t = kFocusWidth;
    // These are the outer edges of the frame. For a cell at x 100 with width 120, the frame spans
    // 94 to 226, leaving a 3-pixel gap around the cell.
    const int left = x - gap - t, top = y - gap - t, right = x + w + gap + t, bottom = y + h + gap + t;
    // A light frame round the cell, pulsing between full and two thirds.
    const float pulse = (FastSin(static_cast<float>(frameCounter) * 0.1f) + 5.0f) / 6.0f;
    SetBlend(0, AlphaToBlend(pulse));
    const uint32_t colour = plat::MakeColor(255, 224, 96);
    plat::FillRect(left, top, right, top + t, colour);
    plat::FillRect(left, bottom - t, right, bottom, colour);
    // The side strips run only between the top and bottom strips, so no corner is painted twice at
    // the partial alpha.
    plat::FillRect(left, top + t, left + t, bottom - t, colour);
    plat::FillRect(right - t, top + t, right, bottom - t, colour);
    // Full opacity is restored for the draws that follow.
    SetBlend(0, 255);
}
