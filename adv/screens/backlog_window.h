// CBacklogWindow, the message history: every message's lines, wrapped to the window's width, in a
// fixed store of records (voice file name + one display line), the oldest dropped when full. The
// window slides in from the right when opened and hides the message window meanwhile; a scroll
// bar chooses the first line shown and a button in front of every line with a voice plays it again.
// A layout may give it a close button, which the pointer, or the keys' focus, lights.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "adv/script/screen_seams.h"
#include "core/input/input.h"
#include "core/task/task.h"
#include "media/button/vslider.h"
#include "media/sound/sound.h"
#include "media/sprite.h"
#include "media/text/text.h"

class CBacklogWindow : public Task, public IBacklogWindow {
public:
    static constexpr int32_t kKind = 49;
    static constexpr float kPriority = 5500.0f;
    static constexpr int kRecords = 2005;
    static constexpr int kMaxLines = 1999;
    static constexpr size_t kVoiceBytes = 32;
    static constexpr size_t kTextBytes = 160;
    static constexpr int kRowPitch = 23;
    static constexpr int kSlideFrames = 30;

    struct Record {
        char voice[kVoiceBytes];
        char text[kTextBytes];
    };
    static_assert(sizeof(Record) == 192);

    CBacklogWindow();
    ~CBacklogWindow() override = default;
    void Update() override;
    void Draw() override;

    void AddLine(const std::string& text, const std::string& voicePath) override;
    void Open() override;
    bool IsOpen() const override { return shown != 0 && phase == 0; }
    void SetLayout(const AdvBacklogLayout& layout) override;
    void Close();
    void SetBaseImage(const std::string& file) override;
    // The voice button shows the normal picture (the over picture is not used).
    void SetVoiceSwitchImages(const std::string& normal, const std::string& over) override;
    void SetSounds(const std::string& open, const std::string& close) override;
    void SetSliderRect(int x, int y, int width, int height) override;

    // Bytes of text per display line: (wrap width / (font size + 3)) x 2, kept within a record.
    int LineBytes() const;
    // Rows the window shows: area height / (font size + 2).
    int VisibleRows() const;
    // The last line the scroll bar can put first: line count - rows - 1, at least 0.
    int LastFirstLine() const;
    // The voice button of a visible row on the screen: false when the row shows no line with a
    // voice (or no button picture is loaded).
    bool VoiceButtonRect(int row, int& x, int& y, int& width, int& height) const;
    // The close button on the screen: false when the layout gives none (or its picture is not
    // loaded). Lit while the pointer is on it, or, when the player is on the keys or a pad, from
    // the first press on (the keys' focus, whose first press acts on nothing). A click on it, or
    // decide from the keys while it is lit, closes the backlog as cancel does.
    bool CloseButtonRect(int& x, int& y, int& width, int& height) const;
    const Record& RecordAt(int index) const { return records_[size_t(index)]; }

    int32_t lineCount = 0;
    int32_t firstVisibleLine = 0;
    uint8_t shown = 0;
    int32_t phase = 0;  // 0 open or opening, 1 closing
    int32_t frameCounter = 0;
    int32_t windowX = 0, windowY = 800;
    float drawnX = 0, drawnY = 0;
    int32_t textX = 64, textY = 48;
    int32_t wrapWidth = 700, areaHeight = 500, fontSize = 20;
    int32_t sliderX = 756, sliderY = 48, sliderWidth = 8, sliderHeight = 512;
    float baseAlpha = 1.0f;  // the layout's alpha in percent, as 0..1
    CSprite baseSprite;
    CSprite voiceSprite;
    CSprite closeSprite, closeOverSprite;
    int32_t closeX = 0, closeY = 0;  // relative to the window
    bool closeLit = false;
    CKeyFocus closeFocus;
    CText renderer;
    CSound openSound, closeSound;
    CvSlider slider;

private:
    void DropOldest();
    // Lights the close button and tells whether it was chosen this frame.
    bool UpdateCloseButton(const CInput& input);
    // The scroll bar's track and range from the rectangle and the line count.
    void FitSlider();
    struct FreeRecords {
        void operator()(Record* p) const { std::free(p); }
    };
    // From calloc: a fresh mapping's pages are zero already and are first touched as lines are
    // written, rather than all 385 KB at the start (twice, when filled and then cleared).
    std::unique_ptr<Record[], FreeRecords> records_;
};
