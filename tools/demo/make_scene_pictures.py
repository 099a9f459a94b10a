#!/usr/bin/env python3
"""Writes the pictures of the demo scenario's picture scene (demo/data/demo/scene/): the night
background that the day background cross-fades into, and the standing character. Run from the
repository root; the output is committed."""
import os

from make_pictures import write_png


def night(x, y):
    # 1280 x 720: a night sky, darker at the top, with a lighter band every 180 pixels.
    r = 20 + 20 * y // 719
    g = 30 + 50 * y // 719
    b = 80 + 100 * x // 1279
    if y % 180 == 90:
        r, g, b = r + 30, g + 30, b + 30
    return (r, g, b, 255)


def girl(x, y):
    # 96 x 200 on a transparent ground: a round face over a dress.
    if (x - 48) ** 2 + (y - 30) ** 2 <= 22 * 22:
        return (255, 210, 180, 255)
    if 55 <= y < 200:
        half = 18 + (y - 55) * 26 // 145  # widens towards the hem
        if abs(x - 48) <= half:
            return (200, 60, 120, 255)
    return (0, 0, 0, 0)


if __name__ == "__main__":
    out = os.path.join("demo", "data", "demo", "scene")
    write_png(os.path.join(out, "night.png"), 1280, 720, night)
    write_png(os.path.join(out, "girl.png"), 96, 200, girl)
