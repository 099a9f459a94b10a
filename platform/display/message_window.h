// The message box drawn by the engine in a window of its own: its text set with the game's font
// renderer (Japanese and native paths alike, whatever fonts the desktop has), wrapped to the box,
// with buttons that answer the mouse, the keys and the pad. The picture, the layout and the
// answer logic are apart from the window so that tests run them without a display.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat::detail {

// What a key, pad or joystick event does in a box.
enum class BoxAction { None, Decide, Cancel, Previous, Next };

// The action of one event: Enter, Z and Space decide, Esc and X cancel, the arrows and Tab move the
// focus; a pad's A (a joystick's first button) decides, its B (second) cancels, its d-pad (hat)
// moves. A key's auto-repeat moves the focus but never decides or cancels. Releases and every other
// event: None.
BoxAction BoxActionOf(const SDL_Event& e);

struct BoxLine {
    int x = 0, y = 0;            // top left of the line in the box
    std::vector<uint32_t> text;  // the characters as drawn (Unicode)
};
struct BoxButton {
    Rect rect;
    std::vector<uint32_t> label;
    MsgResult answer = MsgResult::Ok;
};
struct BoxLayout {
    int width = 0, height = 0;
    int font = -1;               // the font handle the box is drawn with
    int textRight = 0;           // the right edge lines stay within
    std::vector<BoxLine> lines;  // the caption's (when it has one) first, then the text's
    int captionLines = 0;
    std::vector<BoxButton> buttons;  // left to right
};

// The characters of a Shift-JIS text as Unicode ('\r' left out; an unmapped code as U+FFFD).
std::vector<uint32_t> DecodeBoxText(const SjisString& sjis);

// Lays a box out with a font (from CreateFont): the caption and the text wrapped to at most
// kBoxTextWidth pixels (a break after a space, a path separator or a double-byte character
// where one is near, else anywhere), the buttons of the kind at the bottom right.
constexpr int kBoxTextWidth = 480;
BoxLayout LayOutBox(const SjisString& text, const SjisString& caption, MsgButtons buttons, int font);

// What the box shows: the keys' focus (on the default button from the start), the button under
// the mouse and the one held down by it (-1: none).
struct BoxState {
    int focus = 0;
    int hover = -1;
    int held = -1;
};

// The box's picture, width * height pixels 0xAARRGGBB (opaque), row by row.
std::vector<uint32_t> DrawBox(const BoxLayout& layout, const BoxState& state);

// A key or pad button pressed within this long of a box's opening (by the events' own times) does
// not answer it: a player paging the story with Z or the pad's A when the box comes up sees it
// instead of dismissing it unseen. Focus moves and the mouse act at once.
constexpr uint32_t kBoxKeyGuardMs = 600;

// The answer logic. Events come in the box window's coordinates; `boxWindow` is its SDL id.
class BoxControl {
public:
    // `openedAt`: the time the box came up, on the clock of the events' timestamps (SDL ticks);
    // none: keys and buttons answer from the start.
    BoxControl(const BoxLayout& layout, uint32_t boxWindow, std::optional<uint32_t> openedAt = std::nullopt);
    // Takes one event; true when the picture changed.
    bool Handle(const SDL_Event& e);
    // Answered: by a click, or by a press of a key or pad button once that is released again (so
    // that the release does not reach the game as a held key).
    bool Done() const { return done_; }
    // The answer; until Done, what the box would answer when closed.
    MsgResult Answer() const { return answer_; }
    const BoxState& State() const { return state_; }
    // The key or pad button a decision waits to be released (SDL scancode, pad or joystick button);
    // the window's loop ends the wait when the device says it is up without an event.
    struct Awaited {
        enum class Kind { None, Key, PadButton, JoyButton } kind = Kind::None;
        int code = 0;
        SDL_JoystickID device = -1;
    };
    const Awaited& AwaitedRelease() const { return awaited_; }
    void ReleaseAwaited();

private:
    int ButtonAt(int x, int y) const;
    MsgResult CancelAnswer() const;
    bool Act(BoxAction action, const Awaited& release);

    const BoxLayout& layout_;
    uint32_t window_;
    std::optional<uint32_t> openedAt_;
    BoxState state_;
    MsgResult answer_;
    bool decided_ = false;
    bool done_ = false;
    Awaited awaited_;
};

// Shows the box in a window of its own (over `parent`, which may be null) until it is answered or
// the game is asked to quit (answered as closed). Events that belong to the game (its window's,
// releases of keys and buttons, a quit) go on to `passOn`. Nothing (and no window) when no desktop,
// window or font can be had.
std::optional<MsgResult> ShowMessageWindow(const SjisString& text, const SjisString& caption,
                                           MsgButtons buttons, SDL_Window* parent,
                                           void (*passOn)(const SDL_Event&));

// Test hooks: the pixels a box window last held (read back from it; none where its pixels are not
// of the usual 32-bit form), and whether a box window is on the screen now.
struct BoxPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
BoxPicture LastMessageWindowPicture();
bool MessageWindowOpen();

}  // namespace plat::detail
