#!/usr/bin/env python3
"""Writes the sample game's own pictures: the background and the seven-segment digits of the
counting figure (demo/data/demo/picture/). Run from the repository root; the output is committed."""
import os
import struct
import zlib


def write_png(path, w, h, pixel):
    """pixel(x, y) -> (r, g, b, a); an RGBA PNG."""
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x, y))

    def chunk(tag, data):
        c = tag + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def background(x, y):
    # 640 x 360: a dusk gradient with lighter lines every 80 pixels (the end-to-end test uses
    # the same rule).
    r = 40 + 160 * y // 359
    g = 60 + 100 * x // 639
    b = 160 - 100 * y // 359
    if x % 80 == 0 or y % 80 == 0:
        r, g, b = min(255, r + 40), min(255, g + 40), min(255, b + 40)
    return (r, g, b, 255)


# Segments a..g of a 24 x 32 digit: (x1, y1, x2, y2), right and bottom excluded.
SEGMENTS = {
    "a": (4, 1, 20, 5), "b": (19, 4, 23, 16), "c": (19, 16, 23, 28), "d": (4, 27, 20, 31),
    "e": (1, 16, 5, 28), "f": (1, 4, 5, 16), "g": (4, 14, 20, 18),
}
DIGITS = ["abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"]


def digit(n):
    lit = [SEGMENTS[s] for s in DIGITS[n]]

    def pixel(x, y):
        for x1, y1, x2, y2 in lit:
            if x1 <= x < x2 and y1 <= y < y2:
                return (255, 230, 120, 255)
        return (0, 0, 0, 0)

    return pixel


if __name__ == "__main__":
    out = os.path.join("demo", "data", "demo")
    write_png(os.path.join(out, "picture", "background.png"), 640, 360, background)
    for n in range(10):
        write_png(os.path.join(out, "picture", "digits", "%d.png" % n), 24, 32, digit(n))
