#!/usr/bin/env python3
"""Writes the seed bitmaps of fuzz_bitmap to seeds/bitmap/: one small file per
depth, compression and header kind that the painter reads, the same bytes on
every run."""

import os
import struct

SIDE = 8
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds", "bitmap")


def palette(count):
    return b"".join(struct.pack("<BBBB", i * 255 // max(count - 1, 1), 0, 255 - i * 255 // max(count - 1, 1), 0)
                    for i in range(count))


def rows(bits, side=SIDE):
    row_bytes = (side * bits + 31) // 32 * 4
    out = b""
    for y in range(side):
        row = bytes((x * 7 + y * 13) & 0xFF for x in range(row_bytes))
        out += row
    return out


def rle8(side=SIDE):
    out = b""
    for y in range(side):
        if y == 2:
            out += b"\x00\x02\x01\x01"  # move one right and one up
        out += bytes([3, y]) + b"\x00\x03" + bytes([1, 2, 3]) + b"\x00" + bytes([2, 9])  # run, literal (padded), run
        out += b"\x00\x00"  # end of row
    return out + b"\x00\x01"


def rle4(side=SIDE):
    out = b""
    for y in range(side):
        out += bytes([4, 0x12]) + b"\x00\x04" + bytes([0x34, 0x56]) + b"\x00\x00"
    return out + b"\x00\x01"


def bitmap(bits, compression=0, pixels=None, colours=None, height=SIDE, masks=b"", info_size=40):
    colours = (1 << bits if bits <= 8 else 0) if colours is None else colours
    pal = palette(colours)
    pixels = rows(bits) if pixels is None else pixels
    info = struct.pack("<IiiHHIIiiII", info_size, SIDE, height, 1, bits, compression, len(pixels), 2835, 2835,
                       colours, 0)
    # Bit masks live in a longer header, or right after the 40-byte one.
    extra = masks if info_size == 40 else b""
    if info_size > 40:
        info += masks + b"\x00" * (info_size - len(info) - len(masks))
    offset = 14 + len(info) + len(extra) + len(pal)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + extra + pal + pixels


def os2_bitmap():
    pixels = rows(24)
    info = struct.pack("<IHHHH", 12, SIDE, SIDE, 1, 24)
    offset = 14 + len(info)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + pixels


SEEDS = {
    "1bit.bmp": bitmap(1),
    "4bit.bmp": bitmap(4),
    "4bit_rle.bmp": bitmap(4, 2, rle4()),
    "8bit.bmp": bitmap(8),
    "8bit_rle.bmp": bitmap(8, 1, rle8()),
    "8bit_short_palette.bmp": bitmap(8, colours=16),
    "16bit.bmp": bitmap(16),
    "16bit_565_bitfields.bmp": bitmap(16, 3, masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)),
    "24bit.bmp": bitmap(24),
    "24bit_top_down.bmp": bitmap(24, height=-SIDE),
    "32bit.bmp": bitmap(32),
    "32bit_alpha_v5.bmp": bitmap(32, 3, masks=struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000),
                                 info_size=124),
    "24bit_os2.bmp": os2_bitmap(),
}

os.makedirs(HERE, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)
