/*
 * Keeps up to 512 entries and shows them as a paged grid of buttons in a sprite button group that
 * it owns. The group is reached only through a task handle, which Control() resolves on each call.
 * AddEntry records the entries and the last page. The page-button setters add buttons 100 and 101
 * at once. BuildPage swaps the group's entry buttons for those of the current page. Update turns
 * pages on a page-button decision or on up or down input. The owner reads the chosen entry with
 * TakeChoice and brackets showing it with Suspend and Resume.
 */
#include "adv/screens/thumbnail_select.h"

#include <algorithm>

#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "media/button/button_ctrl.h"

CThumbnailSelect::CThumbnailSelect() {
    kind = kKind;
    SetPriority(kPriority);
    auto* control = new CSpriteButtonCtrl(false);
    if (!control) return;  // the task heap is full: a grid without buttons
    // Only the handle is kept. Every later use goes through Control(), so each method checks for a
    // null group first.
    control_ = control->Handle();
    control->ScrollMode() = 1;
    control->CloseAfterDecide() = 0;
    // The keys and the pad move a focus over the cells as the title's do (the first press shows
    // it on the first open cell), in the story's extras as in the shooting game's.
    control->KeyboardFocus() = 1;
}

CThumbnailSelect::~CThumbnailSelect() {
    delete Control();
}

CSpriteButtonCtrl* CThumbnailSelect::Control() const {
    return control_.As<CSpriteButtonCtrl>();
}

int CThumbnailSelect::PerPage() const {
    if (columns <= 0 || rows <= 0) return 0;
    // The product is taken in 64 bits so that a large columns x rows cannot overflow before the
    // cap. For example, 3 x 3 gives 9 and 30 x 30 gives 512.
    return int(std::min<int64_t>(int64_t(columns) * rows, kMaxEntries));
}

void CThumbnailSelect::AddEntry(const std::string& label, const std::string& picture, bool enabled) {
    if (entryCount >= kMaxEntries) return;
    if (entryCount < kShownEntries) {
        const int perPage = PerPage();
        // An entry's page is its index divided by the page size. With 9 per page, the ninth entry
        // (index 8) leaves the last page at 0, and the tenth (index 9) makes it 1.
        lastPage = perPage > 0 ? entryCount / perPage : 0;
    }
    // The parameters come label first, while Entry holds the picture first.
    entries[size_t(entryCount)] = Entry{picture, label, uint8_t(enabled ? 1 : 0)};
    ++entryCount;
}

void CThumbnailSelect::SetNextPageButton(const std::string& picture, int x, int y) {
    nextPicture = picture;
    nextX = x;
    nextY = y;
    // Ids 100 and 101 lie outside the 0..99 range that BuildPage deletes, so the page buttons
    // outlive every rebuild.
    if (CSpriteButtonCtrl* control = Control()) control->AddButton1(kNextPageId, picture, x, y, true, false);
}

void CThumbnailSelect::SetPrevPageButton(const std::string& picture, int x, int y) {
    prevPicture = picture;
    prevX = x;
    prevY = y;
    if (CSpriteButtonCtrl* control = Control()) control->AddButton1(kPrevPageId, picture, x, y, true, false);
}

void CThumbnailSelect::BuildPage() {
    // The upper bound is raised to at least 0 so that clamp never gets an upper bound below its
    // lower one.
    currentPage = std::clamp(currentPage, 0, std::max(lastPage, 0));
    CSpriteButtonCtrl* control = Control();
    if (!control) return;
    for (int id = 0; id < kShownEntries; ++id) {
        CButton* b = control->Button(id);
        if (b && b->Group() == control) delete b;
    }
    const int perPage = PerPage();
    if (perPage == 0) return;
    // The keys' focus on a cell stays at that place of the new page (or its last cell).
    const int focusedCell =
        control->focus >= 0 && control->focus < kShownEntries ? control->focus % perPage : -1;
    int64_t i = int64_t(perPage) * currentPage;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The break ends only this row; each later row stops at once on the same test.
            if (i >= entryCount || i >= kShownEntries) break;
            const Entry& e = entries[size_t(i)];
            // The index advances before the empty-picture skip. A pictureless entry therefore
            // leaves its cell empty, and every button id stays equal to its entry index.
            const int id = int(i++);
            if (e.picture.empty()) continue;
            CButton* b = control->AddButton1(id, e.picture, originX + c * columnStep, originY + r * rowStep,
                                             e.enabled != 0, true);
            if (b && !e.label.empty()) b->SetLabel(kLabelX, kLabelY, labelSize, true, e.label);
        }
    }
    if (focusedCell < 0) return;
    // Walks back from the same cell. If the new page has buttons only in cells 0 and 1, a focused
    // cell 4 lands on cell 1. If no cell has a button, the focus is not changed.
    for (int cell = focusedCell; cell >= 0; --cell) {
        const int64_t id = int64_t(perPage) * currentPage + cell;
        if (id < kShownEntries && control->Button(int(id))) {
            control->focus = int(id);
            return;
        }
    }
}

void CThumbnailSelect::DeleteWithChild() {
    delete Control();
    // The handle is emptied before delete this, so the destructor finds no group to delete a
    // second time. Nothing may use the grid after this call.
    control_ = TaskHandle();
    delete this;
}

void CThumbnailSelect::NextPage() {
    currentPage = currentPage >= lastPage ? 0 : currentPage + 1;
    BuildPage();
}

void CThumbnailSelect::PrevPage() {
    currentPage = currentPage <= 0 ? lastPage : currentPage - 1;
    BuildPage();
}

void CThumbnailSelect::LockInput() {
    CInput& input = g_Main->input;
    input.lockCounter = kInputLock;
    input.inputWord = 0;
    input.rawWord = 0;
}

void CThumbnailSelect::Update() {
    CSpriteButtonCtrl* control = Control();
    if (!control || !g_Main) return;
    if (frameCounter == 0) control->SetPriority(kControlPriority);
    if (control->Suspended()) return;
    if (CButton* prev = control->Button(kPrevPageId)) prev->enabled = currentPage != 0 ? 1 : 0;
    // The page buttons are disabled at the ends, so only the held keys wrap around. With a single
    // page, both buttons are off.
    if (CButton* next = control->Button(kNextPageId)) next->enabled = currentPage != lastPage ? 1 : 0;
    ++frameCounter;

    if (control->DecidedId() == kNextPageId || control->DecidedId() == kPrevPageId) {
        if (control->DecidedId() == kNextPageId)
            NextPage();
        else
            PrevPage();
        control->DecidedLatch() = 0;
        // Clearing the id and the latch makes each page-button decision act only once.
        control->DecidedId() = -1;
    }
    // The held directions, not presses: a held key turns a page every 31 frames. The words are
    // cleared after up, so up and down together go back only.
    if (!keyPages) return;
    if (g_Main->input.inputWord & inputbit::kUp) {
        PrevPage();
        LockInput();
    }
    if (g_Main->input.inputWord & inputbit::kDown) {
        NextPage();
        LockInput();
    }
}

void CThumbnailSelect::LoadShadow() {
    CSpriteButtonCtrl* control = Control();
    if (control && !shadowPicture.empty()) control->shadowImage.Load(false, true, true, shadowPicture);
}

void CThumbnailSelect::UseSystemSounds() {
    CSpriteButtonCtrl* control = Control();
    CAdvScript* engine = AdvEngine();
    if (!control || !engine) return;
    control->SetCursorSound(&engine->systemSounds[0]);
    control->SetDecideSound(&engine->systemSounds[1]);
    control->SetCloseSound(&engine->systemSounds[2]);
}

int CThumbnailSelect::TakeChoice() const {
    const CSpriteButtonCtrl* control = Control();
    if (!control) return -1;
    const int id = control->decided;
    return id >= 0 && id < kShownEntries ? id : -1;
}

void CThumbnailSelect::Suspend() {
    if (CSpriteButtonCtrl* control = Control()) control->Suspended() = 1;
}

void CThumbnailSelect::Resume() {
    CSpriteButtonCtrl* control = Control();
    if (!control) return;
    control->DecidedId() = -1;
    // The decision is dropped before input resumes, so the entry shown last is not reported again.
    control->DecidedLatch() = 0;
    control->Suspended() = 0;
}
