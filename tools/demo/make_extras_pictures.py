#!/usr/bin/env python3
"""Writes the pictures of the demo's extras (scenario\\extras.txt): the thumbnails of the older
scenes' pictures (made from them: run this again after they change), the locked placeholders and
the medal cells. Every picture of its own is made of flat colours (the end-to-end test counts
them). Run from the repository root; the output is committed."""
import os

from make_pictures import write_png
from read_png import read_png

DATA = os.path.join("demo", "data")
OUT = os.path.join(DATA, "demo", "extras")

# A 5 x 7 pixel font for the button words.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    " ": ["00000"] * 7,
}

BUTTON_W, BUTTON_H = 220, 64
THUMB_W, THUMB_H = 200, 150
# The medal cells: a coin wider than the longest medal title the engine writes across it
# (「はじめての選択」, some 115 pixels at its 16-pixel label size).
MEDAL_CELL = 150

# The colours the end-to-end test looks for.
MENU_BACK = (24, 28, 56)
BUTTON_FILL, BUTTON_LIT, BUTTON_INK = (60, 90, 160), (230, 170, 60), (250, 250, 250)
LOCKED = (70, 70, 70)
MEDAL_ON, MEDAL_OFF = (240, 200, 40), (90, 90, 100)


def text_pixel(word, scale, w, h, ink, ground):
    """A picture w x h of `ground` with the word centred in `ink`."""
    tw, th = (6 * len(word) - 1) * scale, 7 * scale
    x0, y0 = (w - tw) // 2, (h - th) // 2

    def pixel(x, y):
        gx, gy = (x - x0) // scale, (y - y0) // scale
        if 0 <= gy < 7 and 0 <= x - x0 and gx < 6 * len(word):
            ch, col = word[gx // 6], gx % 6
            if col < 5 and GLYPHS[ch][gy][col] == "1":
                return ink + (255,)
        return ground(x, y)

    return pixel


def boxed(fill, rim_colour, rim, w, h):
    def ground(x, y):
        if x < rim or y < rim or x >= w - rim or y >= h - rim:
            return rim_colour + (255,)
        return fill + (255,)

    return ground


def button(word, fill):
    return text_pixel(word, 4, BUTTON_W, BUTTON_H, BUTTON_INK, boxed(fill, (20, 20, 30), 3, BUTTON_W, BUTTON_H))


def shrunk(path):
    """The picture at `path` scaled to the thumbnail size (nearest pixel)."""
    w, h, pixels = read_png(path)

    def pixel(x, y):
        return pixels[(y * h // THUMB_H) * w + x * w // THUMB_W]

    return pixel


def arrow(right):
    # A triangle 40 wide and 44 high pointing right (or left) in a 60 x 60 picture.
    def pixel(x, y):
        d = abs(y - 30)
        reach = 40 * (22 - d) // 22
        inside = 10 <= x < 10 + reach if right else 50 - reach <= x < 50
        return BUTTON_LIT + (255,) if d < 22 and inside else (0, 0, 0, 0)

    return pixel


def medal(colour, ring):
    def pixel(x, y):
        d2 = (x - MEDAL_CELL // 2) ** 2 + (y - MEDAL_CELL // 2) ** 2
        if d2 <= 74 * 74:
            return (ring if d2 >= 64 * 64 else colour) + (255,)
        return (0, 0, 0, 0)

    return pixel


if __name__ == "__main__":
    # The extras menu's ground, buttons, arrows and the staff roll's heading are drawn with the
    # game's font by tools/demomenu (vgdemomenu).
    # Thumbnails (the engine looks for "thumbnail\\" + the entry's file name): the square and
    # night pictures of the older scenes. The story's own (its places, events and scenes) are drawn
    # by tools/demoscenes.
    thumbs = os.path.join(DATA, "thumbnail")
    for source, name in [(os.path.join("picture", "background.png"), "background.png"),
                         (os.path.join("scene", "night.png"), "night.png")]:
        write_png(os.path.join(thumbs, name), THUMB_W, THUMB_H, shrunk(os.path.join(DATA, "demo", source)))
    write_png(os.path.join(thumbs, "empty.png"), THUMB_W, THUMB_H,
              boxed(LOCKED, (40, 40, 40), 4, THUMB_W, THUMB_H))
    gallery = os.path.join(DATA, "Parts", "gallery")
    write_png(os.path.join(gallery, "ev_empty.png"), 1280, 720, lambda x, y: LOCKED + (255,))
    write_png(os.path.join(gallery, "empty.png"), 1280, 720, lambda x, y: LOCKED + (255,))

    # Medals: the cells (owned and not). The card each opens is drawn by tools/demomenu.
    write_png(os.path.join(OUT, "medal_on.png"), MEDAL_CELL, MEDAL_CELL, medal(MEDAL_ON, (200, 120, 20)))
    write_png(os.path.join(OUT, "medal_off.png"), MEDAL_CELL, MEDAL_CELL, medal(MEDAL_OFF, (60, 60, 70)))

