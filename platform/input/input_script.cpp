/*
 * Turns the text of an input script into a list of ScriptEvent records ordered by pump.
 * ParseInputScript splits the text into lines, skips blank lines and lines whose first word starts
 * with '#', and requires every other line to begin with "@pump N". It hands the rest of the line
 * to ParseCommand, which dispatches on the event word and fills the event's fields through the
 * word helpers. The first error stops the parse and comes back prefixed with its line number, with
 * no partial list. Key names are resolved by KeyCodeFromName.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/input/input.h"
#include "platform/input/keycodes.h"

namespace plat::detail {

namespace {

// Caps the decoded bytes of one text event, so an escape such as \" counts as one byte.
constexpr size_t kMaxTextBytes = 1024;

// Splits off the next blank-separated word of rest.
std::string_view NextWord(std::string_view& rest) {
    size_t b = 0;
    while (b < rest.size() && (rest[b] == ' ' || rest[b] == '\t')) ++b;
    size_t e = b;
    while (e < rest.size() && rest[e] != ' ' && rest[e] != '\t') ++e;
    std::string_view w = rest.substr(b, e - b);
    rest.remove_prefix(e);
    return w;
}

// Also true for an empty view, so a line that ends right after its last word passes the
// trailing-text check.
bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// from_chars must consume the whole word, so "12x" fails because p stops at 'x', and "+5" fails
// because from_chars takes no leading plus. Decimal only, so "0x10" fails. The range is checked in
// long before narrowing, so the cast keeps the value.
bool ParseInt(std::string_view w, long lo, long hi, int& out) {
    long v = 0;
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (w.empty() || ec != std::errc() || p != w.data() + w.size() || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// The same whole-word rule applies. Infinity and NaN forms are refused by isfinite, and magnitudes
// above 1000 are refused as well: "1e3" passes and "1e4" fails.
bool ParseFloat(std::string_view w, float& out) {
    double v = 0;
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (w.empty() || ec != std::errc() || p != w.data() + w.size() || !std::isfinite(v) ||
        std::fabs(v) > 1000.0)
        return false;
    out = static_cast<float>(v);
    return true;
}

bool ParseDownUp(std::string_view w, bool& down) {
    if (w == "down") {
        down = true;
        return true;
    }
    if (w == "up") {
        down = false;
        return true;
    }
    return false;
}

// Only the first 64 bytes of a word go into an error, which keeps messages short for long junk
// words.
std::string Quote(std::string_view w) {
    std::string s = "'";
    s.append(w.substr(0, 64));
    s += '\'';
    return s;
}

// Parses the command after "@pump N" into ev; returns an error text or "".
std::string ParseCommand(std::string_view rest, ScriptEvent& ev) {
    // An empty word means nothing followed the pump count, and the cmd.empty() branch reports it.
    std::string_view cmd = NextWord(rest);
    if (cmd == "key") {
        ev.kind = ScriptEvent::Kind::Key;
        std::string_view name = NextWord(rest);
        ev.a = KeyCodeFromName(name);
        // KeyCodeFromName gives 0 both for unknown names and for "0x00", so both are reported
        // here.
        if (ev.a == 0) return "unknown key " + Quote(name);
        if (!ParseDownUp(NextWord(rest), ev.down)) return "key needs 'down' or 'up'";
    } else if (cmd == "mouse") {
        ev.kind = ScriptEvent::Kind::Mouse;
        if (!ParseInt(NextWord(rest), -100000, 100000, ev.a) ||
            !ParseInt(NextWord(rest), -100000, 100000, ev.b))
            return "mouse needs x and y (-100000..100000)";
        // Button names OR into ev.c, which starts at 0. A repeated name sets the same bit again,
        // and no names at all means every button released.
        for (std::string_view w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
            if (w == "left")
                ev.c |= MouseLeft;
            else if (w == "right")
                ev.c |= MouseRight;
            else if (w == "middle")
                ev.c |= MouseMiddle;
            else
                return "unknown mouse button " + Quote(w);
        }
    } else if (cmd == "wheel") {
        ev.kind = ScriptEvent::Kind::Wheel;
        if (!ParseFloat(NextWord(rest), ev.value)) return "wheel needs a number of notches (-1000..1000)";
    } else if (cmd == "text") {
        ev.kind = ScriptEvent::Kind::Text;
        // Only blanks may come before the opening quote.
        size_t q = rest.find_first_not_of(" \t");
        if (q == std::string_view::npos || rest[q] != '"') return "text needs a quoted string";
        size_t i = q + 1;
        bool closed = false;
        while (i < rest.size()) {
            char c = rest[i++];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c == '\\') {
                if (i >= rest.size() || (rest[i] != '"' && rest[i] != '\\')) return "text: bad escape";
                c = rest[i++];
            }
            // Checked before each append, so the 1025th byte fails.
            if (ev.text.size() >= kMaxTextBytes) return "text longer than 1024 bytes";
            ev.text += c;
        }
        if (!closed) return "text: missing closing quote";
        // Drops everything through the closing quote so the trailing-text check sees only what
        // follows it.
        rest.remove_prefix(i);
    } else if (cmd == "pad") {
        std::string_view what = NextWord(rest);
        if (what == "button") {
            ev.kind = ScriptEvent::Kind::PadButton;
            if (!ParseInt(NextWord(rest), 1, pad::MaxButtons, ev.a)) return "pad button needs a number 1..28";
            if (!ParseDownUp(NextWord(rest), ev.down)) return "pad button needs 'down' or 'up'";
        } else if (what == "axis") {
            ev.kind = ScriptEvent::Kind::PadAxis;
            std::string_view axis = NextWord(rest);
            if (axis == "x")
                ev.a = 0;
            else if (axis == "y")
                ev.a = 1;
            else
                return "pad axis needs 'x' or 'y'";
            if (!ParseInt(NextWord(rest), -32768, 32767, ev.b)) return "pad axis value must be -32768..32767";
        } else if (what == "dpad") {
            ev.kind = ScriptEvent::Kind::PadDpad;
            // "none" adds no bit and may be mixed with directions: "none up" still holds up. An
            // empty list leaves a at 0, released.
            for (std::string_view w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
                if (w == "up")
                    ev.a |= static_cast<int>(pad::Up);
                else if (w == "down")
                    ev.a |= static_cast<int>(pad::Down);
                else if (w == "left")
                    ev.a |= static_cast<int>(pad::Left);
                else if (w == "right")
                    ev.a |= static_cast<int>(pad::Right);
                else if (w != "none")
                    return "unknown d-pad direction " + Quote(w);
            }
        } else if (what == "connect" || what == "disconnect") {
            ev.kind = ScriptEvent::Kind::PadConnect;
            // This branch is reached only for the two words, so anything but "connect" means
            // disconnect.
            ev.down = what == "connect";
        } else {
            return "unknown pad event " + Quote(what);
        }
    } else if (cmd == "quit") {
        ev.kind = ScriptEvent::Kind::Quit;
    } else if (cmd.empty()) {
        return "missing event after the pump count";
    } else {
        return "unknown event " + Quote(cmd);
    }
    // Every command, quit and pad connect included, refuses extra words.
    if (!IsBlank(rest)) return "unexpected text at the end of the line";
    return {};
}

}  // namespace

Result<std::vector<ScriptEvent>> ParseInputScript(std::string_view text) {
    using R = Result<std::vector<ScriptEvent>>;
    // The whole text is refused before any line is read.
    if (text.size() > kMaxInputScriptBytes) return R::Fail("input script larger than 4 MiB");
    std::vector<ScriptEvent> events;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(pos, end - pos);
        // Without a newline, pos becomes size + 1 and ends the loop. A final newline leaves pos ==
        // size, so no empty last line is parsed.
        pos = end + 1;
        ++lineNo;
        // Captures lineNo by reference, so each error names the current line.
        auto fail = [&](const std::string& why) {
            return R::Fail("line " + std::to_string(lineNo) + ": " + why);
        };
        // Measured before the '\r' is stripped, so the limit counts it.
        if (line.size() > kMaxInputScriptLine) return fail("line longer than 4096 bytes");
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos) return fail("NUL byte");
        std::string_view rest = line;
        std::string_view first = NextWord(rest);
        // Because NextWord skips blanks first, an indented "#" line is a comment too.
        if (first.empty() || first[0] == '#') continue;
        if (first != "@pump") return fail("expected '@pump N <event>', found " + Quote(first));
        ScriptEvent ev;
        if (!ParseInt(NextWord(rest), 1, kMaxInputScriptPump, ev.pump))
            return fail("the pump count must be a number 1..1000000000");
        std::string why = ParseCommand(rest, ev);
        if (!why.empty()) return fail(why);
        events.push_back(std::move(ev));
    }
    // stable_sort keeps file order within one pump. Example: lines for pumps 5, 3, 5 come out as
    // 3, then the first 5, then the second 5.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& x, const ScriptEvent& y) { return x.pump < y.pump; });
    return R::Ok(std::move(events));
}

}  // namespace plat::detail
