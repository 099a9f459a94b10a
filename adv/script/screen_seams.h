// The seams through which the adventure engine drives what the layers above it build: the
// adventure screens and widgets (adv/screens) and the shooting world (shooting/).
//
// The engine sits below those layers, so it knows them only by the interfaces declared here.
// Each screen class of adv/screens derives from `Task` and from its interface; the layer fills
// `g_AdvScreenFactories` at start-up (its registration function), and each factory creates the
// task (linked into the task list) and returns it as a `Task*`. The engine keeps screens only as
// `AdvScreenRef`s (a checked task handle), never as raw pointers across frames.
//
// A missing factory is a clear error: `CreateAdvScreen` shows one fatal-error box naming the
// screen (once per screen per run) and returns an empty reference, and the command that wanted
// the screen does nothing. The game never runs on a stand-in: recording fakes live with the
// tests only.
//
// The operations below are those the engine's commands call. An issue that builds a command or
// a screen adds the operations it needs to the interface here, with the screen's own words.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "adv/script/system_layout.h"
#include "core/task/task.h"

class CAdvScript;
class CShootingWorld;
class CGameData;

// ---------------------------------------------------------------- checked screen references

template <typename I>
class AdvScreenRef {
public:
    AdvScreenRef() = default;
    // Takes a task only when it implements the interface.
    explicit AdvScreenRef(Task* task) {
        if (task && dynamic_cast<I*>(task)) handle_ = task->Handle();
    }
    // The screen, or null once its task was deleted (by itself, by kind, or at shutdown).
    I* Get() const { return handle_.template As<I>(); }
    I* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    Task* GetTask() const { return handle_.Get(); }
    void Reset() { handle_ = TaskHandle(); }

private:
    TaskHandle handle_;
};

// ---------------------------------------------------------------- the engine's own windows

// The system-menu popup of the message window and of both menu bars: a base picture and up to
// six buttons (the layout's `dialog`/`systemmenu`). The loader gives every owner the same values.
enum AdvSystemMenuButton : int { kMenuClose = 0, kMenuTitle, kMenuSave, kMenuLoad, kMenuConfig, kMenuExit };
constexpr int kSystemMenuButtons = 6;

class IAdvSystemMenuOwner {
public:
    virtual ~IAdvSystemMenuOwner() = default;
    virtual void SetSystemMenuBase(const std::string& file, int x, int y) = 0;
    // An empty normal picture leaves that button out of the popup.
    virtual void SetSystemMenuButton(int which, const std::string& normal, const std::string& over, int x,
                                     int y) = 0;
    void SetSystemMenuClose(const std::string& n, const std::string& o, int x, int y) {
        SetSystemMenuButton(kMenuClose, n, o, x, y);
    }
    void SetSystemMenuTitle(const std::string& n, const std::string& o, int x, int y) {
        SetSystemMenuButton(kMenuTitle, n, o, x, y);
    }
    void SetSystemMenuSave(const std::string& n, const std::string& o, int x, int y) {
        SetSystemMenuButton(kMenuSave, n, o, x, y);
    }
    void SetSystemMenuLoad(const std::string& n, const std::string& o, int x, int y) {
        SetSystemMenuButton(kMenuLoad, n, o, x, y);
    }
    void SetSystemMenuConfig(const std::string& n, const std::string& o, int x, int y) {
        SetSystemMenuButton(kMenuConfig, n, o, x, y);
    }
    void SetSystemMenuExit(const std::string& n, const std::string& o, int x, int y) {
        SetSystemMenuButton(kMenuExit, n, o, x, y);
    }
};

// The message window (created by the engine's constructor, after the backlog).
class IAdvTextWindow : public IAdvSystemMenuOwner {
public:
    virtual ~IAdvTextWindow() = default;
    virtual void Open() = 0;   // open without clearing
    virtual void Close() = 0;  // close without clearing
    // The keys' focus comes to the window's buttons (from a menu bar); false when none takes it.
    virtual bool TakeKeyFocus() { return false; }
    virtual void OpenAndClear() = 0;   // open, clear the face picture and the name plate
    virtual void CloseAndClear() = 0;  // close and clear
    virtual void ShowCompanion() = 0;  // shows the companion meter with the window
    // Open or opening (not closed, not closing).
    virtual bool IsShown() const { return true; }
    virtual void SetPageText(uint32_t color, const std::string& text) = 0;
    virtual void SetNameText(const std::string& name, uint32_t color) = 0;
    virtual void SetNameImage(const std::string& file) = 0;   // "" clears the name picture
    virtual void SetFaceSprite(const std::string& file) = 0;  // "" removes the face picture
    virtual void SetFontName(const std::string& face) = 0;    // the caller applies the font
    virtual void ApplyFont() = 0;
    virtual void SetPromptImage(const std::string& file) = 0;
    virtual void SetTextHidden(bool hidden) = 0;  // the dramatic page's hidden text
    virtual bool IsTextHidden() const = 0;
    // The loader's name plate (place, default plate picture, name text place, size and colour)
    // and page font (text place, line bytes, size, weight, edge and shadow; the caller applies
    // the font), and the prompt's place in the window.
    virtual void SetNamePlateLayout(const AdvNamePlateLayout& plate) = 0;
    virtual void SetTextFontLayout(const AdvTextFontLayout& font) = 0;
    virtual void SetPromptPosition(int x, int y) = 0;
    virtual bool IsPageFinished() const = 0;
    virtual void SkipToPageEnd() = 0;  // the whole page at once

    // ---- the button row (the loader's `messagewindow`/`button` children; positions relative to
    // the window). Adding a button twice replaces the first.
    virtual void AddSkipButton(int x, int y, const std::string& normal, const std::string& over,
                               const std::string& on) = 0;
    virtual void AddAutoModeButton(int x, int y, const std::string& normal, const std::string& over,
                                   const std::string& on) = 0;
    virtual void AddQuickSaveButton(int x, int y, const std::string& normal, const std::string& over) = 0;
    virtual void AddQuickLoadButton(int x, int y, const std::string& normal, const std::string& over) = 0;
    virtual void AddSystemMenuButton(int x, int y, const std::string& normal, const std::string& over) = 0;
    virtual void AddBacklogButton(int x, int y, const std::string& normal, const std::string& over) = 0;
    virtual void AddSoundVolumeButton(int x, int y, const std::string& normal, const std::string& over) = 0;
    virtual void AddAlphaVolumeButton(int x, int y, const std::string& normal, const std::string& over) = 0;
    virtual void AddColorButton(int x, int y, const std::string& normal, const std::string& over) = 0;
    virtual void AddCalendarButton(int x, int y, const std::string& normal, const std::string& over) = 0;
    // The row's decide, cursor and close sounds (`messagewindow`/`button`/`sound`).
    virtual void SetButtonSounds(const std::string& click, const std::string& over,
                                 const std::string& cancel) = 0;
};

// One of the two menu bars ("advtopmenu", "advbottommenu").
class IAdvMenuBar : public IAdvSystemMenuOwner {
public:
    virtual ~IAdvMenuBar() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void SetEnabled(bool enabled) = 0;  // ADVMENUON / ADVMENUOFF
    // The keys' focus comes to the bar: it slides in with its first button lit and stays while the
    // focus is on it. False (nothing done) when the bar is off or has no button the keys choose.
    virtual bool TakeKeyFocus() { return false; }
    // Whether the keys' focus stands on one of the bar's buttons.
    virtual bool HasKeyFocus() const { return false; }
    // Whether the bar is switched on (the autosave at a choice is taken only then). A bar that
    // cannot be switched off keeps this answer.
    virtual bool IsEnabled() const { return true; }
    // Disables (or enables again) the save, load, quick-save and quick-load buttons (scene replay).
    virtual void SetSaveLoadEnabled(bool enabled) = 0;
};

// The message history (created first by the engine's constructor).
class IBacklogWindow {
public:
    virtual ~IBacklogWindow() = default;
    // Appends a message: wrapped into lines, the first carrying the voice path ("" for none);
    // an empty text adds one empty line; the oldest line goes when the history is full.
    virtual void AddLine(const std::string& text, const std::string& voicePath) = 0;
    virtual void Open() = 0;
    virtual bool IsOpen() const = 0;  // shown and not closing
    // The loader's window place and alpha, the close button when the layout has one and, when
    // the layout has it, the text font.
    virtual void SetLayout(const AdvBacklogLayout& layout) = 0;
    virtual void SetBaseImage(const std::string& file) = 0;
    virtual void SetVoiceSwitchImages(const std::string& normal, const std::string& over) = 0;
    virtual void SetSounds(const std::string& open, const std::string& close) = 0;
    virtual void SetSliderRect(int x, int y, int width, int height) = 0;
};

// The shared holder of the small one-shot effects.
class IAdvEffectController {
public:
    virtual ~IAdvEffectController() = default;
    // A one-shot glow of the holder's glow sprite (motion 1, scale 2) at (x, y), at the priority.
    virtual void SpawnGlow(float priority, int x, int y) = 0;
};

// ---------------------------------------------------------------- effects, filters, dialogs

// A screen filter (kind 58, priority 3170): at its draw turn it filters what has been drawn so
// far. The filter commands move it to 3000 + n with Task::SetPriority; removing is by kind.
class IAdvScreenFilter {
public:
    virtual ~IAdvScreenFilter() = default;
};

// The screen transition (kind 45, priority 3170): a capture of the screen made at creation that
// fades out, or wipes out through a rule picture, over its length.
class IAdvTransition {
public:
    virtual ~IAdvTransition() = default;
    virtual bool IsRunning() const = 0;
};

// The modal picture dialog: sets CMain's modal and dialogOpen at creation, writes dialogResult
// (the number of the decided button, counted from 0 in the order added) and slides out.
class IAdvGraphicDialog {
public:
    virtual ~IAdvGraphicDialog() = default;
    virtual void AddButton(const std::string& normal, const std::string& over, int x, int y) = 0;
    // Drawn and counted, never pointed or decided.
    virtual void AddDisabledButton(const std::string& normal, const std::string& over, int x, int y) = 0;
    // A cancel press (Escape, right click, the pad's cancel) answers `answer` and closes the
    // dialog; without this call cancel does nothing.
    virtual void AnswerCancelWith(int32_t answer) { (void)answer; }
    // The keys' focus starts on this button (a question's answer that loses nothing).
    virtual void StartFocusOn(int button) { (void)button; }
};
// The answer of a picture dialog closed by cancel: no button's number.
constexpr int32_t kDialogCancelled = 1000;

// The picture that follows the mouse (kind 59).
class IAdvMouseCursor {
public:
    virtual ~IAdvMouseCursor() = default;
};

// ---------------------------------------------------------------- layers and choices

// The animated character an image layer can carry instead of a plain picture: its part
// pictures, its position and its 16 move, scale and animation tracks.
class IAdvLayerCharacter {
public:
    static constexpr int kTracks = 16;
    enum class TrackKind : uint8_t { kMove, kScale, kAnime };

    virtual ~IAdvLayerCharacter() = default;
    virtual void PastePart(int x, int y, const std::string& file) = 0;
    virtual void LoadPart(int slot, const std::string& file) = 0;
    virtual void ReleasePart(int slot) = 0;
    virtual void SetPosition(float x, float y) = 0;
    virtual void SetReferenceLayer(int layer) = 0;
    virtual void SetLockMouse(bool lock) = 0;
    virtual void SetTrackSpeed(float speed) = 0;
    // Track k (0 .. 15, checked by the caller) of the kind: play state (0 stopped, 1 once,
    // 2 looped), curve kind, and emptying it (point or entry count 0).
    virtual void SetTrackState(TrackKind kind, int k, int state) = 0;
    virtual void SetTrackCurve(TrackKind kind, int k, int curveKind) = 0;
    virtual void ClearTrack(TrackKind kind, int k) = 0;
    virtual void InitMovePass(int k) = 0;
    virtual void PushMovePass(int k, int v) = 0;
    virtual void AddMovePass(float frames, float x, float y, int k) = 0;
    virtual void PushScalePass(int k, int v) = 0;
    virtual void AddScalePass(float frames, float sx, float sy, int k) = 0;
    virtual void PushAnime(int k, int v) = 0;
    virtual void AddAnimation(float frames, int k, int part) = 0;
    virtual void SetLipSync(int k, bool on) = 0;
    // Alpha 0..255 of the first part picture under the screen point (the layer click); 0 off it.
    virtual int HitTest(int x, int y) = 0;
};

// An image layer of the script (slot n at priority 3000 + n). Raising, lowering and deleting a
// layer go through its task (AdvScreenRef::GetTask).
class IAdvLayer {
public:
    // The three point paths of a layer.
    enum class PathKind : uint8_t { kMove, kZoom, kAngle };

    virtual ~IAdvLayer() = default;
    // Loads the picture (still picture, movie, motion sprite or skeleton); a movie with
    // `rightHalfAlpha` takes the right half of its frames as the alpha of the left half.
    virtual bool LoadPicture(bool loop, bool rightHalfAlpha, int32_t loopNumber, const std::string& file) = 0;
    // The picture's file name, lower-cased.
    virtual std::string GetFileName() const = 0;
    virtual bool IsSkeleton() const = 0;
    // The picture is shown (a movie: still playing).
    virtual bool IsPictureReady() const = 0;
    // Changes the picture with a cross-fade (a skeleton of the same name stays as it is).
    virtual void ChangePicture(const std::string& file) = 0;
    virtual void StartFadeIn(float frames) = 0;
    // Fades out over the frames and then deletes itself.
    virtual void StartFadeOut(float frames) = 0;
    virtual void StartMove(float x, float y, int frames, int easing) = 0;
    virtual void FinishMove() = 0;
    // The move offset goes back to 0 over the frames.
    virtual void StartReturnMove(int frames) = 0;
    virtual void StartZoom(float sx, float sy, int frames, int easing) = 0;
    virtual void StartAngle(float degrees, int frames, int easing) = 0;
    virtual void FitToScreen() = 0;
    virtual void ClearPath(PathKind path) = 0;
    // A point (frames, a, b): a move point's x, y; a zoom point's scales; an angle point's angle.
    virtual void PushPathPoint(PathKind path, float frames, float a, float b) = 0;
    virtual void SetPathCurve(PathKind path, int32_t curveKind) = 0;
    virtual void PlayPath(PathKind path, bool loop) = 0;

    // Fields the commands set and read.
    virtual float GetBaseX() const = 0;
    virtual float GetBaseY() const = 0;
    virtual void SetBase(float x, float y) = 0;
    // Base position with the move track stopped (easing kind 0).
    virtual void SetPosition(float x, float y) = 0;
    virtual float GetMoveX() const = 0;
    virtual void SetMoveX(float x) = 0;
    virtual void SetStanding(float x, float y) = 0;
    virtual void SetScale(float sx, float sy) = 0;
    virtual void SetAngle(float degrees) = 0;
    virtual int32_t GetAnchor() const = 0;  // 1: base x is the picture's centre
    virtual void SetAnchor(int32_t anchor) = 0;
    virtual void SetMotion(int32_t motion) = 0;  // and the frame counter to 0
    virtual void SetBlendKind(int32_t kind) = 0;
    virtual void SetColour(float r, float g, float b) = 0;
    virtual void SetAlpha(float alpha) = 0;
    virtual void SetPlaySpeed(float speed) = 0;
    virtual void SetShake(int32_t frames, int32_t amplitude) = 0;
    virtual void SetSkin(const std::string& name) = 0;
    virtual void SetAnimation(const std::string& name, bool loop) = 0;
    virtual void AddAnimation(const std::string& name, bool loop, float delay) = 0;
    // Multiplies a picture of the data folder into the layer's picture at (x, y), at the strength
    // 0..1 or at full strength.
    virtual bool PasteImageBlend(int x, int y, const std::string& file, float strength) = 0;
    virtual bool PasteImage(int x, int y, const std::string& file) = 0;
    virtual bool HitTestRegion(int x, int y) const = 0;
    // Dust floating over the layer: `count` particles at random places of the screen.
    virtual void SpawnDust(int count) = 0;

    // The animated character: loads it into this layer (false when it cannot be made), and the
    // character the layer carries (null: none).
    virtual bool LoadAnimatedCharacter(const std::string& file) = 0;
    virtual IAdvLayerCharacter* Character() = 0;

    // Writes the layer into its record of the game record, and builds it again from it.
    virtual void SaveToRecord(CGameData& record, int slot) = 0;
    virtual void RestoreFromRecord(const CGameData& record, int slot) = 0;
};

// The choice menu of the picture choices (GBASESELECT, GBASESELECT_CUSTOM, ADDSELECT): its buttons
// slide in from the left, the player decides one, the menu keeps that button's id and slides out
// to the right, then deletes itself. Button places are relative to the menu's place.
class IAdvSelect {
public:
    virtual ~IAdvSelect() = default;
    // A button with a normal and a pointed picture; the id (0..299) is its slot.
    virtual void AddChoice(int id, const std::string& picture, const std::string& pointed, int x, int y) = 0;
    // A button of one picture, with its shadow.
    virtual void AddPlainChoice(int id, const std::string& picture, int x, int y) = 0;
    // A two-picture button numbered as the picture dialog numbers its buttons: the first added is
    // 0, the next 1, and so on (an empty pointed name: no pointed picture).
    virtual void AddButton(const std::string& picture, const std::string& pointed, int x, int y) = 0;
    virtual int ChosenId() const = 0;  // -1 while nothing is chosen
};

// The scrolling comment lines (NTEXT) are tasks of this kind; CLEARNTEXT deletes the kind.
constexpr int32_t kCommentTextKind = 48;

// ---------------------------------------------------------------- widgets of the game record

class IMoneyDisplay {  // money and small money displays
public:
    virtual ~IMoneyDisplay() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;  // starts hiding; the task then deletes itself
    virtual void Refresh() = 0;
    virtual void AddMoney(int32_t n) = 0;
    virtual void SubMoney(int32_t n) = 0;
    virtual void AddRepayment(int32_t n) = 0;
    virtual void SubRepayment(int32_t n) = 0;
};

// Widget slots of the engine that hold the calendar, the gauge and the meter (an empty slot is a
// normal state: the widget is not up).
constexpr int kCalendarWidgetSlot = 21;
constexpr int kGaugeWidgetSlot = 22;
constexpr int kMeterWidgetSlot = 23;

// The calendar of the engine's widget slot 21: a calendar picture with an optional day picture
// that enters (60 frames), stays, hides (kept) or leaves (deleted).
class IAdvCalendar {
public:
    virtual ~IAdvCalendar() = default;
    // Leaving, hiding or hidden: enters again; otherwise nothing.
    virtual void Show() = 0;
    // Entering or shown: hides (and stays, hidden); otherwise nothing.
    virtual void Hide() = 0;
    // Leaving, hiding or hidden: the calendar is deleted at once; otherwise it leaves over 60
    // frames and then deletes itself. Either way the caller forgets it.
    virtual void Leave() = 0;
    // Shown: hides it; hidden or hiding: shows it again; entering or leaving: nothing.
    virtual void Toggle() = 0;
    // The day picture, drawn at (dayX, dayY) from the calendar's place.
    virtual void SetDayPicture(int dayX, int dayY, const std::string& picture) = 0;
};

// The gauge of two heroines (widget slot 22): shows two values of each heroine from the script
// variables, takes levels and an active (clickable) state, and jumps to one of two stored labels
// when clicked. The labels, the selected label number and the jump kind live in the game record.
class IAdvGauge {
public:
    virtual ~IAdvGauge() = default;
    virtual void Open() = 0;   // slides in again unless shown or opening
    virtual void Close() = 0;  // slides out and deletes itself; the caller forgets it
    virtual void SwitchOn() = 0;
    virtual void SwitchOff() = 0;
    virtual void Enable() = 0;   // active and clickable
    virtual void Disable() = 0;  // not clickable; empties both labels
    virtual void SetHigh() = 0;
    virtual void SetMid() = 0;
    virtual void SetLow() = 0;
    virtual void SetMotion(int motion) = 0;  // 0..100, when the picture has it
    // Label i (0 or 1) of the record := the label, jumped to by GOTO or by GOSUB. An i outside
    // 0..1 is refused (false, nothing changes).
    virtual bool SetGotoLabel(int i, const std::string& label) = 0;
    virtual bool SetGosubLabel(int i, const std::string& label) = 0;
    // Writes the gauge's level code into the current game record's gauge flag (never 0 while a
    // gauge exists unless it is closing), and after a load applies the record's code again.
    virtual void StoreState() = 0;
    virtual void RestoreState() = 0;
};

// The level meter (widget slot 23): a level 0..2 drawn as a bar and, above 1, fire. The message
// window hides it and shows it again with itself.
class IAdvMeter {
public:
    enum State : int32_t { kShown = 1, kClosing = 2, kOpening = 3, kHidden = 5, kShowing = 6 };
    virtual ~IAdvMeter() = default;
    virtual void Open() = 0;   // closing or hidden: opens again; otherwise nothing
    virtual void Show() = 0;   // closing or hidden: slides in again; otherwise nothing
    virtual void Hide() = 0;   // shown, opening or showing: slides out and stays hidden
    virtual void Close() = 0;  // slides out and deletes itself; the caller forgets it
    // The level (clamped to 0..2), also kept in the game record; a sound, a glow and a 240-frame
    // move of the drawn level unless it equals the level now.
    virtual void SetLevel(float level) = 0;
    virtual int32_t GetState() const = 0;
    virtual float GetLevel() const = 0;
    // Writes the meter's state and level into the current game record for a save.
    virtual void StoreState() = 0;
    // Slides in again from the start (showing again, its counters at 0), whatever its state: a
    // load whose record had the meter up uses it when the new meter is not up.
    virtual void RestartShowing() = 0;
};

class IDateDisplay {
public:
    virtual ~IDateDisplay() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    // Moves the game record's date by the days (CGameData::AdvanceDate) and shows the new date.
    virtual void AdvanceDays(int days) = 0;
    virtual void UpdateWeekday() = 0;
};

class IMonthCalendar {
public:
    virtual ~IMonthCalendar() = default;
    virtual void LoadMonthPicture() = 0;
    virtual void Leave() = 0;  // slides out and removes itself
};

class ISchedule {
public:
    virtual ~ISchedule() = default;
    virtual bool IsDone() const = 0;  // the five commands are in the game record
};

class IIconSelect {
public:
    virtual ~IIconSelect() = default;
    virtual void ClearSlots() = 0;
    virtual void SetIcon(int slot, const std::string& picture, const std::string& tip) = 0;
    virtual int SelectedIndex() const = 0;  // -1 while nothing is chosen
    // While the scenario waits for a pick, the keyboard and the pads steer a focus over the icons.
    virtual void SetWaiting(bool waiting) { (void)waiting; }
    virtual bool IsWaiting() const { return false; }
};

class IShopWindow {
public:
    virtual ~IShopWindow() = default;
    virtual void OpenShop() = 0;
    virtual void OpenItems() = 0;
    virtual void OpenItems2() = 0;
};

class ILifeBar {
public:
    virtual ~ILifeBar() = default;
    virtual void SetName(const std::string& caption) = 0;
    virtual void Reset() = 0;
    virtual void Refresh() = 0;
    virtual void SetValue(int v) = 0;
    virtual void SetValueDirect(int v) = 0;
    virtual void SetMax(int v) = 0;
    virtual void SetLevel(int v) = 0;
    virtual void Add(int n) = 0;
    virtual void Sub(int n) = 0;
    virtual void StartClosing(int offset) = 0;  // slides out from `offset` pixels
};

// The laid-out gallery, scene menu and medal screens, and the staff roll.
class IClosableScreen {
public:
    virtual ~IClosableScreen() = default;
    virtual void Close() = 0;
};

class IStaffRoll {
public:
    virtual ~IStaffRoll() = default;
    virtual void AddName(const std::string& text, const std::string& text2) = 0;
    virtual void AddCategory(const std::string& picture) = 0;
    virtual void AddSpace(int32_t pixels) = 0;
};

// The click map is no task: the engine owns it.
class IClickMap {
public:
    virtual ~IClickMap() = default;
    virtual bool Load(int x, int y, const std::string& maskPicture) = 0;
    virtual int GetRegion(int x, int y) const = 0;  // 0 where the mask has none
};

// ---------------------------------------------------------------- factories

struct AdvScreenFactories {
    // The engine's own windows, created by its constructor in this order.
    Task* (*createBacklogWindow)() = nullptr;
    Task* (*createTextWindow)() = nullptr;
    Task* (*createMenuBar)(const char* elementName) = nullptr;
    Task* (*createEffectController)() = nullptr;

    Task* (*createLayer)(int slot) = nullptr;
    // The choice menu at (x, y), over a black veil when `veil`; an empty base picture: none.
    Task* (*createSelect)(int x, int y, bool veil, const std::string& basePicture) = nullptr;
    // One scrolling comment line (kind kCommentTextKind).
    Task* (*createCommentText)(const std::string& text) = nullptr;
    // The medal popup: marks the medal owned in the system save record, plays the jingle and
    // shows the picture with the caption. Null, and nothing shown, played or marked, for a
    // number outside 0..99 or a medal already owned (so a caller tests the entry itself to
    // tell a missing screen from a medal that shows nothing). The caption's size in pixels when
    // 1..255, else the popup's own (12).
    Task* (*createMedalPopup)(int medal, const std::string& picture, const std::string& caption,
                              int captionSize) = nullptr;

    // Screen filters (values 0..1 as the commands divide them; strengths are the integers given),
    // the transition (length in frames, border width 0..255, keep flag, rule picture or ""), the
    // picture dialog (resting position, whether it clears modal when it goes, background picture)
    // and the picture mouse cursor (drawn at the mouse plus the offset).
    Task* (*createFilterMono)(float cb, float cr, float alpha) = nullptr;
    Task* (*createFilterHsb)(float r, float g, float b, float s, float v, float alpha) = nullptr;
    Task* (*createFilterGauss)(float alpha, int strength) = nullptr;
    Task* (*createFilterGaussFast)(float alpha, int strength) = nullptr;
    Task* (*createTransition)(int length, int borderWidth, bool keep, const std::string& rule) = nullptr;
    Task* (*createGraphicDialog)(int x, int y, bool releaseModal, const std::string& background) = nullptr;
    Task* (*createGraphicMouseCursor)(const std::string& picture, float offsetX, float offsetY) = nullptr;

    // Screens the commands open (they set CMain's modal flag themselves where they must).
    Task* (*createCloseTextWindow)() = nullptr;
    Task* (*createDataSelector)(const char* elementName) = nullptr;  // "save" or "load"
    Task* (*createSettings)(bool a, bool b, const char* pageName) = nullptr;
    Task* (*createGallery)() = nullptr;
    Task* (*createGallery2)() = nullptr;
    Task* (*createSceneReplay)(int32_t returnLine) = nullptr;
    Task* (*createScene2)(int32_t lineValue) = nullptr;
    Task* (*createMedalSystem)() = nullptr;
    Task* (*createStaffRoll)() = nullptr;

    // Widgets of the game record.
    Task* (*createMoney)() = nullptr;
    Task* (*createMiniMoney)() = nullptr;
    Task* (*createDate)() = nullptr;
    Task* (*createMonthCalendar)() = nullptr;
    Task* (*createSchedule)(int a, int b, int c, int d, int e) = nullptr;
    Task* (*createIconSelect)() = nullptr;
    Task* (*createShopWindow)() = nullptr;
    // A new life bar on its record (the record reset), and the one a load brings back on the
    // loaded record (kept as it is).
    Task* (*createLifeBar)(int recordIndex) = nullptr;
    Task* (*createLifeBarFromRecord)(int recordIndex) = nullptr;
    IClickMap* (*createClickMap)() = nullptr;

    // The calendar of widget slot 21 (style 0 or 1) at (x, y), entering; and the one a load
    // brings back from the current game record: its calendar text and values, and its day
    // picture when the calendar-time text is set too. Call it only when the calendar text is set.
    Task* (*createCalendar)(int x, int y, int style, const std::string& picture) = nullptr;
    Task* (*createCalendarFromRecord)() = nullptr;
    // The gauge of two heroines from the engine's gauge base (x, y, gauge picture, effect
    // picture), opening; and the one a load brings back: opening, with the record's level code
    // applied (call it only when the record's gauge flag is set).
    Task* (*createGauge)(int x, int y, const std::string& picture, const std::string& effect) = nullptr;
    Task* (*createGaugeFromRecord)(int x, int y, const std::string& picture,
                                   const std::string& effect) = nullptr;
    // The level meter, opening, with the level of the current game record; and the one a load
    // brings back from the record's meter state and level (call it only when that state is not
    // IAdvMeter::kClosing).
    Task* (*createMeter)() = nullptr;
    Task* (*createMeterFromRecord)() = nullptr;
};

extern AdvScreenFactories g_AdvScreenFactories;

// Calls the factory with the arguments and keeps the result as a checked reference. A missing
// factory, or a factory that returned no task or a task without the interface, shows
// "<what>: この画面は組み込まれていません" once per `what` in this run and yields an empty
// reference.
void ReportMissingAdvScreen(const char* what);
template <typename I, typename... FArgs, typename... Args>
AdvScreenRef<I> CreateAdvScreen(Task* (*factory)(FArgs...), const char* what, Args&&... args) {
    Task* task = factory ? factory(std::forward<Args>(args)...) : nullptr;
    AdvScreenRef<I> ref(task);
    if (!ref) ReportMissingAdvScreen(what);
    return ref;
}

// ---------------------------------------------------------------- the shooting world

// What the engine reads and writes of the shooting world. Creating and restarting it go through
// CMain::StartShootingWorld (core's engine seams).
struct AdvShootingSeams {
    int32_t (*getState)(const CShootingWorld* world) = nullptr;        // 2 once the stage has ended
    uint32_t (*getClearValue)(const CShootingWorld* world) = nullptr;  // the stage result
    void (*setActive)(CShootingWorld* world, bool active) = nullptr;
};

extern AdvShootingSeams g_AdvShootingSeams;
