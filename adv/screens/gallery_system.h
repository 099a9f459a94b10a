// The picture galleries over the gallery table of the system save record, on the thumbnail grid.
// An entry is a list of pictures (image 0 names the thumbnail); it is unlocked when its pictures
// have been seen (or while the show-all switch is on), and choosing it opens a viewer.
//   CGallerySystem  (GALLERYSYSTEM) fixed layout, modal, fades in from black; cancel fades to
//                   black and closes it. Unlocked by image 0; the viewer shows every image from
//                   0 out of "cg\", the unseen ones as a placeholder.
//   CGallerySystem2 (GALLERYOPEN / GALLERYCLOSE) laid out by the layout's `cgmode`, pictures from
//                   its folder, zoom viewer; unlocked by any image; the viewer shows images from 1.
// An entry without pictures stays locked in both.
#pragma once

#include <cstdint>
#include <string>

#include "adv/screens/grid_screen.h"
#include "adv/script/screen_seams.h"

class CGallerySystem : public CGridScreen {
public:
    enum State : int32_t { kBrowsing = 0, kOpening = 1, kViewing = 2, kClosing = 3 };

    CGallerySystem();
    void Update() override;
};

class CGallerySystem2 : public CGridScreen, public IClosableScreen {
public:
    enum State : int32_t { kBrowsing = 0, kOpening = 1, kViewing = 2 };

    CGallerySystem2();
    void Update() override;
    // Deletes the grid with its buttons and the screen at once.
    void Close() override { delete this; }

    std::string folder;
};
