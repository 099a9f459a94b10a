/*
 * Keeps text-entry fields in a table keyed by handle and sends typed bytes to the one active
 * field. Typing is pulled only when needed. Each query, TextInputDraw and TextInputActivate first
 * call Pump, which takes pending typing from the source set by SetTextSource or from the input
 * layer's queue and passes it to TextInputFeed. The feed edits the active field's Shift-JIS text
 * and cursor until Enter or Escape moves it out of state 0. UpdateCollecting then tells the input
 * layer to stop collecting. The IME composition is one shared string, drawn only after the active
 * field's cursor.
 */
#include "platform/text/text_input.h"

#include <map>

#include "platform/gfx/raster.h"
#include "platform/input/input_state.h"
#include "platform/text/encoding.h"
#include "platform/text/font.h"

namespace plat {

namespace {

// One field's limits and editing state; cursor is a byte offset into text, from 0 to text.size().
struct Input {
    int maxBytes = 16;
    bool cancelWithEscape = true;
    TextInputChars chars = TextInputChars::Any;
    SjisString text;
    size_t cursor = 0;
    // 0 while typing, 1 after Enter, 2 after Escape; TextInputActivate puts it back to 0.
    int state = 0;
    uint32_t textColor = 0xFFFFFF, cursorColor = 0xFFFFFF;
};

// A function-local static, so the table exists at first use; handles from g_next start at 1 and
// are never reused, so a deleted handle stays invalid.
std::map<int, Input>& Inputs() {
    static std::map<int, Input> m;
    return m;
}
int g_next = 1;
// Handle of the field receiving typing, or -1 for none; TextInputFeed drops typing that arrives
// while no field is active.
int g_active = -1;
bool g_ime = false;
SjisString g_composition;
SjisString (*g_source)() = nullptr;

Input* Find(int h) {
    auto it = Inputs().find(h);
    return it == Inputs().end() ? nullptr : &it->second;
}

// Bytes in the character at i: 2 for a lead byte with a byte after it, otherwise 1, so a lead byte
// at the very end counts alone.
size_t CharLen(const SjisString& s, size_t i) {
    return IsSjisLead(static_cast<uint8_t>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// Byte offset of the character before `i`.
size_t PrevChar(const SjisString& s, size_t i) {
    // Shift-JIS trail bytes share values with ASCII and lead bytes, so stepping backwards is
    // ambiguous and the scan walks forward from 0 instead. Example: "A" then a 2-byte character,
    // with i = 3: p goes 0, 1, 3 and last ends at 1.
    size_t p = 0, last = 0;
    while (p < i) last = p, p += CharLen(s, p);
    return last;
}

// Only the first byte and the length are checked, so Digits takes single bytes '0' to '9' and
// DoubleByte takes any 2-byte character.
bool Allowed(const Input& in, const char* c, size_t len) {
    uint8_t b = static_cast<uint8_t>(c[0]);
    switch (in.chars) {
        case TextInputChars::Any:
            return true;
        case TextInputChars::SingleByte:
            return len == 1;
        case TextInputChars::Digits:
            return len == 1 && b >= '0' && b <= '9';
        case TextInputChars::DoubleByte:
            return len == 2;
    }
    return false;
}

void Insert(Input& in, const char* c, size_t len) {
    // A refused character, or one that would pass maxBytes, is dropped silently. With maxBytes 16
    // and 15 bytes held, a 2-byte character is refused while a 1-byte one still fits.
    if (!Allowed(in, c, len) || in.text.size() + len > static_cast<size_t>(in.maxBytes)) return;
    in.text.insert(in.cursor, c, len);
    in.cursor += len;
}

void Pump() {
    // Runs before every read, so state, text and cursor include all typing so far.
    SjisString typed = g_source ? g_source() : detail::TakeTextInput();
    if (!typed.empty()) detail::TextInputFeed(typed);
}

// Typing is collected only while an input is active and typing.
void UpdateCollecting() {
    auto it = Inputs().find(g_active);
    detail::SetTextInputActive(it != Inputs().end() && it->second.state == 0);
}

}  // namespace

int TextInputCreate(int maxBytes, bool cancelWithEscape, TextInputChars chars) {
    if (maxBytes < 1) return -1;
    int h = g_next++;
    Input& in = Inputs()[h];
    in.maxBytes = maxBytes;
    in.cancelWithEscape = cancelWithEscape;
    in.chars = chars;
    return h;
}

int TextInputSetText(int h, const SjisString& sjis) {
    Input* in = Find(h);
    if (!in) return -1;
    in->text.clear();
    // Copies whole characters and stops at a NUL byte, at a lead byte whose trail is NUL, or at
    // the first character that does not fit, so the cut falls on a character boundary.
    for (size_t i = 0; i < sjis.size() && sjis[i] != 0;) {
        size_t len = CharLen(sjis, i);
        if (len == 2 && sjis[i + 1] == 0) break;
        if (in->text.size() + len > static_cast<size_t>(in->maxBytes)) break;
        in->text.append(sjis, i, len);
        i += len;
    }
    in->cursor = in->text.size();
    return 0;
}

int TextInputActivate(int h) {
    Input* in = Find(h);
    if (!in) return -1;
    Pump();  // typing from before the activation is not this input's
    g_active = h;
    // Reactivation restarts a finished or cancelled field, with the cursor at the end and no
    // leftover composition.
    in->state = 0;
    in->cursor = in->text.size();
    g_composition.clear();
    // Turns collection back on, since finishing a field may have turned it off.
    UpdateCollecting();
    return 0;
}

int TextInputSetColors(int h, uint32_t text, uint32_t cursor, uint32_t, uint32_t) {
    Input* in = Find(h);
    if (!in) return -1;
    // The top byte is masked off; the two conversion colours are ignored.
    in->textColor = text & 0xFFFFFF;
    in->cursorColor = cursor & 0xFFFFFF;
    return 0;
}

int TextInputState(int h) {
    Pump();
    Input* in = Find(h);
    return in ? in->state : -1;
}

SjisString TextInputGetText(int h) {
    Pump();
    Input* in = Find(h);
    return in ? in->text : SjisString();
}

int TextInputCursor(int h) {
    Pump();
    Input* in = Find(h);
    return in ? static_cast<int>(in->cursor) : -1;
}

int TextInputDraw(int h, int x, int y) {
    Pump();
    Input* in = Find(h);
    if (!in) return -1;
    int font = DefaultFont();
    if (font < 0) return -1;
    DrawText(x, y, in->text, in->textColor, font);
    // The cursor's x is the drawn width of the first cursor bytes of the text.
    int cx = x + GetTextWidth(in->text.data(), static_cast<int>(in->cursor), font);
    int size = FontSize(font);
    // The composition and cursor appear only on the active field while it is typing. The
    // composition is drawn at the cursor with a 1-pixel underline at the font height, then the
    // 2-pixel cursor bar is drawn over its start.
    if (h == g_active && in->state == 0) {
        if (!g_composition.empty()) {
            DrawText(cx, y, g_composition, in->textColor, font);
            int w = GetTextWidth(g_composition.data(), static_cast<int>(g_composition.size()), font);
            FillRect(cx, y + size, cx + w, y + size + 1, in->textColor);
        }
        FillRect(cx, y, cx + 2, y + size, in->cursorColor);
    }
    return 0;
}

void DrawImeModeText(int, int) {}

int TextInputDelete(int h) {
    // erase returns 0 for an unknown handle. g_active is cleared before UpdateCollecting, so
    // collection stops when the active field goes.
    if (!Inputs().erase(h)) return -1;
    if (g_active == h) g_active = -1;
    UpdateCollecting();
    return 0;
}

void SetImeEnabled(bool on) {
    g_ime = on;
}
bool IsImeEnabled() {
    return g_ime;
}

namespace detail {

void TextInputFeed(std::string_view s) {
    Input* in = Find(g_active);
    if (!in) return;
    // Runs UpdateCollecting on every exit past this point, so collection stops as soon as Enter or
    // Escape ends typing.
    struct Finally {
        ~Finally() { UpdateCollecting(); }
    } after;
    // Once a byte ends typing, the rest of the batch is discarded.
    for (size_t i = 0; i < s.size() && in->state == 0;) {
        uint8_t c = static_cast<uint8_t>(s[i]);
        if (IsSjisLead(c)) {
            // A lead byte at the end of the batch has no trail byte, so it is skipped; i still
            // moves by 2, past the end.
            if (i + 1 < s.size()) Insert(*in, s.data() + i, 2);
            i += 2;
            continue;
        }
        ++i;
        switch (c) {
            case kTextReturn:
                in->state = 1;
                g_composition.clear();
                break;
            case kTextEscape:
                if (in->cancelWithEscape) in->state = 2, g_composition.clear();
                break;
            case kTextBackspace:
                if (in->cursor > 0) {
                    size_t p = PrevChar(in->text, in->cursor);
                    in->text.erase(p, in->cursor - p);
                    in->cursor = p;
                }
                break;
            case kTextDelete:
                if (in->cursor < in->text.size()) in->text.erase(in->cursor, CharLen(in->text, in->cursor));
                break;
            case kTextLeft:
                if (in->cursor > 0) in->cursor = PrevChar(in->text, in->cursor);
                break;
            case kTextRight:
                if (in->cursor < in->text.size()) in->cursor += CharLen(in->text, in->cursor);
                break;
            case kTextHome:
                in->cursor = 0;
                break;
            case kTextEnd:
                in->cursor = in->text.size();
                break;
            default:
                // Other control bytes and 0x7F are ignored; every other single byte, high non-lead
                // bytes included, goes through Insert.
                if (c >= 0x20 && c != 0x7F) Insert(*in, s.data() + i - 1, 1);
                break;
        }
    }
}

// Splits the UTF-8 by its lead byte: length 1 below 0x80, 4 from 0xF0, 3 from 0xE0, 2 from 0xC0,
// and 1 for a stray continuation byte. A sequence cut off by the end takes what is left, and each
// piece is converted on its own.
SjisString TypedTextToCp932(std::string_view utf8) {
    SjisString out;
    size_t i = 0;
    while (i < utf8.size()) {
        uint8_t c = static_cast<uint8_t>(utf8[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (i + n > utf8.size()) n = utf8.size() - i;
        std::string_view ch = utf8.substr(i, n);
        i += n;
        SjisString s = Utf8ToSjis(ch);
        if (s == "?" && ch != "?") continue;  // no CP932 form (or not UTF-8)
        out += s;
    }
    return out;
}

void TextInputSetComposition(std::string_view cp932) {
    g_composition.assign(cp932);
}

void SetTextSource(SjisString (*takeTyped)()) {
    g_source = takeTyped;
}

}  // namespace detail

}  // namespace plat
