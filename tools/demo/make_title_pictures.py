#!/usr/bin/env python3
"""Writes the sample game's title picture (demo/data/demo/title/) and the bar of its text choices
(demo/data/demo/choice/bar.png, bar_on.png). Run from the repository root; the output is
committed."""
import os

from make_pictures import write_png

# The game's name in 5 x 7 block letters, one string a row, "#" lit.
GLYPHS = {
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
}
NAME = "VESTRIGAL"
CELL = 14  # pixels a glyph cell
LOGO_X = (1280 - (len(NAME) * 6 - 1) * CELL) // 2  # 269
LOGO_Y = 90
LOGO = (240, 208, 112)  # the letters' gold
RULE = (160, 184, 224)  # the line under the name, y 212..215


def sky(y):
    # The title's ground, darker at the top (the end-to-end tests use the same rule).
    return (30 + 60 * y // 719, 20 + 30 * y // 719, 90 + 60 * y // 719)


def title(x, y):
    cx, cy = (x - LOGO_X) // CELL, (y - LOGO_Y) // CELL
    if x >= LOGO_X and 0 <= cy < 7 and cx < len(NAME) * 6 and cx % 6 < 5:
        if GLYPHS[NAME[cx // 6]][cy][cx % 6] == "#":
            return LOGO + (255,)
    if 212 <= y < 216 and LOGO_X <= x < 1280 - LOGO_X:
        return RULE + (255,)
    return sky(y) + (255,)


def bar(fill, rim):
    # 180 x 56: a panel with a 2-pixel rim; the choice's text is written over it.
    def pixel(x, y):
        if x < 2 or y < 2 or x >= 178 or y >= 54:
            return rim + (255,)
        return fill + (255,)

    return pixel


if __name__ == "__main__":
    out = os.path.join("demo", "data", "demo")
    write_png(os.path.join(out, "title", "title.png"), 1280, 720, title)
    write_png(os.path.join(out, "choice", "bar.png"), 180, 56, bar((32, 48, 80), (160, 184, 224)))
    write_png(os.path.join(out, "choice", "bar_on.png"), 180, 56, bar((64, 96, 160), (240, 240, 255)))
