#!/usr/bin/env python3
"""Draws the sample item table and sprite bitmaps of examples/.

Writes examples/table/idnum2itemresnametable.txt and examples/item/**/*.bmp.
Standard library only; the same bytes on every run. Run it from anywhere:

    python3 examples/make_examples.py
"""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
SIZE = 24
BACKGROUND = (255, 255, 255)
OUTLINE = (40, 32, 40)


class Canvas:
    """A 24 x 24 picture of RGB tuples, row 0 at the top. Shapes are tested at
    pixel centres, so the same call always covers the same pixels."""

    def __init__(self):
        self.pixels = [[BACKGROUND] * SIZE for _ in range(SIZE)]

    def fill(self, inside, colour):
        for y in range(SIZE):
            for x in range(SIZE):
                if inside(x + 0.5, y + 0.5):
                    self.pixels[y][x] = colour

    def disc(self, cx, cy, r, colour):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)

    def ring(self, cx, cy, r_out, r_in, colour):
        self.fill(lambda x, y: r_in * r_in < (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out, colour)

    def rect(self, x0, y0, x1, y1, colour):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour)

    def polygon(self, points, colour):
        def inside(x, y):
            hit = False
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    hit = not hit
            return hit
        self.fill(inside, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy

        def near(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
            return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= (width / 2) ** 2
        self.fill(near, colour)

    def outline(self):
        """Gives every shape a dark one-pixel border, as item sprites have."""
        drawn = [[p != BACKGROUND for p in row] for row in self.pixels]
        for y in range(SIZE):
            for x in range(SIZE):
                if drawn[y][x]:
                    continue
                for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                    if 0 <= nx < SIZE and 0 <= ny < SIZE and drawn[ny][nx]:
                        self.pixels[y][x] = OUTLINE
                        break

    def shade(self):
        """Lights the shapes from the top left: many colours, for the 24-bit files."""
        for y in range(SIZE):
            for x in range(SIZE):
                p = self.pixels[y][x]
                if p in (BACKGROUND, OUTLINE):
                    continue
                f = 1.25 - 0.5 * (x + y) / (2 * SIZE - 2)
                self.pixels[y][x] = tuple(min(255, round(c * f)) for c in p)


def bmp_bytes(canvas, bits, palette_entries=None):
    """A Windows bitmap with a BITMAPINFOHEADER, rows bottom-up, each padded to
    4 bytes. bits 8: palettised with the picture's colours (palette_entries
    pads the palette, e.g. to 256); bits 24: BGR triples."""
    rows = canvas.pixels[::-1]
    if bits == 8:
        colours = []
        for row in rows:
            for p in row:
                if p not in colours:
                    colours.append(p)
        count = palette_entries or len(colours)
        assert len(colours) <= count <= 256
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
        palette += bytes(4 * (count - len(colours)))
        index = {p: i for i, p in enumerate(colours)}
        raw_rows = [bytes(index[p] for p in row) for row in rows]
        colours_used = 0 if count == 256 else count
    else:
        palette = b""
        raw_rows = [b"".join(bytes((b, g, r)) for r, g, b in row) for row in rows]
        colours_used = 0
    stride = (len(raw_rows[0]) + 3) // 4 * 4
    pixels = b"".join(r + bytes(stride - len(r)) for r in raw_rows)
    offset = 14 + 40 + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, bits, 0, len(pixels),
                              2835, 2835, colours_used, 0)
    return file_header + info_header + palette + pixels


# ---------------------------------------------------------------- pictures

def sword(blade, guard, grip):
    c = Canvas()
    c.line(19.5, 4.5, 8.5, 15.5, 3.2, blade)
    c.polygon([(18, 3), (21.5, 2.5), (21, 6)], blade)
    c.line(5, 12.5, 11.5, 19, 2.4, guard)
    c.line(8.5, 15.5, 4.5, 19.5, 2.2, grip)
    c.disc(3.8, 20.2, 1.7, guard)
    c.outline()
    return c


def potion(liquid):
    c = Canvas()
    glass = (205, 225, 235)
    c.rect(9.5, 4, 14.5, 9.5, glass)
    c.disc(12, 15, 7.2, glass)
    c.fill(lambda x, y: (x - 12) ** 2 + (y - 15) ** 2 <= 6.2 ** 2 and y >= 12.5, liquid)
    c.rect(9, 1.5, 15, 4.5, (150, 95, 50))
    c.disc(9.2, 13, 1.3, (255, 255, 250))
    c.outline()
    return c


def coin(metal, dark):
    c = Canvas()
    c.disc(12, 12, 9.5, metal)
    c.ring(12, 12, 7.6, 6.6, dark)
    c.rect(11, 7.5, 13, 16.5, dark)
    c.rect(9.5, 8.5, 14.5, 10, dark)
    c.rect(9.5, 14, 14.5, 15.5, dark)
    c.disc(8, 7, 1.2, (255, 255, 245))
    c.outline()
    return c


def gem(colour):
    light = tuple(min(255, v + 90) for v in colour)
    deep = tuple(v * 3 // 5 for v in colour)
    c = Canvas()
    c.polygon([(7, 4), (17, 4), (22, 10), (12, 22), (2, 10)], colour)
    c.polygon([(7, 4), (17, 4), (19, 8), (5, 8)], light)
    c.polygon([(12, 22), (22, 10), (17, 10)], deep)
    c.outline()
    return c


def shield():
    c = Canvas()
    c.polygon([(3, 2), (21, 2), (21, 11), (12, 22), (3, 11)], (160, 100, 45))
    c.rect(10.5, 2, 13.5, 20, (190, 190, 200))
    c.rect(3, 7.5, 21, 10.5, (190, 190, 200))
    c.disc(12, 9, 2.2, (220, 180, 40))
    c.outline()
    return c


def heart():
    c = Canvas()

    def inside(x, y):
        u, v = (x - 12) / 8.5, (11.5 - y) / 8.5
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
    c.fill(inside, (220, 30, 50))
    c.disc(8.5, 8, 1.5, (255, 170, 180))
    c.outline()
    return c


def apple():
    c = Canvas()
    c.disc(9, 14, 6.5, (200, 30, 30))
    c.disc(15, 14, 6.5, (200, 30, 30))
    c.disc(12, 17, 5.5, (200, 30, 30))
    c.line(12, 8, 13.5, 3, 1.6, (110, 70, 30))
    c.polygon([(14, 5), (19, 2.5), (20, 5), (15, 7)], (60, 170, 50))
    c.disc(8, 11.5, 1.5, (255, 200, 200))
    c.outline()
    return c


def key():
    c = Canvas()
    gold = (230, 185, 40)
    c.ring(7, 12, 5, 2.4, gold)
    c.rect(11, 10.8, 22, 13.2, gold)
    c.rect(17, 13, 19, 17, gold)
    c.rect(20, 13, 22, 16, gold)
    c.outline()
    return c


def ring(stone):
    c = Canvas()
    c.ring(12, 14.5, 7.5, 5.2, (230, 185, 40))
    c.disc(12, 6.5, 3.3, stone)
    c.disc(11, 5.5, 0.9, (255, 240, 240))
    c.outline()
    return c


GOLD, GOLD_DARK = (235, 190, 40), (170, 120, 20)
SILVER, SILVER_DARK = (205, 210, 220), (120, 125, 140)
COPPER, COPPER_DARK = (200, 115, 60), (130, 65, 30)
IRON = (170, 180, 195)

# file (relative to examples/item) -> (picture, bits per pixel, palette entries)
SPRITES = {
    "sword_iron.bmp": (sword(IRON, (120, 90, 60), (90, 55, 30)), 24, None),
    "sword_gold.bmp": (sword(GOLD, GOLD_DARK, (90, 55, 30)), 8, None),
    "potion_red.bmp": (potion((210, 30, 40)), 8, 256),
    "potion_blue.bmp": (potion((40, 80, 220)), 8, None),
    "potion_green.bmp": (potion((40, 180, 60)), 8, None),
    "coin_gold.bmp": (coin(GOLD, GOLD_DARK), 8, 256),
    "coin_silver.bmp": (coin(SILVER, SILVER_DARK), 8, None),
    "coin_copper.bmp": (coin(COPPER, COPPER_DARK), 24, None),
    "gem_ruby.bmp": (gem((200, 20, 50)), 24, None),
    "gem_sapphire.bmp": (gem((30, 60, 200)), 24, None),
    "gem_emerald.bmp": (gem((20, 160, 70)), 8, 16),
    "shield_wood.bmp": (shield(), 24, None),
    "heart.bmp": (heart(), 8, None),
    "apple.bmp": (apple(), 24, None),
    "ring_ruby.bmp": (ring((200, 20, 50)), 8, None),
    "sub/key_gold.bmp": (key(), 8, None),
}
for _picture, _bits, _entries in SPRITES.values():
    if _bits == 24:
        _picture.shade()

# The table as the game's tools write it on Windows: CR LF line ends.
TABLE = """\
// Item sprite table: ID#sprite# (sprite file = sprite + ".bmp" in the items folder)
// --- weapons ---
1101#sword_iron#
1102#sword_gold#
1103#dagger#
1104#bow_long#
1105#axe_battle
1106#shield_wood#
1107#shield_iron#
// --- potions and food ---
501#Potion_Red#
502#potion_blue#
503#potion_green#
504#potion_yellow#
505#elixir#
506#apple#
507#bread

// --- valuables ---
2001#coin_gold#
2001#coin_silver#
2002#coin_copper#
2003#coin_platinum#
3001#gem_ruby#rare#
3002#gem_sapphire#
3003#gem_emerald#
3004#gem_topaz#
4001#ring_ruby#
4002#heart#
4003#amulet#
// --- quest items (sub folder) ---
9001#sub\\key_gold#
9002#sub\\letter#
9003#scroll_fire#
9004#helmet_leather#
9005#boots#
"""


def main():
    items = HERE / "item"
    for old in sorted(items.rglob("*.bmp")):
        old.unlink()
    for name, (picture, bits, entries) in SPRITES.items():
        path = items / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(bmp_bytes(picture, bits, entries))
    table = HERE / "table" / "idnum2itemresnametable.txt"
    table.parent.mkdir(parents=True, exist_ok=True)
    table.write_bytes(TABLE.replace("\n", "\r\n").encode("ascii"))
    print(f"wrote {len(SPRITES)} bitmaps and {table.relative_to(HERE.parent)}")


if __name__ == "__main__":
    main()
