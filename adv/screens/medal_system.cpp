/*
 * Builds the medal collection on a laid-out thumbnail grid and lets the player open an owned
 * medal's large picture. The constructor adds one cell per defined medal, records each owned
 * cell's viewer picture by cell number, and then builds the page. Update runs three states:
 * browsing takes the grid's choice, opening suspends the grid and starts the viewer, and viewing
 * waits until the viewer is gone. Nothing happens while the application's modal flag is set.
 */
#include "adv/screens/medal_system.h"

#include "adv/screens/gallery_viewer.h"
#include "adv/screens/screen_hooks.h"
#include "adv/screens/thumbnail_select.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"

CMedalSystem::CMedalSystem() {
    CThumbnailSelect* grid = MakeLaidOutGrid("medalmode");
    if (!grid) return;
    if (const CAdvScript* engine = AdvEngine()) {
        size_t cell = 0;
        // Only defined medals take a cell, so a cell number can differ from its medal number. For
        // example, with medals 0 and 2 defined and 1 not, medal 2 sits in cell 1.
        for (size_t medal = 0; medal < engine->medals.size(); ++medal) {
            const CMedalDefinition& m = engine->medals[medal];
            if (!m.defined) continue;
            // 1 (seen) and 2 (newly won) both count as owned.
            if (g_Main->globalFlag.GetMedal(int(medal)) != 0) {
                grid->AddEntry(m.title, m.onPicture, true);
                viewerPictures[cell] = m.data;
            } else {
                // A medal not owned gets no title and cannot be chosen, and its viewerPictures
                // entry stays empty.
                grid->AddEntry("", m.offPicture, false);
            }
            ++cell;
        }
    }
    grid->LoadShadow();
    grid->UseSystemSounds();
    grid->BuildPage();
}

void CMedalSystem::Update() {
    if (!g_Main || g_Main->modal) return;
    ++frameCounter;
    CThumbnailSelect* grid = Grid();
    switch (state) {
        case kBrowsing: {
            const int choice = grid ? grid->TakeChoice() : -1;
            // A choice whose cell has no viewer picture, such as a medal not owned, is ignored and
            // the screen keeps browsing.
            if (choice >= 0 && !viewerPictures[size_t(choice)].empty()) {
                chosen = choice;
                state = kOpening;
            }
            ShareKeysWithStoryButtons();
            break;
        }
        case kOpening:
            if (grid) grid->Suspend();
            // The state moves to viewing at once, and the next updates wait for the viewer.
            if (auto* viewer = new CMedalSystemSub()) viewer->AddImage(viewerPictures[size_t(chosen)]);
            state = kViewing;
            break;
        default:
            // Every state other than browsing and opening is viewing, which returns to browsing
            // once the viewer has gone.
            if (ViewerGone()) state = kBrowsing;
            break;
    }
}
