#!/usr/bin/env python3
"""Writes the pictures of the sample game's top menu bar (demo/data/demo/menubar/): the bar, its
buttons (normal and pointed) with small block letters, the blinking on-mark, the auto and dramatic
indicators and the vertical slider. Run from the repository root; the output is committed."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from make_pictures import write_png  # noqa: E402

# 3 x 5 block letters, drawn three pixels to a dot.
FONT = {
    "A": ["###", "#.#", "###", "#.#", "#.#"], "B": ["##.", "#.#", "##.", "#.#", "##."],
    "D": ["##.", "#.#", "#.#", "#.#", "##."], "E": ["###", "#..", "##.", "#..", "###"],
    "G": ["###", "#..", "#.#", "#.#", "###"], "F": ["###", "#..", "##.", "#..", "#.."], "I": ["###", ".#.", ".#.", ".#.", "###"],
    "K": ["#.#", "#.#", "##.", "#.#", "#.#"], "L": ["#..", "#..", "#..", "#..", "###"],
    "M": ["#.#", "###", "###", "#.#", "#.#"], "O": ["###", "#.#", "#.#", "#.#", "###"],
    "P": ["###", "#.#", "###", "#..", "#.."], "Q": ["###", "#.#", "#.#", "###", "..#"],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"], "S": ["###", "#..", "###", "..#", "###"],
    "T": ["###", ".#.", ".#.", ".#.", ".#."], "U": ["#.#", "#.#", "#.#", "#.#", "###"],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."], "X": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    " ": ["...", "...", "...", "...", "..."],
}
DOT = 3


def label_box(w, h, text, fill, ink, border=None):
    """A w x h box of one colour with the text centred in block letters."""
    tw = len(text) * 4 * DOT - DOT
    th = 5 * DOT
    left, top = (w - tw) // 2, (h - th) // 2

    def pixel(x, y):
        if border and (x < 2 or y < 2 or x >= w - 2 or y >= h - 2):
            return border
        cx, cy = x - left, y - top
        if 0 <= cx < tw and 0 <= cy < th:
            i, col = divmod(cx // DOT, 4)
            if col < 3 and FONT[text[i]][cy // DOT][col] == "#":
                return ink
        return fill

    return pixel


BAR = (40, 56, 72, 255)
BUTTON = (64, 96, 160, 255)
POINTED = (96, 144, 224, 255)
INK = (240, 240, 240, 255)
MARK = (240, 200, 40, 255)
INDICATOR = (224, 160, 48, 255)

BUTTONS = ["QS", "QL", "AUTO", "SKIP", "DRM", "LOG", "VOL", "ALFA"]

if __name__ == "__main__":
    out = os.path.join("demo", "data", "demo", "menubar")
    write_png(os.path.join(out, "bar.png"), 960, 40, lambda x, y: (200, 200, 220, 255) if y >= 38 else BAR)
    for name in BUTTONS:
        base = name.lower()
        write_png(os.path.join(out, base + ".png"), 72, 28, label_box(72, 28, name, BUTTON, INK))
        write_png(os.path.join(out, base + "_on.png"), 72, 28, label_box(72, 28, name, POINTED, INK))
    # The on-mark: a frame around the button while the mode is on.
    write_png(os.path.join(out, "mark.png"), 72, 28,
              lambda x, y: MARK if x < 3 or y < 3 or x >= 69 or y >= 25 else (0, 0, 0, 0))
    write_png(os.path.join(out, "auto_info.png"), 96, 28, label_box(96, 28, "AUTO", INDICATOR, BAR))
    write_png(os.path.join(out, "dramatic_info.png"), 96, 28, label_box(96, 28, "DRM", INDICATOR, BAR))
    # The vertical slider: track, knob and the filled part.
    write_png(os.path.join(out, "track.png"), 24, 120, lambda x, y: (24, 32, 40, 255))
    write_png(os.path.join(out, "fill.png"), 24, 120, lambda x, y: (96, 144, 224, 255))
    write_png(os.path.join(out, "knob.png"), 24, 10, lambda x, y: (240, 240, 240, 255))
