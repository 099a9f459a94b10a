// Drawing a CText: the laid-out runs with their cues, the plain line typewriter, and the whole
// source text in one line. Edges are eight copies at two pixels; shadows sit below them.
#include <algorithm>
#include <climits>

#include "media/surface.h"
#include "media/text/kinsoku.h"
#include "media/text/text.h"
#include "platform/text/font.h"

namespace {

// Left, right, down, up, then the four diagonals, each two pixels away.
constexpr int kEdgeOffsets[8][2] = {{-2, 0}, {2, 0}, {0, 2}, {0, -2}, {-2, -2}, {-2, 2}, {2, 2}, {2, -2}};

void DrawString(float x, float y, const std::string& text, uint32_t color, int font, uint32_t edgeColor,
                int vertical) {
    plat::DrawText(static_cast<int>(x), static_cast<int>(y), text, color, font, edgeColor, vertical != 0);
}

// The copies of a string that make its edge: eight at two pixels around (x, y), in turn.
int EdgeCopies(float x, float y, uint32_t color, plat::TextCopy* out) {
    // Writes eight copies, so out needs room for eight; the count it returns is what
    // DrawTextCopies is given.
    for (const auto& o : kEdgeOffsets)
        *out++ = plat::TextCopy{static_cast<int>(x + o[0]), static_cast<int>(y + o[1]), color, 0};
    return 8;
}

void DrawEdge(float x, float y, const std::string& text, uint32_t color, int font) {
    plat::TextCopy copies[8];
    plat::DrawTextCopies(text, font, copies, EdgeCopies(x, y, color, copies));
}

int TextWidth(const std::string& text, int font) {
    // A negative width from the platform counts as zero.
    return std::max(0, plat::GetTextWidth(text.data(), static_cast<int>(text.size()), font));
}

}  // namespace

void CText::FireCue(TextRun& run) {
    // The run is spent before the sink runs, and the sink gets copies: a sink may set a new
    // text on this object.
    const int kind = run.kind;
    const std::string file = run.file;
    const int loopIn = run.loopIn, time = run.shakeTime, power = run.shakePower;
    run.kind = kRunFired;
    CTextCueSink& sink = TextCueSink();
    // Any other kind, kRunFired included, does nothing; the run is already marked fired, so a cue
    // fires at most once.
    switch (kind) {
        case kRunSe:
            sink.PlaySe(file);
            break;
        case kRunSeStop:
            sink.StopSe();
            break;
        case kRunHse:
            sink.PlayHse(file);
            break;
        case kRunHseStop:
            sink.StopHse();
            break;
        case kRunBgse:
            sink.PlayBgseRemembered(1, file);
            break;
        case kRunBgseStop:
            sink.StopBgse();
            break;
        case kRunBghse:
            sink.PlayBghseRemembered(1, file);
            break;
        case kRunBghseStop:
            sink.StopBghse();
            break;
        case kRunBgm:
            sink.PlayBgmRemembered(true, loopIn, false, file);
            break;
        case kRunBgmOnce:
            sink.PlayBgmRemembered(false, 0, false, file);
            break;
        case kRunBgmStop:
            sink.StopBgm();
            break;
        case kRunShake:
            // The sink takes the frames first, then the amplitude.
            sink.Shake(time, power);
            break;
        default:
            break;
    }
}

void CText::DrawGlyphRun(const TextRun& run, float px, float py) {
    // Shadow, edge and face in one blend: drawn as copies of the run.
    plat::TextCopy copies[10];
    // At most one shadow, eight edge copies and the face: ten, the size of the array.
    int n = 0;
    if (run.shadow) {
        // With an edge the shadow sits 4 pixels off, beyond the two-pixel edge copies; without
        // one, 1 pixel.
        int d = run.edge ? 4 : 1;
        copies[n++] = plat::TextCopy{static_cast<int>(px + d), static_cast<int>(py + d), run.shadowColor, 0};
    }
    if (run.edge) n += EdgeCopies(px, py, run.edgeColor, copies + n);
    copies[n++] = plat::TextCopy{static_cast<int>(px), static_cast<int>(py), run.color, 0};
    plat::DrawTextCopies(run.text, run.font, copies, n);
}

void CText::DrawRuns(float dx, float dy, int count) {
    const float ox = static_cast<float>(DrawOffsetX() + x), oy = static_cast<float>(DrawOffsetY() + y);
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].reveal > count) break;
        if (!runs[i].visible) continue;
        // Opacity times fade scales the alpha: opacity 1 and fade 0.5 give 127.
        SetBlend(kBlendNormal, static_cast<int>(255.0f * runs[i].opacity * runs[i].fade));
        int kind = runs[i].kind;
        if (kind == kRunGlyph) {
            DrawGlyphRun(runs[i], dx + (ox + runs[i].x), dy + (oy + runs[i].y));
        } else if (kind == kRunPicture) {
            // Picture characters stand at the given position without the text's origin.
            CSurface* s = g_GaijiTable ? g_GaijiTable->GetGaiji(runs[i].picture) : nullptr;
            // With no table or no picture nothing is drawn, yet the run still counts for fade,
            // done and the end point.
            if (s) s->Draw(dx + runs[i].x, dy + runs[i].y, 1.0f, kBlendNormal);
        } else if (kind >= kRunSe && kind <= kRunShake) {
            // A cue fires only when a draw reaches it; FireCue marks it fired first, so later
            // draws skip it.
            FireCue(runs[i]);
            if (i >= runs.size()) break;  // the sink replaced the text
        }
        // Taken after FireCue, since a sink that set a new text may have rebuilt runs.
        TextRun& r = runs[i];
        if (r.fade < 1.0f) r.fade += 0.1f;
        // An invisible last run is skipped by the continue above, so it never sets done.
        if (i + 1 == runs.size()) done = 1;
        // The end point lies one font size right of the run's left edge, from x and y without the
        // draw offset.
        endX = static_cast<int>(static_cast<float>(x) + dx + static_cast<float>(r.x + fontSize));
        endY = static_cast<int>(static_cast<float>(y) + dy + static_cast<float>(r.y));
    }
}

void CText::DrawProgressive(float dx, float dy, int count, float alpha) {
    Reveal(count);
    DrawLines(dx, dy, alpha);
}

void CText::Reveal(int count) {
    // The line strings hold 20 lines whatever the limit says; a step of 0 or less shows all.
    const int limit = std::min(lineCountLimit, kLineStrings);
    const int64_t st = step;
    // progress is the tick at which the next character appears; typing goes on while count has
    // reached it.
    while ((st <= 0 || count >= progress) && currentLine < limit) {
        std::string c = NextChar();
        if (c.empty()) {
            // The end of the text: each further pass only adds a step, until progress passes count.
            if (st > 0) progress += ((count - progress) / st + 1) * st;
            break;
        }
        std::string* line = &lines[currentLine];
        // A newline is not stored in the line but still costs a step.
        if (c == "\n") {
            ++currentLine;
            hangCount = 0;
            if (indent && currentLine < kLineStrings) lines[currentLine] = "　";
        } else if (static_cast<int64_t>(line->size()) > lineByteLimit) {
            // The test counts bytes already in the line: with the limit 54 a line holds 55 or more
            // before a character moves down, and one no-line-start character may still hang after
            // that.
            if (IsProgressiveNoLineStart(c) && hangCount < 1) {
                hangCount = 1;
                *line += c;  // hangs past the limit
            } else {
                ++currentLine;
                hangCount = 0;
                // Past the last usable line the character is consumed but neither stored nor
                // counted.
                if (currentLine >= limit) break;
                line = &lines[currentLine];
                if (indent) *line = "　";
                *line += c;
            }
        } else {
            *line += c;
        }
        // With step 3 a pause character costs 12 ticks, any other 3.
        progress += IsProgressivePauseChar(c) ? 4 * st : st;
    }
}

int CText::RevealedLineWidth() const {
    // Clamped because currentLine reaches the limit once the last line fills.
    return TextWidth(lines[size_t(std::clamp(currentLine, 0, kLineStrings - 1))], font);
}

void CText::DrawLines(float dx, float dy, float alpha) {
    if (font == -1) return;
    const int a = std::clamp(AlphaToBlend(alpha), 0, 255);
    // Size 28 puts the shadow 3.8 pixels right and down.
    const float shadowOffset = static_cast<float>(fontSize * 0.1 + 1);
    const int last = std::clamp(currentLine, 0, kLineStrings - 1);
    const float ox = static_cast<float>(DrawOffsetX() + x) + dx;
    const float oy = static_cast<float>(DrawOffsetY() + y) + dy;
    for (int i = 0; i <= last; ++i) {
        const float ly = oy + static_cast<float>(i * lineHeight);
        SetBlend(kBlendNormal, a);
        if (edge) DrawEdge(ox, ly, lines[i], edgeColor, font);
        if (shadow) {
            // Drawn after the edge at half the alpha, so the shadow lies over the edge and under
            // the face.
            SetBlend(kBlendNormal, static_cast<int>(a * 0.5));
            DrawString(ox + shadowOffset, ly + shadowOffset, lines[i], shadowColor, font, shadowColor,
                       vertical);
            SetBlend(kBlendNormal, a);
        }
        DrawString(ox, ly, lines[i], textColor, font, edgeColor, vertical);
    }
    // The end point follows the width of the last line typed.
    endX = static_cast<int>(static_cast<float>(x) + dx + static_cast<float>(TextWidth(lines[last], font)));
    endY = static_cast<int>(static_cast<float>(y) + dy + static_cast<float>(lineHeight * last));
}

void CText::Draw(float dx, float dy, float alpha) {
    if (sourceText.empty() || font == -1) return;
    const int a = std::clamp(AlphaToBlend(alpha), 0, 255);
    const float ox = static_cast<float>(DrawOffsetX() + x) + dx;
    const float oy = static_cast<float>(DrawOffsetY() + y) + dy;
    // Here the shadow comes before the edge, so the edge covers it.
    if (shadow) {
        const float d = static_cast<float>(fontSize * 0.1 + 1);
        SetBlend(kBlendNormal, static_cast<int>(a * 0.5));
        DrawString(ox + d, oy + d, sourceText, shadowColor, font, shadowColor, vertical);
    }
    if (edge) {
        SetBlend(kBlendNormal, a);
        DrawEdge(ox, oy, sourceText, edgeColor, font);
    }
    SetBlend(kBlendNormal, a);
    DrawString(ox, oy, sourceText, textColor, font, edgeColor, vertical);
    endX = static_cast<int>(static_cast<float>(x) + dx + static_cast<float>(TextWidth(sourceText, font)));
    endY = static_cast<int>(static_cast<float>(y) + dy);
}
