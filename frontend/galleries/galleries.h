// The bonus menu's two galleries of the shooting game, each a thumbnail grid over the menu
// backdrop with the menu music, laid out by the layout's `cgmode` element, and left by cancel for
// the title screen:
//   CPictureReplay  one cell per entry of the gallery table, unlocked once the entry's first picture
//                   has been seen; choosing one opens the viewer CPictureReplaySub on all of its
//                   pictures, seen or not.
//   CSceneReplay    one cell per entry of the scene table, unlocked once its key has been seen;
//                   choosing one plays the scene again as a skippable story sequence (CAdv) and the
//                   grid comes back, with the music, when the sequence ends. Only a label naming a
//                   function the game's scripts defined is run.
// The show-all switch of the settings unlocks every cell that has something to show. Only the
// first 100 entries can be shown (the grid's limit).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adv/screens/gallery_viewer.h"
#include "adv/screens/grid_screen.h"
#include "media/figure/sprite_figure.h"
#include "media/sprite.h"

class CThumbnailSelect;

namespace tolvimar {

// What both galleries share: construction up to the grid's cells, the cancel of the browsing
// state, the bar that slides out while an entry is shown, the draw.
class CGalleryScreen : public CGridScreen {
public:
    static constexpr const char* kMusic = "bgm\\menu2.ogg";
    static constexpr const char* kLockedPicture = "system\\picturereplay\\empty.png";
    static constexpr float kBarSlide = 64.0f;
    static constexpr float kOpenWipeSpeed = 24.0f;
    // The grid's places unless the layout's `cgmode` element gives them.
    static constexpr int32_t kGridX = 32, kGridY = 100, kGridStepX = 195, kGridStepY = 120;
    static constexpr int32_t kGridColumns = 4, kGridRows = 4;
    enum State : int32_t { kBrowsing = 0, kOpening = 1, kShowing = 2, kLeaving = 3 };

    // The bar, and while browsing a pulsing frame round the cell the keys' focus or the mouse
    // points at (the cells' pictures have no lit look of their own).
    void Draw() override;

    CSprite bar;
    float barOffset = 0.0f;

protected:
    // The start both galleries share: the loading flag raised, the fade-in from black, the
    // backdrop, the music, the bar, the grid at its default places with scroll mode off.
    explicit CGalleryScreen(const char* barSprite);
    // The rest of the construction: the layout, the shadow picture, the cells `addCells` appends,
    // the world's sounds, the first page. False when the layout could not be read (the grid stays
    // empty and the screen can still be left).
    bool Furnish(const char* shadowPicture, void (*addCells)(CThumbnailSelect&));
    // The browsing state: a cancel press starts the fade to black (state 3); else a chosen entry
    // leads to state 1.
    void Browse();
    void SlideBarOut();
    static void PlayMusic();
    static void Wipe(float speed);
};

class CPictureReplay : public CGalleryScreen {
public:
    CPictureReplay();
    ~CPictureReplay() override;
    void Update() override;

    // The table's entries as cells: unlocked (show-all, or image 0 seen) and holding a picture.
    static void AddCells(CThumbnailSelect& grid);
};

class CSceneReplay : public CGalleryScreen {
public:
    static constexpr int kPreloadKey = 1;
    static constexpr int kStagePreloadKey = 99;
    static constexpr const char* kActorProfiles[] = {
        "event\\actor\\tolvimar\\tolvimar.ssf", "event\\actor\\kuroneko\\kuroneko.ssf",
        "event\\actor\\pelzorin\\pelzorin.ssf", "event\\actor\\sironeko\\sironeko.ssf",
        "event\\actor\\quessra\\motion.ssf",    "event\\actor\\mikeneko\\mikeneko.ssf"};

    CSceneReplay();
    ~CSceneReplay() override;
    void Update() override;

    static void AddCells(CThumbnailSelect& grid);
    // Whether the scene's label names a function of the game's scripts (the label comes from data
    // a player can edit; nothing else is run).
    static bool PlayableLabel(const std::string& label);
};

// The viewer of one gallery entry: its pictures one at a time, centred over a darkened screen.
// Left steps back, right forward, decide or P one more; both ends wrap. Cancel ends it with a
// wipe. An entry without pictures shows the veil alone.
class CPictureReplaySub : public CGallerySystemSub {
public:
    static constexpr float kCancelWipeSpeed = 16.0f;
    static constexpr int kNumberInset = 64, kNumberY = 16;

    CPictureReplaySub();
    ~CPictureReplaySub() override;
    // Appends a picture (any number); the first is loaded at once, a movie looping.
    void AddPicture(const std::string& path);
    void Update() override;
    void Draw() override;

    int32_t PictureCount() const { return int32_t(images.size()); }

    CSpriteFigure number;

private:
    // A sprite of the picture, centred; "(a)" in the name: its right half is the alpha.
    static std::unique_ptr<CSprite> Load(const std::string& path, bool loop);
};

// Every picture, sprite profile and music the galleries load themselves (for sample data sets).
std::vector<std::string> GalleryScreenFiles();

// The bonus menu's ways in.
void OpenPictureGallery();
void OpenSceneGallery();

}  // namespace tolvimar
