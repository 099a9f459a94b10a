// What the galleries, the medal screen and the scene menus share: a screen task (kind 3, priority
// 20000) that owns a thumbnail grid and leaves it with its buttons when it goes, the fixed and the
// laid-out grid places, the fade-out close of the fixed screens, and the viewer wait.
#pragma once

#include <cstdint>
#include <string>

#include "core/task/task.h"

class CThumbnailSelect;
class TiXmlElement;

class CGridScreen : public Task {
public:
    static constexpr int32_t kKind = 3;
    static constexpr float kPriority = 20000.0f;
    static constexpr float kFadeSpeed = 0.02f;
    static constexpr int32_t kMenuBackdropKind = 6;
    static constexpr int32_t kInformationKind = 34;
    static constexpr int32_t kViewerKind = 46;
    // The places of a grid the layout does not give.
    static constexpr int32_t kColumnStep = 150, kRowStep = 120, kOriginX = 150, kOriginY = 32;
    static constexpr const char* kEmptyThumbnail = "thumbnail\\empty.png";
    // The focus frame round the lit cell: its gap to the cell and its width.
    static constexpr int32_t kFocusGap = 3, kFocusWidth = 3;

    // Deletes the grid with its buttons when it is still there; a fixed screen lets go of the modal
    // flag.
    ~CGridScreen() override;
    // While browsing, the cell frame (below).
    void Draw() override { DrawCellFocus(); }
    CThumbnailSelect* Grid() const;

    // The run-time show-all switch of the settings.
    static bool ShowAll();
    // "thumbnail\" + the file part.
    static std::string ThumbnailPath(const std::string& filePart);
    // The same with every ".ogv" made ".png": a movie's cell shows the still of its name.
    static std::string MovieThumbnailPath(const std::string& filePart);

    int32_t frameCounter = 0;
    int32_t state = 0;
    int32_t chosen = -1;

protected:
    CGridScreen();
    // A grid at these places (null when the task heap is full).
    CThumbnailSelect* MakeGrid(int columnStep, int rowStep, int originX, int originY);
    // A laid-out screen's grid: the default places, scroll mode off, then from the top-level
    // layout element x, y, stepx, stepy, column, row (missing values read 0: no columns or rows
    // show an empty grid) and the page buttons of its children next and prev (x, y, file); the
    // element's attribute `folderAttr` goes to *folder. Null when the layout file cannot be read
    // (reported in the fatal-error box): the screen then keeps an empty grid.
    CThumbnailSelect* MakeLaidOutGrid(const char* element, const char* folderAttr = nullptr,
                                      std::string* folder = nullptr);
    // The grid's places from a layout element: x, y, stepx, stepy, column, row (each from its
    // leading digits; missing ones read 0, and no columns or rows shows an empty grid).
    static void PlaceGrid(const TiXmlElement* e, CThumbnailSelect& grid);
    // The fixed screens: modal from the start (until the screen goes), black at once and fading in.
    void HoldAndFadeIn();
    // The browsing state (0): with `cancelCloses`, a cancel press starts the close (state 3: a
    // fade to black, the grid goes at once); else a chosen entry leads to state 1.
    void Browse(bool cancelCloses);
    // The fixed screens' leaving: a fade to black, and the grid goes at once.
    void FadeOutAndDropGrid();
    // True once the screen is exactly black; the menu backdrops and information bands then go.
    bool ClosedOnBlack();
    // While a viewer is open: false; when none is left the grid takes input again, its choice
    // forgotten, and true.
    bool ViewerGone();
    // The laid-out screens stand beside the buttons the scenario waits on (BUTTON: back to the
    // menu, to the title): the keys' one focus goes over both. It starts in the grid; right on the
    // grid's last button in reading order takes it to the scenario's buttons, where the arrows
    // move it along and left or up on their first bring it back to the grid's last. A press that
    // moves it between the two is spent. Called on every browsing update (after both groups'
    // updates: what it sets is lit, and chosen by decide, from the next frame).
    void ShareKeysWithStoryButtons();
    // While browsing (state 0), a frame pulsing round the cell the keys' focus or the mouse
    // lights: the cells' pictures have no lit look of their own.
    void DrawCellFocus() const;

private:
    // The keys back in the grid (on its button `focus`, -1: none yet), none on the scenario's.
    void KeysToGrid(int focus);

    TaskHandle grid_;
    bool holdsModal_ = false;
    bool keysOnStory_ = false;
};
