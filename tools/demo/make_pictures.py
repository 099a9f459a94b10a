#!/usr/bin/env python3
"""Writes the sample game's day background (demo/data/demo/picture/), full-screen. Run from the
repository root; the output is committed."""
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
    # 1280 x 720: a dusk gradient with lighter lines every 160 pixels (the end-to-end tests use
    # the same rule).
    r = 40 + 160 * y // 719
    g = 60 + 100 * x // 1279
    b = 160 - 100 * y // 719
    if x % 160 == 0 or y % 160 == 0:
        r, g, b = min(255, r + 40), min(255, g + 40), min(255, b + 40)
    return (r, g, b, 255)


if __name__ == "__main__":
    out = os.path.join("demo", "data", "demo")
    write_png(os.path.join(out, "picture", "background.png"), 1280, 720, background)
