// The vertical scroll bar of a scrolling text list: a knob of three pictures (upper cap, stretched
// middle, lower cap) dragged with the mouse or moved with up and down, whose position stands for a
// line index. Not a task: its owner updates and draws it and sets its geometry.
#pragma once

#include "media/surface.h"

class CvSlider {
public:
    static constexpr int kMinKnob = 16;

    // Loads "system\slider\vslider_u.png", "vslider_l.png" and "vslider_m.png".
    CvSlider();
    virtual ~CvSlider() = default;

    // track height / max(1, lines / 10), within [16, track height]; 0 for an empty track. Over a
    // range with a page in view where that fills the track though there are lines to scroll:
    // track height x page / (page + lines), at least 16.
    int KnobLength() const;
    // The line the knob stands for, range first + 0..line count; range first when the knob fills
    // the whole track.
    int GetValue() const;
    // The mouse is taken relative to the origin. A fresh decide press strictly inside the track
    // starts a drag; up and down move the knob by track height / lines + 1.
    void Update(int originX, int originY);
    // The same over the range first .. range last (the line count becomes their distance, at
    // least 1), with `linesInView` lines shown at once (kept in page; it sizes the knob only
    // where the line count alone would fill the track).
    void Update(int originX, int originY, int linesInView);
    // The knob to the end of its track: the last line of the range.
    void MoveToLast();
    void Draw(int x, int y);

    CSurface upperCap, lowerCap, middle;
    int drawX = 0;        // the knob's left edge relative to the draw origin
    int knobCentreY = 0;  // on the screen
    bool dragging = false;
    int trackX = 0, trackTop = 0, trackWidth = 0, trackHeight = 0;
    int lineCount = 1;                  // the largest line index; counts below 1 count as 1
    int rangeFirst = 0, rangeLast = 1;  // the lines the knob chooses between (three-argument update)
    int page = 0;                       // lines in view
    float bounce = 0;                   // added to the drawn y positions, shrinking to 10/11 at every draw
};
