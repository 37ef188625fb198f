#!/usr/bin/env python3
"""Draws Brimwell's own artwork: the application icon (PNG at 32, 48, 128
and 256 pixels) and the hand cursor HAND-M.CUR. Plain Python, no imaging
library: every shape is a signed distance function, so edges are smoothed
analytically. Run once and commit the output:

    python3 scripts/make_art.py

The icon's shapes match resources/icons/brimwell.svg (drawn on a 256 grid).
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")


# --- shapes: signed distance in design units (negative inside) -------------

def rounded_rect(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return d


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def capsule(ax, ay, bx, by, r):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - r
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def hexcolor(h):
    return tuple(int(h[i:i + 2], 16) / 255 for i in (1, 3, 5))


# --- rendering ---------------------------------------------------------------

def render(size, layers, design=256.0, binary_alpha=False):
    """layers: (shape, colour) painted in order. Returns RGBA rows (0..255)."""
    scale = design / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            x, y = (px + 0.5) * scale, (py + 0.5) * scale
            r = g = b = a = 0.0
            for shape, colour in layers:
                cov = max(0.0, min(1.0, 0.5 - shape(x, y) / scale))
                if cov <= 0.0:
                    continue
                cr, cg, cb = colour
                na = cov + a * (1 - cov)
                r = (cr * cov + r * a * (1 - cov)) / na
                g = (cg * cov + g * a * (1 - cov)) / na
                b = (cb * cov + b * a * (1 - cov)) / na
                a = na
            if binary_alpha:
                a = 1.0 if a >= 0.5 else 0.0
            if a == 0.0:
                r = g = b = 0.0
            row.append(tuple(int(round(c * 255)) for c in (r, g, b, a)))
        rows.append(row)
    return rows


def write_png(path, rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_cur(path, rows, hot_x, hot_y):
    """One 32-bit BGRA image with its AND mask, as a Windows cursor file."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for i, p in enumerate(row):
            if p[3] == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bytes(bits)
    image = header + xor + mask
    data = struct.pack("<HHH", 0, 2, 1)
    data += struct.pack("<BBBBHHII", size, size, 0, 0, hot_x, hot_y, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(data + image)


# --- the icon: a folder with a list sheet in it and a "+" badge -------------

def icon_layers():
    back = hexcolor("#c7801a")
    sheet = hexcolor("#ffffff")
    line = hexcolor("#8a9bb0")
    front = hexcolor("#f2b53a")
    badge = hexcolor("#2e7d32")
    white = hexcolor("#ffffff")
    return [
        (union(rounded_rect(20, 36, 112, 80, 12), rounded_rect(20, 56, 236, 212, 14)), back),
        (rounded_rect(44, 68, 212, 176, 6), sheet),
        (rounded_rect(62, 86, 190, 96, 5), line),
        (rounded_rect(62, 106, 170, 116, 5), line),
        (rounded_rect(62, 126, 180, 136, 5), line),
        (rounded_rect(20, 110, 236, 220, 14), front),
        (circle(192, 184, 52), white),
        (circle(192, 184, 42), badge),
        (union(rounded_rect(185, 158, 199, 210, 3), rounded_rect(166, 177, 218, 191, 3)), white),
    ]


# --- the hand cursor: a pointing hand, white with a black outline ----------

def hand_shape():
    return union(
        capsule(11, 4, 11, 17, 2.6),                        # index finger
        capsule(15.5, 13, 15.5, 19, 2.4),                   # middle finger
        capsule(19.5, 14, 19.5, 20, 2.3),                   # ring finger
        capsule(23.3, 15.5, 23.3, 21, 2.1),                 # little finger
        capsule(5, 17, 9, 23, 2.2),                         # thumb
        rounded_rect(8.4, 15.5, 25.4, 29, 3.5),             # palm
    )


def hand_layers():
    hand = hand_shape()
    outline = lambda x, y: hand(x, y) - 1.1
    creases = union(capsule(13.3, 14.5, 13.3, 19, 0.5), capsule(17.5, 15.5, 17.5, 20, 0.5),
                    capsule(21.4, 16.5, 21.4, 21, 0.5))
    return [(outline, (0.0, 0.0, 0.0)), (hand, (1.0, 1.0, 1.0)), (creases, (0.0, 0.0, 0.0))]


def main():
    icons = os.path.join(ROOT, "icons")
    os.makedirs(icons, exist_ok=True)
    for size in (32, 48, 128, 256):
        # The smallest image is 24-bit colour with a one-bit mask.
        rows = render(size, icon_layers(), binary_alpha=(size == 32))
        write_png(os.path.join(icons, "brimwell-%d.png" % size), rows)
    cursor = render(32, hand_layers(), design=32.0, binary_alpha=True)
    write_cur(os.path.join(ROOT, "HAND-M.CUR"), cursor, 11, 2)


if __name__ == "__main__":
    main()
