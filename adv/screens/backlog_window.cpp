/*
 * Keeps a scrolling history of message lines, each with an optional voice file, and shows it as a
 * window that slides in from the screen's right edge. AddLine splits text into fixed-size records
 * and drops the oldest ones when full. Open makes the game modal, closes the message window and
 * scrolls to the newest lines. Update runs the slide, the slider, the voice buttons and the close
 * button. Close reverses the slide and reopens the message window. The slider's range is refitted
 * from lineCount and the visible rows before it is used, and each frame firstVisibleLine is taken
 * from its value.
 */
#include "adv/screens/backlog_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "adv/screens/screen_hooks.h"
#include "core/app/cmain.h"
#include "core/util/sjis.h"
#include "media/functions/media_functions.h"

namespace {
// The top three bits 100 or 111: the byte starts a two-byte character.
bool StartsPair(uint8_t c) {
    // For example, 0x82 masks to 0x80 and starts a pair, while 0xA0 masks to 0xA0 and stands
    // alone.
    return (c & 0xE0) == 0x80 || (c & 0xE0) == 0xE0;
}
// 465 is 1+2+…+30, so summing the frame steps moves the window a whole screen width in 30 frames.
constexpr float kSlideFactor = 0.0021505377f;
}  // namespace

// The records are zeroed, so every text and voice starts empty. A failed allocation becomes
// std::bad_alloc.
CBacklogWindow::CBacklogWindow() : records_(static_cast<Record*>(std::calloc(kRecords, sizeof(Record)))) {
    if (!records_) throw std::bad_alloc();
    kind = kKind;
    SetPriority(kPriority);
    renderer.fontSize = fontSize;
}

int CBacklogWindow::LineBytes() const {
    // Each character cell is fontSize+3 pixels wide and holds two bytes. For example, wrapWidth
    // 600 at size 24 gives 600/27 = 22 cells, which is 44 bytes.
    const int per = fontSize + 3;
    int bytes = per > 0 ? (wrapWidth / per) * 2 : 0;
    // A two-byte character may start at the last position: one byte more, and the terminator.
    return std::clamp(bytes, 2, int(kTextBytes) - 2);
}

int CBacklogWindow::VisibleRows() const {
    // Rows are fontSize+2 pixels tall. For example, areaHeight 300 at size 24 gives 300/26 = 11
    // rows, and a negative height gives 0.
    const int per = fontSize + 2;
    return per > 0 ? std::max(areaHeight / per, 0) : 0;
}

int CBacklogWindow::LastFirstLine() const {
    // Draw never shows index lineCount-1, so scrolling fully down ends one record earlier. For
    // example, 20 lines and 11 rows give 8, which shows records 8..18. Fewer lines than rows give
    // 0.
    return std::max(lineCount - VisibleRows() - 1, 0);
}

bool CBacklogWindow::VoiceButtonRect(int row, int& x, int& y, int& width, int& height) const {
    const int index = firstVisibleLine + row;
    // Only rows whose record has a voice name get a button. The button's right edge sits 8 pixels
    // left of the text, 8 pixels above the row's text top.
    if (index < 0 || index >= lineCount - 1 || records_[size_t(index)].voice[0] == 0) return false;
    width = voiceSprite.GetWidth();
    height = voiceSprite.GetHeight();
    if (width <= 0 || height <= 0) return false;
    x = int(drawnX) + textX - 8 - width;
    y = int(drawnY) + textY - 8 + kRowPitch * row;
    return true;
}

bool CBacklogWindow::CloseButtonRect(int& x, int& y, int& width, int& height) const {
    // A sprite that holds no picture reports one pixel: no picture, no button.
    if (closeSprite.kind != CSprite::kImage) return false;
    width = closeSprite.GetWidth();
    height = closeSprite.GetHeight();
    if (width <= 0 || height <= 0) return false;
    // The position is relative to the drawn window, so the button moves with the slide.
    x = int(drawnX) + closeX;
    y = int(drawnY) + closeY;
    return true;
}

void CBacklogWindow::FitSlider() {
    slider.trackX = sliderX;
    slider.drawX = sliderX;
    slider.trackTop = sliderY;
    slider.trackWidth = sliderWidth;
    slider.trackHeight = sliderHeight;
    slider.rangeFirst = 0;
    // The range end is kept at least 1 even when every line fits. For example, 20 lines and 11
    // rows give 0..8 with a page of 11.
    slider.rangeLast = std::max(lineCount - VisibleRows() - 1, 1);
    slider.lineCount = slider.rangeLast;
    slider.page = VisibleRows();
}

void CBacklogWindow::DropOldest() {
    // Record [line count] holds the voice name of the line being written: it moves up too.
    std::memmove(&records_[0], &records_[1], size_t(lineCount) * sizeof(Record));
    // The slot left behind at the old top is zeroed. After the decrement, the moved pending voice
    // sits at the new lineCount.
    std::memset(&records_[size_t(lineCount)], 0, sizeof(Record));
    --lineCount;
}

void CBacklogWindow::AddLine(const std::string& text, const std::string& voicePath) {
    const int limit = LineBytes();
    {
        // The voice name is written to the next record before splitting, so it belongs to the
        // first piece of this text. Names longer than kVoiceBytes-1 are cut.
        Record& first = records_[size_t(lineCount)];
        const size_t n = std::min(voicePath.size(), kVoiceBytes - 1);
        std::memset(first.voice, 0, kVoiceBytes);
        std::memcpy(first.voice, voicePath.data(), n);
    }
    const char* src = text.c_str();  // stops at the first zero byte
    const int64_t length = int64_t(std::strlen(src));
    int64_t i = 0;
    int64_t r = length;
    // r counts the bytes left. A zero or a newline uses one byte and ends the record, and the loop
    // runs until r drops below 0. So "ab\ncd" makes two records, text ending in a newline gets an
    // extra empty record, and empty text makes one empty record.
    while (r >= 0) {
        while (lineCount >= kMaxLines) DropOldest();
        Record& rec = records_[size_t(lineCount)];
        int filled = 0;
        // Reaching the limit ends the record without using a byte, and the rest goes into the next
        // record. A pair can push filled to limit+1, for example 43 plus 2 is 45, with the
        // terminator at 45.
        while (filled < limit) {
            const uint8_t c = i < length ? uint8_t(src[i]) : 0;
            if (c == 0 || c == '\n') {
                ++i;
                --r;
                break;
            }
            // A lead byte that is the text's last byte is copied alone.
            if (StartsPair(c) && i + 1 < length) {
                rec.text[filled++] = char(c);
                rec.text[filled++] = src[i + 1];
                i += 2;
                r -= 2;
            } else {
                rec.text[filled++] = char(c);
                ++i;
                --r;
            }
        }
        rec.text[filled] = 0;
        ++lineCount;
        // Clears the voice of the following slot, so only the first piece of the text plays the
        // voice.
        std::memset(records_[size_t(lineCount)].voice, 0, kVoiceBytes);
    }
    // This points past the last line. Open recomputes it, and Update clamps it from the slider.
    firstVisibleLine = lineCount;
}

void CBacklogWindow::Open() {
    phase = 0;
    shown = 1;
    frameCounter = 0;
    if (IAdvTextWindow* window = AdvTextWindow()) window->Close();
    // The message window's update returns while modal is set, so the story waits under the
    // backlog.
    if (g_Main) g_Main->modal = 1;
    openSound.Play(false, 0);
    // The window starts at the right screen edge and Update slides it in.
    drawnX = g_Main ? float(g_Main->screenWidth) : 0.0f;
    drawnY = float(windowY);
    closeLit = false;
    closeFocus.Hide();
    // The knob at the bottom of its track: the newest lines.
    FitSlider();
    slider.MoveToLast();
    firstVisibleLine = LastFirstLine();
}

void CBacklogWindow::Close() {
    // Restarting the counter makes the slide-out take 30 frames. shown stays 1 until it ends, so
    // drawing continues during the slide.
    phase = 1;
    frameCounter = 0;
    if (g_Main) {
        g_Main->modal = 0;
        // The press that closed the backlog is its own: the page beneath does not turn on it.
        g_Main->input.HoldUntilReleased();
    }
    if (IAdvTextWindow* window = AdvTextWindow()) {
        window->Open();
        window->ShowCompanion();
    }
    closeSound.Play(false, 0);
}

void CBacklogWindow::Update() {
    if (!shown) return;
    ++frameCounter;
    const int64_t t = std::min(frameCounter, kSlideFrames);
    const int64_t w = g_Main ? g_Main->screenWidth : 0;
    drawnY = float(windowY);
    if (phase == 0) {
        // At t=1 the step is 30/465, about 6.5% of the width, and each later step is smaller. At
        // t=30 the sum is 465, which puts the window exactly at windowX.
        drawnX = float(windowX) + float(w) - float(w * ((61 - t) * t / 2)) * kSlideFactor;
    } else {
        drawnX = float(windowX) + float(w * ((t + 1) * t / 2)) * kSlideFactor;
        if (frameCounter >= kSlideFrames) {
            shown = 0;
            StopVoiceFile();
            // The window came back as the backlog started to close; a scenario that closed it
            // again meanwhile (its window closed for a shooting episode) keeps it closed.
            if (IAdvTextWindow* window = AdvTextWindow(); window && window->IsShown()) {
                window->OpenAndClear();
                window->ShowCompanion();
            }
            return;
        }
    }
    if (!g_Main) return;
    CInput& input = g_Main->input;

    FitSlider();
    slider.Update(int(drawnX), int(drawnY), VisibleRows());
    // The slider's value, clamped to 0..LastFirstLine, becomes the first visible line for this
    // frame.
    firstVisibleLine = std::clamp(slider.GetValue(), 0, LastFirstLine());

    const int rows = VisibleRows();
    for (int k = 0; k < rows; ++k) {
        int x = 0, y = 0, width = 0, height = 0;
        if (!VoiceButtonRect(k, x, y, width, height)) continue;
        const int mx = input.mouseX, my = input.mouseY;
        // The pointer must be strictly inside the button; its edges do not count.
        if (mx <= x || mx >= x + width || my <= y || my >= y + height) continue;
        g_Main->mouseCursor.mode = CMouseCursor::kHand;
        // The pointer's click; a key's decide belongs to the close button's focus.
        if (input.IsPushedDecide() && !input.keysInUse) {
            PlayVoiceFile(records_[size_t(firstVisibleLine + k)].voice, 1.0f);
            PlayAdvSystemSound("click");
        }
    }

    // The close button and cancel act only in phase 0, which includes the opening slide. During
    // the slide-out, presses do nothing.
    if (phase == 0 && UpdateCloseButton(input)) {
        Close();
        return;
    }
    if (phase == 0 && input.IsPushedCancel()) Close();
}

bool CBacklogWindow::UpdateCloseButton(const CInput& input) {
    int x = 0, y = 0, width = 0, height = 0;
    closeLit = false;
    if (!CloseButtonRect(x, y, width, height)) return false;
    const CKeyFocus::Step step = closeFocus.Track(input);
    // Any step other than kMouse lights the button, but only a kKeys step with decide closes the
    // window. A mouse step needs the pointer strictly inside.
    if (step != CKeyFocus::kMouse) {
        closeLit = true;
        return step == CKeyFocus::kKeys && input.IsPushedDecide();
    }
    const int mx = input.mouseX, my = input.mouseY;
    if (mx <= x || mx >= x + width || my <= y || my >= y + height) return false;
    closeLit = true;
    g_Main->mouseCursor.mode = CMouseCursor::kHand;
    return input.IsPushedDecide();
}

void CBacklogWindow::Draw() {
    if (!shown) return;
    baseSprite.DrawAt(0, drawnX, drawnY, baseAlpha, 1.0f, 1.0f, 0.0f, 0);
    slider.Draw(int(drawnX), int(drawnY));
    int cx = 0, cy = 0, cw = 0, ch = 0;
    if (CloseButtonRect(cx, cy, cw, ch)) {
        CSprite& look = closeLit && closeOverSprite.kind == CSprite::kImage ? closeOverSprite : closeSprite;
        look.DrawAt(0, float(cx), float(cy), 1.0f, 1.0f, 1.0f, 0.0f, 0);
    }
    const int rows = VisibleRows();
    for (int k = 0; k < rows; ++k) {
        const int index = firstVisibleLine + k;
        // Rows stop at lineCount-1. Text rows are kRowPitch apart, not the fontSize+2 that
        // VisibleRows assumes.
        if (index < 0 || index >= lineCount - 1) break;
        int x = 0, y = 0, width = 0, height = 0;
        if (VoiceButtonRect(k, x, y, width, height))
            voiceSprite.DrawAt(0, float(x), float(y), 1.0f, 1.0f, 1.0f, 0.0f, 0);
        renderer.SetText(records_[size_t(index)].text);
        renderer.Draw(drawnX + float(textX), drawnY + float(textY + kRowPitch * k), 1.0f);
    }
}

void CBacklogWindow::SetLayout(const AdvBacklogLayout& layout) {
    windowX = layout.x;
    windowY = layout.y;
    // Alpha is clamped to 0..100 and scaled, so 80 becomes 0.8.
    baseAlpha = float(std::clamp(layout.alpha, 0, 100)) * 0.01f;
    // Both close pictures are released even when the layout has no close element. CloseButtonRect
    // needs a picture, so this removes the button.
    closeSprite.ReleaseAll();
    closeOverSprite.ReleaseAll();
    if (layout.close.present) {
        closeX = layout.close.x;
        closeY = layout.close.y;
        if (!layout.close.normal.empty())
            closeSprite.Load(false, false, true, false, layout.close.normal.c_str());
        if (!layout.close.over.empty())
            closeOverSprite.Load(false, false, true, false, layout.close.over.c_str());
    }
    // Without a font section, the text area, wrap width and font stay as they were.
    if (!layout.hasFont) return;
    textX = layout.textX;
    textY = layout.textY;
    wrapWidth = layout.width;
    areaHeight = layout.height;
    if (layout.size >= 1 && layout.size <= 255) fontSize = layout.size;
    renderer.SetFontSize(fontSize);
    renderer.SetColor(layout.color);
    if (layout.hasEdge) {
        renderer.edgeColor = layout.edgeColor;
        renderer.edge = 1;
    }
    if (layout.hasShadow) {
        renderer.shadowColor = layout.shadowColor;
        renderer.shadow = 1;
    }
    renderer.ApplyFont();
    FitSlider();
}

void CBacklogWindow::SetBaseImage(const std::string& file) {
    baseSprite.ReleaseAll();
    if (!file.empty()) baseSprite.Load(false, false, true, false, file.c_str());
}

void CBacklogWindow::SetVoiceSwitchImages(const std::string& normal, const std::string& over) {
    (void)over;
    voiceSprite.ReleaseAll();
    if (!normal.empty()) voiceSprite.Load(false, false, true, false, normal.c_str());
}

void CBacklogWindow::SetSounds(const std::string& open, const std::string& close) {
    openSound.Release();
    closeSound.Release();
    if (!open.empty()) openSound.Load(open);
    if (!close.empty()) closeSound.Load(close);
}

void CBacklogWindow::SetSliderRect(int x, int y, int width, int height) {
    sliderX = x;
    sliderY = y;
    sliderWidth = width;
    sliderHeight = height;
    // The slider is refitted right away, so its track and range match the new rectangle.
    FitSlider();
}
