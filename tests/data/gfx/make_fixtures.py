#!/usr/bin/env python3
"""Writes the small image fixtures of the renderer tests (run from this folder)."""
import struct
import zlib


def png(path, w, h, color_type, rows, plte=None, trns=None, depth=8):
    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data))
    raw = b''.join(b'\0' + bytes(r) for r in rows)
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, color_type, 0, 0, 0))
    if plte:
        out += chunk(b'PLTE', bytes(sum(plte, [])))
    if trns:
        out += chunk(b'tRNS', bytes(trns))
    out += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
    open(path, 'wb').write(out)


def bmp(path, w, h, bpp, data, palette=(), compression=0, top_down=False):
    pal = b''.join(bytes([b, g, r, 0]) for (r, g, b) in palette)
    off = 14 + 40 + len(pal)
    hdr = struct.pack('<IiiHHIIiiII', 40, w, -h if top_down else h, 1, bpp, compression, len(data), 2835, 2835,
                      len(palette), 0)
    open(path, 'wb').write(b'BM' + struct.pack('<IHHI', off + len(data), 0, 0, off) + hdr + pal + data)


def tiff_rgba(path, w, h, pixels):
    # Little-endian, one strip, uncompressed, 4 samples with unassociated alpha.
    data = bytes(sum(pixels, []))
    entries = [
        (256, 3, 1, w), (257, 3, 1, h), (258, 3, 4, None), (259, 3, 1, 1), (262, 3, 1, 2),
        (273, 4, 1, None), (277, 3, 1, 4), (278, 3, 1, h), (279, 4, 1, len(data)), (284, 3, 1, 1),
        (338, 3, 1, 2),
    ]
    ifd_off = 8
    ifd_size = 2 + 12 * len(entries) + 4
    bits_off = ifd_off + ifd_size
    strip_off = bits_off + 8
    out = b'II*\0' + struct.pack('<I', ifd_off) + struct.pack('<H', len(entries))
    for tag, typ, count, val in entries:
        if tag == 258:
            val = bits_off
            out += struct.pack('<HHII', tag, typ, count, val)
        elif tag == 273:
            out += struct.pack('<HHII', tag, typ, count, strip_off)
        elif typ == 3:
            out += struct.pack('<HHIHH', tag, typ, count, val, 0)
        else:
            out += struct.pack('<HHII', tag, typ, count, val)
    out += struct.pack('<I', 0) + struct.pack('<HHHH', 8, 8, 8, 8) + data
    open(path, 'wb').write(out)


RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)

# Palette PNG with tRNS: indices row 0: 0 1 2 3, row 1: 3 2 1 0; alpha 255, 128, 0, (none) 255.
png('palette_trns.png', 4, 2, 3, [[0, 1, 2, 3], [3, 2, 1, 0]], plte=[list(RED), list(GREEN), list(BLUE), list(WHITE)],
    trns=[255, 128, 0])
# Opaque RGB PNG, 3 x 2.
png('rgb_opaque.png', 3, 2, 2, [[10, 20, 30, 40, 50, 60, 70, 80, 90], [1, 2, 3, 4, 5, 6, 7, 8, 9]])
# 8-bit BMP, 3 x 2, bottom-up, rows padded to 4 bytes: top row 0 1 2, bottom row 2 1 0.
bmp('pal8.bmp', 3, 2, 8, bytes([2, 1, 0, 0, 0, 1, 2, 0]), palette=[RED, GREEN, BLUE])
# RLE8 BMP, 6 x 3 (bottom-up): bottom row = run of 4 x idx1 then absolute 1 2 0 clipped to width...
rle = bytes([
    4, 1,             # run: four pixels of index 1
    0, 3, 2, 0, 1, 0,  # absolute: 2 0 1 (odd length, padded)
    0, 0,             # end of line (x 7 > width: the surplus was dropped)
    0, 2, 2, 0,       # delta: right 2
    2, 2,             # run of two index 2 at x 2..3
    0, 0,             # end of line
    6, 0,             # top row: six of index 0
    0, 1,             # end of bitmap
])
bmp('rle8.bmp', 6, 3, 8, rle, palette=[RED, GREEN, BLUE], compression=1)
# A 24-bit top-down BMP named like a JPEG (slot thumbnails are saved that way).
bmp('thumb_is_bmp.jpg', 2, 2, 24, bytes([0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0]),
    top_down=True)
# RGBA TIFF, 2 x 1: half-transparent red, opaque blue.
tiff_rgba('rgba.tif', 2, 1, [[255, 0, 0, 128], [0, 0, 255, 255]])
