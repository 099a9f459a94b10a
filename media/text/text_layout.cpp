// The run layout of a text with markup: tags, kinsoku line breaking, ruby, picture characters,
// size variants and the typewriter reveal positions.
#include <climits>
#include <cstring>

#include "core/util/sjis.h"
#include "core/util/text.h"
#include "media/text/kinsoku.h"
#include "media/text/text.h"
#include "platform/gfx/image.h"
#include "platform/sys/sys.h"
#include "platform/text/font.h"

namespace {

// Saved states of <FONT and saved steps of <WAIT beyond this depth are refused.
constexpr size_t kMaxNesting = 64;

// Saturates instead of wrapping: INT_MAX plus 5 gives INT_MAX, so reveal ticks and steps stay in
// range.
int Clamp32(int64_t v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

int Width(std::string_view text, int font) {
    int w = plat::GetTextWidth(text.data(), static_cast<int>(text.size()), font);
    return w < 0 ? 0 : w;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// How an attribute or a whole tag ended.
enum class Tag {
    Close,       // ">"
    SlashClose,  // "/>"
    EndOfText,   // the text ended inside the tag: the layout ends
    Abandoned,   // a bad value or unknown text: no run, the layout goes on from the cursor
};

// One attribute tried at the cursor: Matched, NoMatch, or the failure it met.
enum class Attr { Matched, NoMatch, EndOfText, Abandoned };

// One layout pass: the cursor p_ walks sourceText, TryTag consumes a tag or Glyph one character,
// cur_ carries the style copied into every run, and counter_ grows by step_ per glyph to give each
// run its reveal tick.
class Layouter {
public:
    Layouter(CText& text) : t_(text) {}
    void Run();

private:
    // Only the first problem of a layout is kept.
    void Problem(const char* what) {
        if (t_.markupProblem.empty()) t_.markupProblem = what;
    }
    // Moves down by the gap plus the base size, which <FONT never changes (size 28 with gap 16
    // gives 44), and back to the indent width.
    void LineAdvance() {
        lineTop_ += t_.lineGap + cur_.size;
        penX_ = indentWidth_;
    }
    void Advance(int64_t ticks) { counter_ = Clamp32(counter_ + ticks); }
    // cur_ still holds the reveal tick of the last glyph, so a cue appended after a glyph at tick
    // 6 also fires at 6.
    void Append(int kind) {
        int saved = cur_.kind;
        cur_.kind = kind;
        t_.runs.push_back(cur_);
        cur_.kind = saved;
    }

    // Reads attributes until the tag's end. `attr` tries the tag's attributes at the cursor.
    template <class F>
    Tag ReadTag(bool slashEnds, F&& attr);
    Attr NumberAttr(const char* keyword, int& out);
    Attr FileAttr(const char* keyword, std::string& out);

    bool TryTag();  // false when no tag stands at the cursor
    bool SoundTag(const char* keyword, int kind);
    void Glyph();

    CText& t_;
    const char* p_ = nullptr;
    // Set when a tag runs into the end of the text or meets a bad colour; stops Run.
    bool ended_ = false;
    TextRun cur_;
    int penX_ = 0, lineTop_ = 0;
    // counter_ is the next reveal tick; step_ is the ticks per glyph, changed by <WAIT.
    int counter_ = 0, step_ = 0;
    // Where the last glyph ended and its line top, for a character that hangs after a wrap.
    int prevEndX_ = 0, prevLineTop_ = 0;
    // Set by an automatic wrap until the next character; a newline or <BR> in that state adds no
    // second line.
    bool wrapped_ = false;
    int indentWidth_ = 0;
    std::vector<TextRun> fontStack_;
    std::vector<int> waitStack_;
};

template <class F>
Tag Layouter::ReadTag(bool slashEnds, F&& attr) {
    // Each pass skips blanks and tries one attribute, looping on a match; otherwise the tag must
    // end with > or, when slashEnds, with />.
    while (true) {
        while (IsBlank(*p_)) ++p_;
        if (*p_ == '\0') {
            Problem("tag not closed");
            return Tag::EndOfText;
        }
        switch (attr()) {
            case Attr::Matched:
                continue;
            case Attr::EndOfText:
                Problem("tag not closed");
                return Tag::EndOfText;
            case Attr::Abandoned:
                return Tag::Abandoned;
            case Attr::NoMatch:
                break;
        }
        if (MatchKeyword(p_, ">")) return Tag::Close;
        // <FONT and <RUBY pass false, so a /> there is an unknown attribute and abandons the tag.
        if (slashEnds && MatchKeyword(p_, "/>")) return Tag::SlashClose;
        Problem("unknown attribute");
        return Tag::Abandoned;
    }
}

Attr Layouter::NumberAttr(const char* keyword, int& out) {
    if (!MatchKeyword(p_, keyword)) return Attr::NoMatch;
    int32_t v = 0;
    int r = ParseQuotedInt(p_, v);
    // A negative result is taken as the text ending, any other non-zero one as a value without
    // digits.
    if (r < 0) return Attr::EndOfText;
    if (r != 0) {
        Problem("number without digits");
        return Attr::Abandoned;
    }
    // A repeated attribute overwrites the earlier value.
    out = v;
    return Attr::Matched;
}

Attr Layouter::FileAttr(const char* keyword, std::string& out) {
    if (!MatchKeyword(p_, keyword)) return Attr::NoMatch;
    out = ReadStringToken(p_);
    if (out.empty()) {
        Problem("empty file name");
        return Attr::Abandoned;
    }
    return Attr::Matched;
}

// Returns true once the keyword matched, whatever became of the tag, so TryTag tries nothing else.
bool Layouter::SoundTag(const char* keyword, int kind) {
    if (!MatchKeyword(p_, keyword)) return false;
    std::string file;
    int loopIn = 0;
    Tag end = ReadTag(true, [&] {
        // Only <BGM reads loopin=; in the other sound tags it is an unknown attribute.
        Attr a = kind == kRunBgm ? NumberAttr("loopin=", loopIn) : Attr::NoMatch;
        return a == Attr::NoMatch ? FileAttr("file=", file) : a;
    });
    if (end == Tag::EndOfText) ended_ = true;
    if (end == Tag::Close || end == Tag::SlashClose) {
        // A sound tag without a file makes no run.
        if (!file.empty()) {
            cur_.file = file;
            cur_.loopIn = loopIn;
            Append(kind);
            cur_.file.clear();
        }
    }
    return true;
}

bool Layouter::TryTag() {
    struct Simple {
        const char* keyword;
        int kind;
    };
    static const Simple kStops[] = {{"</SE>", kRunSeStop},
                                    {"</HSE>", kRunHseStop},
                                    {"</BGSE>", kRunBgseStop},
                                    {"</BGHSE>", kRunBghseStop},
                                    {"</BGM>", kRunBgmStop}};
    // Tags in the order they are tried; "<BGMONCE" before "<BGM".
    if (SoundTag("<SE", kRunSe)) return true;
    // A stop tag takes no attributes and becomes a cue run at once.
    if (MatchKeyword(p_, kStops[0].keyword)) return Append(kStops[0].kind), true;
    if (SoundTag("<HSE", kRunHse)) return true;
    if (MatchKeyword(p_, kStops[1].keyword)) return Append(kStops[1].kind), true;
    if (SoundTag("<BGSE", kRunBgse)) return true;
    if (MatchKeyword(p_, kStops[2].keyword)) return Append(kStops[2].kind), true;
    if (SoundTag("<BGHSE", kRunBghse)) return true;
    if (MatchKeyword(p_, kStops[3].keyword)) return Append(kStops[3].kind), true;
    if (SoundTag("<BGMONCE", kRunBgmOnce)) return true;
    if (SoundTag("<BGM", kRunBgm)) return true;
    if (MatchKeyword(p_, kStops[4].keyword)) return Append(kStops[4].kind), true;

    if (MatchKeyword(p_, "<SHAKE")) {
        // Defaults when an attribute is missing: 60 frames at 8 pixels.
        int time = 60, power = 8;
        Tag end = ReadTag(true, [&] {
            Attr a = NumberAttr("time=", time);
            return a == Attr::NoMatch ? NumberAttr("power=", power) : a;
        });
        if (end == Tag::EndOfText) ended_ = true;
        if (end == Tag::Close || end == Tag::SlashClose) {
            cur_.shakeTime = time;
            cur_.shakePower = power;
            Append(kRunShake);
        }
        return true;
    }
    if (MatchKeyword(p_, "</SHAKE>")) {
        cur_.shakeTime = 0;
        cur_.shakePower = 8;
        Append(kRunShake);
        return true;
    }

    if (MatchKeyword(p_, "<WAIT")) {
        int time = 0;
        Tag end = ReadTag(true, [&] { return NumberAttr("time=", time); });
        if (end == Tag::EndOfText) ended_ = true;
        // <WAIT time=n> sets the ticks per glyph to n times the object's step until </WAIT>: step
        // 3 and time 2 give 6.
        if (end == Tag::Close) {
            if (waitStack_.size() >= kMaxNesting) {
                Problem("<WAIT nested too deeply");
            } else {
                waitStack_.push_back(step_);
                step_ = Clamp32(int64_t(t_.step) * time);
            }
        } else if (end == Tag::SlashClose) {
            // <WAIT time=n/> is one pause instead: time 10 with step 3 moves the counter 30 ticks.
            Advance(int64_t(t_.step) * time);
        }
        return true;
    }
    if (MatchKeyword(p_, "</WAIT>")) {
        // An unmatched </WAIT> is ignored.
        if (!waitStack_.empty()) {
            step_ = waitStack_.back();
            waitStack_.pop_back();
        }
        return true;
    }

    if (MatchKeyword(p_, "<GAIJI")) {
        int number = 0;
        Tag end = ReadTag(true, [&] { return NumberAttr("no=", number); });
        if (end == Tag::EndOfText) ended_ = true;
        if (end == Tag::Close || end == Tag::SlashClose) {
            cur_.picture = number;
            cur_.x = penX_;
            cur_.y = lineTop_ + cur_.yOffset;
            // The counter is not advanced, so the picture shares its reveal tick with the next
            // glyph.
            cur_.reveal = counter_;
            Append(kRunPicture);
            // The pen advance is the width of cur_.text, the last laid-out glyph (empty before
            // any), in the current font.
            penX_ += Width(cur_.text, cur_.font);
            prevEndX_ = penX_;
            prevLineTop_ = lineTop_;
        }
        return true;
    }
    if (MatchKeyword(p_, "</GAIJI>")) return true;

    if (MatchKeyword(p_, "<FONT")) {
        bool pushed = fontStack_.size() < kMaxNesting;
        if (pushed)
            fontStack_.push_back(cur_);
        else
            Problem("<FONT nested too deeply");
        TextRun refused = cur_;  // a refused <FONT reads its attributes into a scratch state
        TextRun& st = pushed ? cur_ : refused;
        Tag end = ReadTag(false, [&] {
            int s = 0;
            Attr a = NumberAttr("size=", s);
            if (a == Attr::Matched) {
                // The offset compares with the size in the innermost saved state: at size 28,
                // size=2 gives 28 - 56 + 2 = -26.
                int saved = fontStack_.empty() ? st.size : fontStack_.back().size;
                int fs = t_.fontSize;
                switch (s) {
                    case 2:
                        st.font = t_.variantFonts[1], st.yOffset = saved - fs * 2 + 2;
                        break;
                    case 1:
                        st.font = t_.variantFonts[0], st.yOffset = saved - int(fs * 1.5) + 2;
                        break;
                    case -1:
                        st.font = t_.variantFonts[2], st.yOffset = saved - int(fs * 0.75);
                        break;
                    case -2:
                        st.font = t_.variantFonts[3], st.yOffset = saved - int(fs * 0.5);
                        break;
                    // Any other size, 0 included, goes back to the main font without offset.
                    default:
                        st.font = t_.font, st.yOffset = 0;
                        break;
                }
            }
            // A failed size= is passed on; only NoMatch goes on to try color=.
            if (a != Attr::NoMatch) return a;
            if (!MatchKeyword(p_, "color=")) return Attr::NoMatch;
            uint32_t bgr = 0;
            if (ParseHexColor(p_, bgr) != 0) {
                // A colour that cannot be read ends the whole layout.
                Problem("bad colour");
                return Attr::EndOfText;
            }
            // The low byte of the value goes to MakeColor first and the high byte last.
            st.color = plat::MakeColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
            return Attr::Matched;
        });
        // An abandoned <FONT keeps the state it pushed and the attributes read before the fault;
        // </FONT> restores the saved one.
        if (end == Tag::EndOfText) ended_ = true;
        return true;
    }
    if (MatchKeyword(p_, "</FONT>")) {
        // An unmatched </FONT> is ignored.
        if (!fontStack_.empty()) {
            cur_ = std::move(fontStack_.back());
            fontStack_.pop_back();
        }
        return true;
    }

    if (MatchKeyword(p_, "<RUBY")) {
        std::string ruby;
        Tag end = ReadTag(false, [&] {
            if (!MatchKeyword(p_, "text=")) return Attr::NoMatch;
            ruby = ReadStringToken(p_);
            return Attr::Matched;
        });
        if (end == Tag::EndOfText) ended_ = true;
        if (end == Tag::Close) {
            // The base text runs to the next "<"; the cursor stays at its start, so it is laid
            // out as ordinary characters after the ruby run.
            const char* q = p_;
            while (*q != '\0' && *q != '<') q += SjisCharLen(q);
            std::string_view base(p_, static_cast<size_t>(q - p_));
            TextRun r = cur_;
            r.font = t_.rubyFont;
            r.size = t_.rubySize;
            // Centred over the base measured in the main font: base width 56 and ruby width 28 put
            // it at the pen plus 14.
            r.x = penX_ + Width(base, t_.font) / 2 - Width(ruby, t_.rubyFont) / 2;
            r.y = lineTop_ + cur_.yOffset - t_.rubySize;
            r.text = std::move(ruby);
            // base.size() counts bytes, so a base of two two-byte characters with step 3 puts the
            // ruby at counter + 12.
            r.reveal = Clamp32(counter_ + int64_t(base.size()) * step_);
            t_.runs.push_back(std::move(r));
        }
        return true;
    }
    if (MatchKeyword(p_, "</RUBY>")) return true;

    if (MatchKeyword(p_, "<BR>")) {
        // Right after an automatic wrap the pen is already on the new line, so there is no second
        // advance.
        if (!wrapped_) LineAdvance();
        return true;
    }
    return false;
}

void Layouter::Glyph() {
    size_t len = SjisCharLen(p_);
    std::string_view g(p_, len);
    p_ += len;
    if (g == "\n") {
        if (!wrapped_) LineAdvance();
        return;
    }
    cur_.text.assign(g);
    if (wrapped_) {
        if (IsNoLineStart(g)) {
            // Hangs at the end of the line above.
            penX_ = prevEndX_;
            lineTop_ = prevLineTop_;
        }
        wrapped_ = false;
    }
    cur_.x = penX_;
    cur_.y = lineTop_ + cur_.yOffset;
    int w = Width(g, cur_.font);
    prevEndX_ = penX_ + w;
    prevLineTop_ = lineTop_;
    if (penX_ > t_.areaWidth) {
        // The test is on the glyph's left edge: it may overflow the area by up to its width.
        if (IsNoLineEnd(g)) {
            // An opening character moves itself to the new line and the pen passes it.
            LineAdvance();
            cur_.x = penX_;
            cur_.y = lineTop_ + cur_.yOffset;
            penX_ += w;
        } else {
            // Any other glyph stays on this line past the area edge; only the pen moves down, so
            // the next character starts the new line unless it hangs.
            LineAdvance();
            wrapped_ = true;
        }
    } else {
        penX_ += w;
    }
    // The reveal is the counter before this glyph's cost; a newline returned above without any.
    cur_.reveal = counter_;
    Advance(IsPauseChar(g) ? int64_t(step_) * 4 : step_);
    t_.runs.push_back(cur_);
}

void Layouter::Run() {
    t_.runs.clear();
    t_.markupProblem.clear();
    // Every layout starts from the object's current style and step; runs of the previous text are
    // dropped.
    cur_ = TextRun{};
    cur_.font = t_.font;
    cur_.size = t_.fontSize;
    cur_.thickness = t_.thickness;
    cur_.color = t_.textColor;
    cur_.edge = t_.edge;
    cur_.edgeColor = t_.edgeColor;
    cur_.shadow = t_.shadow;
    cur_.shadowColor = t_.shadowColor;
    step_ = t_.step;
    // With an indent, lines after the first start one font size in; the first starts at 0.
    indentWidth_ = t_.indent ? cur_.size : 0;
    p_ = t_.sourceText.c_str();
    while (!ended_ && *p_ != '\0') {
        if (TryTag()) continue;
        const char* q = p_;
        while (*q == ' ' || *q == '\t') ++q;
        // Blanks may run up to the end of the text: the byte after q is read only behind a '<'.
        if (*q == '<') {
            const char n = AsciiUpper(q[1]);
            if ((n >= 'A' && n <= 'Z') || n == '/') Problem("unknown tag");  // still laid out as characters
        }
        // Anything not consumed as a tag, a '<' of an unknown tag included, is laid out as one
        // character.
        Glyph();
    }
    if (!t_.markupProblem.empty()) plat::ErrorLog("text markup: %s", t_.markupProblem.c_str());
}

}  // namespace

void CText::Layout() {
    Layouter(*this).Run();
}
