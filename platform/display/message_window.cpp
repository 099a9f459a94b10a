/*
 * Shows a modal message box, drawn by this code in its own SDL window with OK or Yes/No buttons,
 * and returns the button chosen. LayOutBox decodes and wraps the Shift JIS text and places the
 * lines and buttons. DrawBox paints that layout and a BoxState into ARGB pixels. BoxControl turns
 * SDL events into focus, hover, held and the answer. ShowMessageWindow owns the window and runs
 * the event loop, passing some events on to the game. The last picture shown and whether the box
 * is open are kept in globals guarded by a mutex and an atomic flag.
 */
#include "platform/display/message_window.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/sys/sdl_library.h"
#include "platform/text/encoding.h"
#include "platform/text/font.h"

namespace plat::detail {

namespace {

constexpr int kBoxMargin = 16;
constexpr int kBoxMinWidth = 240;
constexpr int kBoxLineGap = 4;      // between two lines of text
constexpr int kBoxCaptionGap = 10;  // between the caption and the text
constexpr int kBoxButtonGap = 8;    // between two buttons
constexpr int kBoxFontSize = 16;
constexpr int kBoxMaxLines = 24;  // a longer text is cut with an ellipsis line

constexpr uint32_t kBoxPaper = 0xFFFFFFFFu;       // the text's ground
constexpr uint32_t kBoxStrip = 0xFFF0F0F0u;       // the buttons' ground
constexpr uint32_t kBoxInk = 0xFF101010u;         // text
constexpr uint32_t kBoxCaptionInk = 0xFF1C3C78u;  // the caption
constexpr uint32_t kBoxFace = 0xFFE1E1E1u;        // a button
constexpr uint32_t kBoxHoverFace = 0xFFE5F1FBu;   // under the mouse
constexpr uint32_t kBoxHeldFace = 0xFFCCE4F7u;    // held down by the mouse
constexpr uint32_t kBoxBorder = 0xFFADADADu;
constexpr uint32_t kBoxFocus = 0xFF0060C0u;  // the keys' focus: a thick frame
constexpr uint32_t kBoxFrame = 0xFF808080u;  // round the whole box

// A pad stick or hat at rest, or near it: such motion is the game's to see.
constexpr int kBoxAxisRest = 3276;

// Holds the picture Present last put on screen. It is written under g_pictureMutex and read as a
// copy by LastMessageWindowPicture.
std::mutex g_pictureMutex;
BoxPicture g_lastPicture;
// Set once the box has been given input focus and cleared when it closes; MessageWindowOpen reads
// it.
std::atomic<bool> g_windowOpen{false};

// A character the font has no glyph for counts as zero width.
int Advance(int font, uint32_t cp) {
    GlyphView g;
    return GetGlyph(font, cp, &g) ? g.advance : 0;
}

int Width(int font, const std::vector<uint32_t>& text) {
    int w = 0;
    for (uint32_t cp : text) w += Advance(font, cp);
    return w;
}

// Code points at or above this value count as double-byte for line breaking only.
bool IsWide(uint32_t cp) {
    return cp >= 0x2E80;
}

// A line may break before text[i] (i > 0): after a space or a path separator, or beside a
// double-byte character.
bool MayBreakBefore(const std::vector<uint32_t>& text, size_t i) {
    // Breaks come after these separators, so the separator stays at the end of the earlier line.
    const uint32_t prev = text[i - 1], cur = text[i];
    if (prev == ' ' || prev == '\\' || prev == '/' || prev == '-' || prev == ',') return true;
    return IsWide(prev) || IsWide(cur);
}

// One paragraph's lines, each at most maxWidth wide (a single character may be wider).
void WrapParagraph(const std::vector<uint32_t>& text, int font, int maxWidth,
                   std::vector<std::vector<uint32_t>>* out) {
    // Each pass takes characters until the next one would pass maxWidth. If the paragraph goes on,
    // it then cuts back to the last break point. For example, with every glyph 10 wide and
    // maxWidth 100, "abc defghijk" fills ten characters and the last break is before 'd'. The line
    // is therefore "abc" after trimming, and the next line starts at 'd'.
    size_t start = 0;
    while (start < text.size()) {
        int w = 0;
        size_t end = start, lastBreak = 0;
        for (; end < text.size(); ++end) {
            const int adv = Advance(font, text[end]);
            // The first character of a line is always taken, even when it is wider than maxWidth,
            // so each pass moves forward and the loop ends.
            if (end > start && w + adv > maxWidth) break;
            if (end > start && MayBreakBefore(text, end)) lastBreak = end;
            w += adv;
        }
        size_t cut = end;
        // When the line has no break point, or the rest of the paragraph fit, the line is cut
        // where the width ran out.
        if (end < text.size() && lastBreak > start) cut = lastBreak;
        std::vector<uint32_t> line(text.begin() + static_cast<ptrdiff_t>(start),
                                   text.begin() + static_cast<ptrdiff_t>(cut));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out->push_back(std::move(line));
        start = cut;
        // A line broken at a space does not start with it.
        while (start < text.size() && cut < text.size() && text[start] == ' ') ++start;
    }
}

std::vector<std::vector<uint32_t>> Wrap(const std::vector<uint32_t>& text, int font, int maxWidth) {
    std::vector<std::vector<uint32_t>> lines;
    std::vector<uint32_t> paragraph;
    // Running one step past the end flushes the last paragraph, so a text that does not end in a
    // newline still gets its last line.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n') {
            paragraph.push_back(text[i] == '\t' ? uint32_t(' ') : text[i]);
            continue;
        }
        // An empty paragraph gives one blank line. Blank lines in the text are kept, and an empty
        // text yields a single empty line.
        if (paragraph.empty())
            lines.emplace_back();
        else
            WrapParagraph(paragraph, font, maxWidth, &lines);
        paragraph.clear();
    }
    return lines;
}

// Each byte is taken as one code point, which holds for ASCII labels.
std::vector<uint32_t> Label(const char* ascii) {
    std::vector<uint32_t> out;
    for (const char* p = ascii; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
    return out;
}

// Draws into a caller-owned vector of w times h pixels; every fill is clipped to the canvas.
struct Canvas {
    int w, h;
    std::vector<uint32_t>& px;
    void Fill(const Rect& r, uint32_t c) {
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, h); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, w); ++x) px[size_t(y) * w + x] = c;
    }
    void Frame(const Rect& r, int thickness, uint32_t c) {
        Fill({r.left, r.top, r.right, r.top + thickness}, c);
        Fill({r.left, r.bottom - thickness, r.right, r.bottom}, c);
        Fill({r.left, r.top, r.left + thickness, r.bottom}, c);
        Fill({r.right - thickness, r.top, r.right, r.bottom}, c);
    }
    // Coverage 0-255 of colour c over what is there.
    void Blend(int x, int y, uint8_t a, uint32_t c) {
        // Each colour channel is mixed with rounding, and the result is made opaque. At coverage
        // 128, ink 255 over 0 gives (32640 + 127) / 255 = 128.
        if (x < 0 || y < 0 || x >= w || y >= h || a == 0) return;
        uint32_t& d = px[size_t(y) * w + x];
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t s = (c >> shift) & 255, t = (d >> shift) & 255;
            out |= ((s * a + t * (255 - a) + 127) / 255) << shift;
        }
        d = out;
    }
    void Text(int font, int x, int y, const std::vector<uint32_t>& text, uint32_t c) {
        const int baseline = y + FontAscent(font);
        int pen = x;
        for (uint32_t cp : text) {
            GlyphView g;
            // Drawing stops at the first character for which the font gives no glyph.
            if (!GetGlyph(font, cp, &g)) return;
            for (int gy = 0; gy < g.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    Blend(pen + g.left + gx, baseline - g.top + gy, g.mask[size_t(gy) * g.pitch + gx], c);
            pen += g.advance;
        }
    }
};

// The right and bottom edges are exclusive, as in Canvas::Fill.
bool InRect(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

BoxAction BoxActionOf(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN: {
            // Decide and Cancel ignore key repeat, so holding a key makes one decision. Repeats of
            // the arrow keys and Tab keep moving the focus.
            const bool repeat = e.key.repeat != 0;
            switch (e.key.keysym.scancode) {
                case SDL_SCANCODE_RETURN:
                case SDL_SCANCODE_KP_ENTER:
                case SDL_SCANCODE_Z:
                case SDL_SCANCODE_SPACE:
                    return repeat ? BoxAction::None : BoxAction::Decide;
                case SDL_SCANCODE_ESCAPE:
                case SDL_SCANCODE_X:
                    return repeat ? BoxAction::None : BoxAction::Cancel;
                case SDL_SCANCODE_LEFT:
                case SDL_SCANCODE_UP:
                    return BoxAction::Previous;
                case SDL_SCANCODE_RIGHT:
                case SDL_SCANCODE_DOWN:
                    return BoxAction::Next;
                case SDL_SCANCODE_TAB:
                    return (e.key.keysym.mod & KMOD_SHIFT) ? BoxAction::Previous : BoxAction::Next;
                default:
                    return BoxAction::None;
            }
        }
        case SDL_CONTROLLERBUTTONDOWN:
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_A:
                    return BoxAction::Decide;
                case SDL_CONTROLLER_BUTTON_B:
                    return BoxAction::Cancel;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                case SDL_CONTROLLER_BUTTON_DPAD_UP:
                    return BoxAction::Previous;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                    return BoxAction::Next;
                default:
                    return BoxAction::None;
            }
        case SDL_JOYBUTTONDOWN:
            // A plain joystick has no named buttons, so button 0 decides and button 1 cancels.
            return e.jbutton.button == 0   ? BoxAction::Decide
                   : e.jbutton.button == 1 ? BoxAction::Cancel
                                           : BoxAction::None;
        case SDL_JOYHATMOTION:
            // On a diagonal, left or up takes precedence over right or down.
            if (e.jhat.value & (SDL_HAT_LEFT | SDL_HAT_UP)) return BoxAction::Previous;
            if (e.jhat.value & (SDL_HAT_RIGHT | SDL_HAT_DOWN)) return BoxAction::Next;
            return BoxAction::None;
        default:
            return BoxAction::None;
    }
}

std::vector<uint32_t> DecodeBoxText(const SjisString& sjis) {
    std::vector<uint32_t> out;
    const auto* s = reinterpret_cast<const uint8_t*>(sjis.data());
    const size_t n = sjis.size();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = s[i];
        // Carriage returns are dropped, so CR LF line ends reach Wrap as single newlines.
        if (c == '\r') continue;
        if (c < 0x80) {
            out.push_back(c);
        } else if (c >= 0xA1 && c <= 0xDF) {
            out.push_back(0xFF61 + (c - 0xA1u));
        } else if (IsSjisLead(c) && i + 1 < n) {
            const uint32_t u = Cp932ToUnicode(static_cast<uint16_t>((c << 8) | s[i + 1]));
            out.push_back(u ? u : 0xFFFD);
            ++i;
        } else {
            out.push_back(0xFFFD);
        }
    }
    return out;
}

BoxLayout LayOutBox(const SjisString& text, const SjisString& caption, MsgButtons buttons, int font) {
    BoxLayout l;
    l.font = font;
    // Clamping the font size to at least 1 keeps the line spacing positive.
    const int lineHeight = std::max(FontSize(font), 1) + kBoxLineGap;
    std::vector<std::vector<uint32_t>> captionLines = Wrap(DecodeBoxText(caption), font, kBoxTextWidth);
    // Wrap turns an empty text into one empty line, which would leave a blank caption line and a
    // caption gap, so that line is dropped.
    if (caption.empty()) captionLines.clear();
    std::vector<std::vector<uint32_t>> textLines = Wrap(DecodeBoxText(text), font, kBoxTextWidth);
    // A text of more than 24 lines keeps its first 23, and an ellipsis line takes the place of the
    // 24th.
    if (static_cast<int>(textLines.size()) > kBoxMaxLines) {
        textLines.resize(kBoxMaxLines);
        textLines.back() = {0x2026};
    }
    int y = kBoxMargin, textWidth = 0;
    for (auto& line : captionLines) {
        textWidth = std::max(textWidth, Width(font, line));
        l.lines.push_back({kBoxMargin, y, std::move(line)});
        y += lineHeight;
    }
    l.captionLines = static_cast<int>(l.lines.size());
    if (l.captionLines > 0) y += kBoxCaptionGap;
    for (auto& line : textLines) {
        textWidth = std::max(textWidth, Width(font, line));
        l.lines.push_back({kBoxMargin, y, std::move(line)});
        y += lineHeight;
    }
    // The gap after the last line is taken back before the bottom margin is added.
    y += kBoxMargin - kBoxLineGap;

    // "OK", or "Yes" and "No" in Japanese as the system's boxes show them.
    std::vector<std::pair<std::vector<uint32_t>, MsgResult>> kinds;
    if (buttons == MsgButtons::YesNo)
        kinds = {{{0x306F, 0x3044}, MsgResult::Yes}, {{0x3044, 0x3044, 0x3048}, MsgResult::No}};
    else
        kinds = {{Label("OK"), MsgResult::Ok}};
    const int buttonH = FontSize(font) + 14;
    int buttonsWidth = 0;
    std::vector<int> widths;
    for (const auto& k : kinds) {
        // Each button is the wider of 88 and its label width plus 28. The gap is added only
        // between buttons, so two 88-wide buttons take 184.
        widths.push_back(std::max(88, Width(font, k.first) + 28));
        buttonsWidth += widths.back() + (widths.size() > 1 ? kBoxButtonGap : 0);
    }
    // The box width is the largest of the minimum width, the longest line plus margins and the
    // buttons plus margins.
    l.width = std::max({kBoxMinWidth, textWidth + 2 * kBoxMargin, buttonsWidth + 2 * kBoxMargin});
    l.textRight = l.width - kBoxMargin;
    const int stripTop = y;
    // Buttons are right-aligned against the margin.
    int x = l.width - kBoxMargin - buttonsWidth;
    for (size_t i = 0; i < kinds.size(); ++i) {
        // The strip leaves 12 above and below each button, and DrawBox relies on that 12 to find
        // the strip's top again. At size 16, buttons are 30 high and the box ends 54 below
        // stripTop.
        const Rect r{x, stripTop + 12, x + widths[i], stripTop + 12 + buttonH};
        l.buttons.push_back({r, kinds[i].first, kinds[i].second});
        x += widths[i] + kBoxButtonGap;
    }
    l.height = stripTop + 12 + buttonH + 12;
    return l;
}

std::vector<uint32_t> DrawBox(const BoxLayout& l, const BoxState& s) {
    // Negative sizes are clamped, which gives an empty picture.
    std::vector<uint32_t> px(size_t(std::max(l.width, 0)) * std::max(l.height, 0), kBoxPaper);
    Canvas c{l.width, l.height, px};
    // Finds the strip top from the first button by undoing the 12 that LayOutBox adds.
    const int stripTop = l.buttons.empty() ? l.height : l.buttons.front().rect.top - 12;
    c.Fill({0, stripTop, l.width, l.height}, kBoxStrip);
    c.Frame({0, 0, l.width, l.height}, 1, kBoxFrame);
    for (size_t i = 0; i < l.lines.size(); ++i)
        c.Text(l.font, l.lines[i].x, l.lines[i].y, l.lines[i].text,
               static_cast<int>(i) < l.captionLines ? kBoxCaptionInk : kBoxInk);
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        const BoxButton& b = l.buttons[i];
        const int n = static_cast<int>(i);
        // The held colour takes precedence over hover, and hover over the plain face.
        c.Fill(b.rect, s.held == n ? kBoxHeldFace : s.hover == n ? kBoxHoverFace : kBoxFace);
        if (s.focus == n) {
            c.Frame(b.rect, 2, kBoxFocus);
            // The focused button gets a thick outer frame and a thin inner one inset by 3.
            c.Frame({b.rect.left + 3, b.rect.top + 3, b.rect.right - 3, b.rect.bottom - 3}, 1, kBoxFocus);
        } else {
            c.Frame(b.rect, 1, s.hover == n ? kBoxFocus : kBoxBorder);
        }
        const int labelW = Width(l.font, b.label);
        // A held button's label moves one pixel right and down, so it looks pressed.
        const int shift = s.held == n ? 1 : 0;
        c.Text(l.font, b.rect.left + (b.rect.Width() - labelW) / 2 + shift,
               b.rect.top + (b.rect.Height() - FontSize(l.font)) / 2 + shift, b.label, kBoxInk);
    }
    return px;
}

BoxControl::BoxControl(const BoxLayout& layout, uint32_t boxWindow, std::optional<uint32_t> openedAt)
    : layout_(layout), window_(boxWindow), openedAt_(openedAt), answer_(CancelAnswer()) {}

MsgResult BoxControl::CancelAnswer() const {
    // Cancelling or closing a Yes/No box answers No; a box without a No button answers Ok.
    for (const BoxButton& b : layout_.buttons)
        if (b.answer == MsgResult::No) return MsgResult::No;
    return MsgResult::Ok;
}

// Returns the index of the first button whose rectangle holds the point, or -1 when none does.
int BoxControl::ButtonAt(int x, int y) const {
    for (size_t i = 0; i < layout_.buttons.size(); ++i)
        if (InRect(layout_.buttons[i].rect, x, y)) return static_cast<int>(i);
    return -1;
}

void BoxControl::ReleaseAwaited() {
    // Only a decided box ends here; the awaited release is cleared either way.
    if (decided_) done_ = true;
    awaited_ = {};
}

bool BoxControl::Act(BoxAction action, const Awaited& release) {
    const int count = static_cast<int>(layout_.buttons.size());
    switch (action) {
        case BoxAction::Decide:
        case BoxAction::Cancel:
            // Decide takes the focused button's answer. The box is not done until the key or
            // button that decided is released, which Handle or the checks in ShowMessageWindow
            // detect.
            answer_ = action == BoxAction::Cancel ? CancelAnswer() : layout_.buttons[state_.focus].answer;
            decided_ = true;
            awaited_ = release;
            return false;
        case BoxAction::Previous:
        case BoxAction::Next: {
            const int before = state_.focus;
            // Adding count - 1 steps back with wrap-around. With two buttons, Previous from 0
            // gives 1.
            state_.focus = (state_.focus + (action == BoxAction::Next ? 1 : count - 1)) % count;
            // The return value says whether a redraw is needed. With one button, the focus never
            // changes.
            return state_.focus != before;
        }
        case BoxAction::None:
            break;
    }
    return false;
}

bool BoxControl::Handle(const SDL_Event& e) {
    // With no buttons there is nothing to decide, so every event is ignored.
    if (done_ || layout_.buttons.empty()) return false;
    using Kind = Awaited::Kind;
    // After a decision only the release it waits for counts.
    if (decided_) {
        // Keys match by scancode only. Pad and joystick buttons must also come from the same
        // device.
        const bool released =
            (e.type == SDL_KEYUP && awaited_.kind == Kind::Key && e.key.keysym.scancode == awaited_.code) ||
            (e.type == SDL_CONTROLLERBUTTONUP && awaited_.kind == Kind::PadButton &&
             e.cbutton.button == awaited_.code && e.cbutton.which == awaited_.device) ||
            (e.type == SDL_JOYBUTTONUP && awaited_.kind == Kind::JoyButton &&
             e.jbutton.button == awaited_.code && e.jbutton.which == awaited_.device);
        if (released) ReleaseAwaited();
        return false;
    }
    const BoxState before = state_;
    // A decision by a key or button pressed too soon after the box came up (or queued before it)
    // is dropped; its release then reaches the game as any release does.
    const bool pressSoon =
        openedAt_ &&
        (e.type == SDL_KEYDOWN || e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_JOYBUTTONDOWN) &&
        int32_t(e.common.timestamp - *openedAt_) < int32_t(kBoxKeyGuardMs);
    // The tick difference is taken unsigned and read as signed, so wrap-around is handled and an
    // event stamped before the box opened counts as too soon. Navigation presses still act.
    if (pressSoon) {
        const BoxAction action = BoxActionOf(e);
        if (action == BoxAction::Decide || action == BoxAction::Cancel) return false;
    }
    switch (e.type) {
        case SDL_QUIT:  // the game is asked to end: the box goes, closed
            // Each closing path sets decided_ and done_ together, so no release is waited for.
            answer_ = CancelAnswer();
            decided_ = done_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.windowID != window_) break;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                answer_ = CancelAnswer();
                decided_ = done_ = true;
            } else if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
                // Hover is cleared when the mouse leaves the window, so no button stays lit.
                state_.hover = -1;
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.windowID == window_) state_.hover = ButtonAt(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.windowID == window_ && e.button.button == SDL_BUTTON_LEFT)
                state_.held = state_.hover = ButtonAt(e.button.x, e.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            // A click counts only when it is released over the button it was pressed on. It needs
            // no release wait, because this event is the release.
            if (e.button.windowID == window_ && state_.held >= 0 &&
                ButtonAt(e.button.x, e.button.y) == state_.held) {
                answer_ = layout_.buttons[state_.held].answer;
                decided_ = done_ = true;
            }
            // Held is cleared on every left release, including a release in another window.
            state_.held = -1;
            break;
        case SDL_KEYDOWN:
            // The pressed key is the one a decision then waits to see released.
            Act(BoxActionOf(e), Awaited{Kind::Key, e.key.keysym.scancode, -1});
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            Act(BoxActionOf(e), Awaited{Kind::PadButton, e.cbutton.button, e.cbutton.which});
            break;
        case SDL_JOYBUTTONDOWN:
            Act(BoxActionOf(e), Awaited{Kind::JoyButton, e.jbutton.button, e.jbutton.which});
            break;
        case SDL_JOYHATMOTION:
            Act(BoxActionOf(e), Awaited{});
            break;
        default:
            break;
    }
    // Reports whether anything drawn changed, so the caller redraws only then.
    return state_.focus != before.focus || state_.hover != before.hover || state_.held != before.held;
}

namespace {

// Whether the game is to see an event the box had: its own window's, the end of a press (so that
// nothing stays held for it), a stick or hat back at rest, a pad come or gone, a quit.
bool ForTheGame(const SDL_Event& e, uint32_t box) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_KEYUP:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_JOYBUTTONUP:
        case SDL_MOUSEBUTTONUP:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
            return true;
        case SDL_WINDOWEVENT:
            return e.window.windowID != box;
        case SDL_MOUSEMOTION:
            return e.motion.windowID != box;
        case SDL_JOYHATMOTION:
            return e.jhat.value == SDL_HAT_CENTERED;
        case SDL_JOYAXISMOTION:
            return std::abs(e.jaxis.value) <= kBoxAxisRest;
        case SDL_CONTROLLERAXISMOTION:
            return std::abs(e.caxis.value) <= kBoxAxisRest;
        default:
            return false;
    }
}

// A pad's events come twice, as a controller's and as a joystick's: a mapped pad's joystick
// events are left out.
bool MappedPadsJoystickEvent(const SDL_Event& e) {
    SDL_JoystickID which = -1;
    if (e.type == SDL_JOYBUTTONDOWN || e.type == SDL_JOYBUTTONUP)
        which = e.jbutton.which;
    else if (e.type == SDL_JOYHATMOTION)
        which = e.jhat.which;
    else
        return false;
    // A joystick event is left out when its device instance is also open as a game controller.
    return Sdl().SDL_GameControllerFromInstanceID(which) != nullptr;
}

// Whether the key or button a decision waits for is up already (its release event gone elsewhere).
bool AwaitedIsUp(const BoxControl::Awaited& a) {
    using Kind = BoxControl::Awaited::Kind;
    switch (a.kind) {
        case Kind::Key: {
            int n = 0;
            const Uint8* keys = Sdl().SDL_GetKeyboardState(&n);
            // A missing state array, or a code past its end, counts as up, so the wait always has
            // an end.
            return !keys || a.code >= n || keys[a.code] == 0;
        }
        case Kind::PadButton: {
            SDL_GameController* gc = Sdl().SDL_GameControllerFromInstanceID(a.device);
            // A pad or joystick that is no longer present counts as up.
            return !gc ||
                   !Sdl().SDL_GameControllerGetButton(gc, static_cast<SDL_GameControllerButton>(a.code));
        }
        case Kind::JoyButton: {
            SDL_Joystick* js = Sdl().SDL_JoystickFromInstanceID(a.device);
            return !js || !Sdl().SDL_JoystickGetButton(js, a.code);
        }
        case Kind::None:
            break;
    }
    // With nothing awaited, there is nothing to wait for.
    return true;
}

void Present(SDL_Window* window, const BoxLayout& layout, const BoxState& state) {
    // px is lent to the SDL surface without being copied, so it must outlive source, which is
    // freed below.
    std::vector<uint32_t> px = DrawBox(layout, state);
    const SdlLibrary& sdl = Sdl();
    SDL_Surface* target = sdl.SDL_GetWindowSurface(window);
    SDL_Surface* source = sdl.SDL_CreateRGBSurfaceWithFormatFrom(px.data(), layout.width, layout.height, 32,
                                                                 layout.width * 4, SDL_PIXELFORMAT_ARGB8888);
    BoxPicture shown{layout.width, layout.height, {}};
    if (target && source && sdl.SDL_UpperBlit(source, nullptr, target, nullptr) == 0) {
        // What the window holds now, read back where its pixels are of the usual 32-bit form.
        const SDL_PixelFormat* f = target->format;
        // When the window's format differs or the window is smaller, shown keeps its size but has
        // no pixels.
        if (f->BytesPerPixel == 4 && f->Rmask == 0xFF0000u && f->Gmask == 0xFF00u && f->Bmask == 0xFFu &&
            target->w >= layout.width && target->h >= layout.height) {
            shown.pixels.resize(px.size());
            for (int y = 0; y < layout.height; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(target->pixels) + static_cast<ptrdiff_t>(y) * target->pitch);
                for (int x = 0; x < layout.width; ++x)
                    shown.pixels[size_t(y) * layout.width + x] = row[x] | 0xFF000000u;
            }
        }
        sdl.SDL_UpdateWindowSurface(window);
    }
    if (source) sdl.SDL_FreeSurface(source);
    std::lock_guard<std::mutex> lock(g_pictureMutex);
    // The picture is recorded even when nothing was drawn, so a failed present leaves an empty
    // picture rather than the previous one.
    g_lastPicture = std::move(shown);
}

}  // namespace

std::optional<MsgResult> ShowMessageWindow(const SjisString& text, const SjisString& caption,
                                           MsgButtons buttons, SDL_Window* parent,
                                           void (*passOn)(const SDL_Event&)) {
    const SdlLibrary& sdl = Sdl();
    // An empty result means no box could be shown: SDL is not loaded, video will not start, there
    // is no desktop driver, or the font or window could not be made.
    if (!sdl.error.empty()) return std::nullopt;
    const bool videoWasUp = sdl.SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!videoWasUp && sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::nullopt;
    // Quits video on every return, but only if this call started it. It is declared before the
    // font handle, so the font is deleted first.
    struct Video {
        const SdlLibrary& sdl;
        bool up;
        ~Video() {
            if (!up) sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    } video{sdl, videoWasUp};
    // Only on a desktop: SDL's drivers without one (offscreen, dummy) make windows nobody sees.
    const char* driver = sdl.SDL_GetCurrentVideoDriver();
    const std::string_view name = driver ? driver : "";
    if (name != "x11" && name != "wayland" && name != "windows" && name != "cocoa") return std::nullopt;

    const int font = CreateFont("ＭＳ ゴシック", kBoxFontSize, 4, kFontTypeAntialiased);
    if (font < 0) return std::nullopt;
    struct FontHandle {
        int font;
        ~FontHandle() { DeleteFont(font); }
    } fontHandle{font};
    const BoxLayout layout = LayOutBox(text, caption, buttons, font);

    // Over the middle of the game's window, else of the first display.
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (parent) {
        int px = 0, py = 0, pw = 0, ph = 0;
        sdl.SDL_GetWindowPosition(parent, &px, &py);
        sdl.SDL_GetWindowSize(parent, &pw, &ph);
        // The box is centred over the parent and clamped to non-negative. For example, a parent at
        // x 100 that is 640 wide, with a 300-wide box, gives x 270.
        x = std::max(0, px + (pw - layout.width) / 2);
        y = std::max(0, py + (ph - layout.height) / 2);
    }
    const std::string title = SjisToUtf8(caption);
    SDL_Window* window = sdl.SDL_CreateWindow(title.c_str(), x, y, layout.width, layout.height,
                                              SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
    if (!window) return std::nullopt;
    if (parent) sdl.SDL_SetWindowModalFor(window, parent);
    sdl.SDL_ShowWindow(window);
    sdl.SDL_RaiseWindow(window);

    // The tick count now is the opening time for the early-press guard.
    BoxControl control(layout, sdl.SDL_GetWindowID(window), sdl.SDL_GetTicks());
    const uint32_t id = sdl.SDL_GetWindowID(window);
    Present(window, layout, control.State());
    bool focusAsked = false;
    while (!control.Done()) {
        SDL_Event e;
        // The wait times out every 50 ms, so a release whose event never arrives here is still
        // noticed by reading the device state.
        if (!sdl.SDL_WaitEventTimeout(&e, 50)) {
            if (control.AwaitedRelease().kind != BoxControl::Awaited::Kind::None &&
                AwaitedIsUp(control.AwaitedRelease()))
                control.ReleaseAwaited();
            continue;
        }
        bool redraw = false;
        // Everything queued is handled before a single redraw.
        do {
            // A mapped pad's duplicate joystick events are kept from the box, but ForTheGame may
            // still pass them on below.
            if (!MappedPadsJoystickEvent(e)) redraw |= control.Handle(e);
            if (e.type == SDL_WINDOWEVENT && e.window.windowID == id) {
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) redraw = true;
                // Without a window manager the keys go where the input focus is set.
                if (!focusAsked &&
                    (e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_EXPOSED)) {
                    focusAsked = true;
                    sdl.SDL_SetWindowInputFocus(window);
                    g_windowOpen = true;
                }
            }
            // Events reach the game as ForTheGame chooses, whether or not the box used them.
            if (passOn && ForTheGame(e, id)) passOn(e);
        } while (!control.Done() && sdl.SDL_PollEvent(&e));
        // The same check runs after each batch, so a decision whose release went unseen ends
        // without waiting for a timeout.
        if (control.AwaitedRelease().kind != BoxControl::Awaited::Kind::None &&
            AwaitedIsUp(control.AwaitedRelease()))
            control.ReleaseAwaited();
        // Nothing is redrawn once the box is done, because the window is about to be destroyed.
        if (redraw && !control.Done()) Present(window, layout, control.State());
    }
    g_windowOpen = false;
    sdl.SDL_DestroyWindow(window);
    // This is the cancel answer unless a button was chosen.
    return control.Answer();
}

BoxPicture LastMessageWindowPicture() {
    std::lock_guard<std::mutex> lock(g_pictureMutex);
    return g_lastPicture;
}

bool MessageWindowOpen() {
    return g_windowOpen;
}

}  // namespace plat::detail
