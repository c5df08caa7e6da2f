#!/usr/bin/env python3
"""Draws Zelbrin's icon: a sprite sheet of pixels under a magnifying glass.

Writes packaging/icons/zelbrin-<size>.png for the usual hicolor sizes.
Standard library only; the same bytes on every run. Run it from anywhere:

    python3 packaging/make_icons.py
"""

import math
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent
SIZES = (16, 24, 32, 48, 64, 128, 256)
SAMPLES = 4  # per pixel side: edges are the mean of 16 samples

BACKGROUND = (46, 52, 64)
FRAME = (216, 222, 233)
SPRITE = [  # an 8 x 8 potion, one letter a colour; '.' lets the background show
    "...oo...",
    "...oo...",
    "..owwo..",
    ".orrrro.",
    "orrrrrro",
    "orryrrro",
    ".orrrro.",
    "..oooo..",
]
COLOURS = {"o": (40, 32, 40), "w": (236, 239, 244), "r": (191, 97, 106), "y": (235, 203, 139)}
GLASS = (136, 192, 208)


def colour_at(x, y):
    """The colour at (x, y) of the unit square, or None outside the icon."""
    # A rounded square.
    r = 0.18
    dx = max(abs(x - 0.5) - (0.5 - r), 0.0)
    dy = max(abs(y - 0.5) - (0.5 - r), 0.0)
    if dx * dx + dy * dy > r * r:
        return None
    colour = BACKGROUND
    # The sprite, on the upper left.
    sx, sy = (x - 0.12) / 0.56, (y - 0.12) / 0.56
    if 0 <= sx < 1 and 0 <= sy < 1:
        letter = SPRITE[int(sy * 8)][int(sx * 8)]
        if letter != ".":
            colour = COLOURS[letter]
    # The glass: a ring over the sprite's lower right, and a handle.
    cx, cy, radius = 0.58, 0.58, 0.2
    d = math.hypot(x - cx, y - cy)
    if d < radius - 0.045:
        colour = tuple(int(c * 0.6 + g * 0.4) for c, g in zip(colour, GLASS))
    elif d < radius:
        colour = FRAME
    hx, hy = x - cx, y - cy
    along = (hx + hy) / math.sqrt(2)
    across = (hx - hy) / math.sqrt(2)
    if radius <= along < radius + 0.2 and abs(across) < 0.05:
        colour = FRAME
    return colour


def draw(size):
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter type: none
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((px + (sx + 0.5) / SAMPLES) / size,
                                  (py + (sy + 0.5) / SAMPLES) / size)
                    if c is not None:
                        for k in range(3):
                            total[k] += c[k]
                        total[3] += 1
            n = SAMPLES * SAMPLES
            if total[3]:
                row += bytes(total[k] // total[3] for k in range(3))
            else:
                row += bytes(3)
            row.append(total[3] * 255 // n)
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = HERE / "icons"
    out.mkdir(exist_ok=True)
    for size in SIZES:
        (out / f"zelbrin-{size}.png").write_bytes(draw(size))


if __name__ == "__main__":
    main()
