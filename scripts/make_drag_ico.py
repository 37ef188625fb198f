#!/usr/bin/env python3
"""Draws resources/drag.ico: the pointer the input list shows while an entry
is carried up or down. A white up-and-down arrow with a black rim on a
transparent 32x32 field, stored as a 32-bit icon with its AND mask.

Usage: scripts/make_drag_ico.py [output]  (default: resources/drag.ico)
"""

import os
import struct
import sys

SIZE = 32

# The arrow's outline, in pixel coordinates (y down), centred on x = 16.
ARROW = [(16, 1), (25, 10), (19, 10), (19, 22), (25, 22), (16, 31),
         (7, 22), (13, 22), (13, 10), (7, 10)]


def inside(px, py, poly):
    """Even-odd test of the point against the polygon."""
    hit = False
    j = len(poly) - 1
    for i, (xi, yi) in enumerate(poly):
        xj, yj = poly[j]
        if (yi > py) != (yj > py):
            x = (xj - xi) * (py - yi) / (yj - yi) + xi
            if px < x:
                hit = not hit
        j = i
    return hit


def draw():
    fill = [[inside(x + 0.5, y + 0.5, ARROW) for x in range(SIZE)] for y in range(SIZE)]
    pixels = [[None] * SIZE for _ in range(SIZE)]  # None: transparent
    for y in range(SIZE):
        for x in range(SIZE):
            if fill[y][x]:
                pixels[y][x] = (255, 255, 255)
                continue
            near = any(fill[ny][nx]
                       for ny in range(max(0, y - 1), min(SIZE, y + 2))
                       for nx in range(max(0, x - 1), min(SIZE, x + 2)))
            if near:
                pixels[y][x] = (0, 0, 0)
    return pixels


def ico_bytes(pixels):
    colour = bytearray()
    mask = bytearray()
    for y in reversed(range(SIZE)):  # bitmaps are stored bottom-up
        bits = 0
        for x in range(SIZE):
            p = pixels[y][x]
            if p is None:
                colour += bytes((0, 0, 0, 0))
                bits |= 1 << (SIZE - 1 - x)
            else:
                r, g, b = p
                colour += bytes((b, g, r, 255))
        mask += bits.to_bytes(SIZE // 8, "big")  # 32 px: already 4-byte aligned
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0,
                       len(colour) + len(mask), 0, 0, 0, 0)
    image = info + colour + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return header + entry + image


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "drag.ico")
    with open(out, "wb") as f:
        f.write(ico_bytes(draw()))


if __name__ == "__main__":
    main()
