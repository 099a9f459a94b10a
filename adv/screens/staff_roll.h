// CStaffRoll, the credits roll: a timeline of up to 256 entries (texts rendered once into a picture
// of their own, or heading pictures), each started in the frame its place in the timeline gives
// it as a CStaffRollSub line that rises one pixel a frame from the bottom edge and deletes itself
// above the top. Since everything rises one pixel a frame, a gap of n frames in the timeline is n
// pixels on the screen. The roll takes no input, never ends by itself, and stands still (with its
// lines) while the modal flag is set.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "adv/script/screen_seams.h"
#include "core/task/task.h"
#include "media/surface.h"
#include "media/text/text.h"

class CStaffRoll : public Task, public IStaffRoll {
public:
    static constexpr int kEntries = 256;
    static constexpr int32_t kLineKind = 60;
    static constexpr float kPriority = 20000.0f;
    static constexpr int kNameX = 700, kCaptionX = 400, kCaptionDrop = 3;
    static constexpr int kNameSize = 32, kCaptionSize = 24;
    static constexpr int kLineStep = 60;  // frames (and pixels) from one name to the next
    // A text is drawn at (3, 3) into a picture 6 wider than the text and 12 taller than its size.
    static constexpr int kTextMargin = 3, kPadWidth = 6, kPadHeight = 12;

    struct Entry {
        int32_t used = 0;
        int32_t x = 0, y = 0;
        int32_t start = -1;
        std::unique_ptr<CSurface> picture;  // handed to the line when it starts
    };

    CStaffRoll();
    // Deletes every line still rising; the pictures of entries that never started go with the roll.
    ~CStaffRoll() override;
    void Update() override;
    void Draw() override {}

    // The main text at x 700 and, when given, the caption at x 400 three pixels lower, both
    // starting at the cursor; the cursor then moves 60 on.
    void AddName(const std::string& text, const std::string& caption) override;
    // A heading picture centred across the screen; the cursor moves its height + 60 on.
    void AddCategory(const std::string& picture) override;
    // The cursor moves n frames (back when negative).
    void AddSpace(int32_t frames) override { cursor += frames; }

    int32_t frameCounter = 0;
    int32_t cursor = 0;
    int32_t entryCount = 0;
    std::array<Entry, kEntries> entries{};
    CText nameText, captionText;

private:
    // The next free entry, or null once the timeline is full (further adds are ignored).
    Entry* NextEntry();
    void AddText(CText& renderer, int x, int y, const std::string& text);
};

class CStaffRollSub : public Task {
public:
    static constexpr int kLeaveMargin = 32;  // deleted once the top is this far above the picture's height

    CStaffRollSub(float x, float y, std::unique_ptr<CSurface> picture);
    void Update() override;
    void Draw() override;

    int32_t frameCounter = 0;
    float x = 0.0f, y = 0.0f;
    std::unique_ptr<CSurface> picture;
};
