#include "adv/screens/gallery_system.h"

#include "adv/screens/gallery_viewer.h"
#include "adv/screens/thumbnail_select.h"
#include "core/app/cmain.h"
#include "core/save/global_flag.h"

namespace {
constexpr const char* kPictureFolder = "cg\\";
constexpr const char* kEmptyPicture = "parts\\gallery\\empty.png";
constexpr const char* kEmptyEventPicture = "parts\\gallery\\ev_empty.png";

// One cell per entry up to the highest filled; `seenImage` is the image whose sighting unlocks an
// entry (-1: any). An entry without pictures has nothing to show: it stays locked.
void AddGalleryEntries(CThumbnailSelect& grid, int seenImage, bool movieThumbnails) {
    const CGlobalFlag& flags = g_Main->globalFlag;
    const bool all = CGridScreen::ShowAll();
    for (int entry = 0; entry <= flags.galleryHighest() && entry < CGlobalFlag::kGalleryEntries; ++entry) {
        if (flags.galleryEntry(entry).count > 0 && (all || flags.IsGalleryImageSeen(entry, seenImage))) {
            const std::string name = flags.GetGalleryEntryName(entry);
            grid.AddEntry(
                "",
                movieThumbnails ? CGridScreen::MovieThumbnailPath(name) : CGridScreen::ThumbnailPath(name),
                true);
        } else {
            grid.AddEntry("", CGridScreen::kEmptyThumbnail, false);
        }
    }
    grid.LoadShadow();
    grid.UseSystemSounds();
    grid.BuildPage();
}

// The chosen entry's pictures from `first` on: folder + path when seen (or `all`), else the
// placeholder.
void FillViewer(CGallerySystemSub& viewer, int entry, int first, bool all, const std::string& folder,
                const char* placeholder) {
    const CGlobalFlag& flags = g_Main->globalFlag;
    const int count = flags.galleryEntry(entry).count;
    for (int image = first; image < count; ++image)
        viewer.AddImage(all || flags.IsGalleryImageSeen(entry, image) ? folder + flags.GetGalleryImagePath(entry, image)
                                                                      : placeholder);
}
}  // namespace

// ---------------------------------------------------------------- the fixed gallery

CGallerySystem::CGallerySystem() {
    if (!g_Main) return;
    HoldAndFadeIn();
    if (CThumbnailSelect* grid = MakeGrid(kColumnStep, kRowStep, kOriginX, kOriginY))
        AddGalleryEntries(*grid, 0, false);
}

void CGallerySystem::Update() {
    if (!g_Main) return;
    ++frameCounter;
    CThumbnailSelect* grid = Grid();
    switch (state) {
        case kBrowsing:
            Browse(true);
            break;
        case kOpening:
            if (grid) grid->Suspend();
            // Show-all opens the cell, not the pictures not yet seen.
            if (auto* viewer = new CGallerySystemSub())
                FillViewer(*viewer, chosen, 0, false, kPictureFolder, kEmptyPicture);
            state = kViewing;
            break;
        case kViewing:
            if (ViewerGone()) state = kBrowsing;
            break;
        default:
            if (ClosedOnBlack()) delete this;
            break;
    }
}

// ---------------------------------------------------------------- the laid-out gallery

CGallerySystem2::CGallerySystem2() {
    if (CThumbnailSelect* grid = MakeLaidOutGrid("cgmode", "cgfolder", &folder))
        AddGalleryEntries(*grid, -1, true);
}

void CGallerySystem2::Update() {
    // The viewer holds the modal flag: the screen waits for it, and so does any other modal screen.
    if (!g_Main || g_Main->modal) return;
    ++frameCounter;
    CThumbnailSelect* grid = Grid();
    switch (state) {
        case kBrowsing:
            Browse(false);
            ShareKeysWithStoryButtons();
            break;
        case kOpening:
            if (grid) grid->Suspend();
            // Image 0 only names the thumbnail.
            if (auto* viewer = new CGallerySystem2Sub())
                FillViewer(*viewer, chosen, 1, ShowAll(), folder, kEmptyEventPicture);
            state = kViewing;
            break;
        default:
            if (ViewerGone()) state = kBrowsing;
            break;
    }
}
