#!/usr/bin/env python3
"""Generates a benchmark workload for zelbrin-check: an item table, an items
folder and the counts a correct check must report.

    python3 bench/gen.py OUTDIR [-n N] [-m M] [--seed S] [--code-page cp949]

OUTDIR/table.txt     N data lines, CR LF; "//" comment lines every 40-60 lines
                     and a few empty lines; decimal IDs, about 0.5% of them
                     repeated; sprite names of 4-30 bytes, about one in ten
                     holding bytes that are not UTF-8, a few holding a space,
                     a comma or a double quote; 97.5% "ID#name#", 2% "ID#name",
                     0.5% "ID#name#x#".
OUTDIR/items/        M real 24 x 24 8-bit palettised bitmaps (all the same
                     bytes), 1% of them stored as ".BMP"; a few directories
                     named "<sprite>.bmp" that the table names (missing, as
                     only regular files count); some files that are not
                     bitmaps.
OUTDIR/manifest.json the expected counts: "found"/"missing" with an exact match
                     first and an ASCII-case-insensitive one after it,
                     "found_exact"/"missing_exact" with exact matches only,
                     "status_sha1" the SHA-1 of one byte an entry, "f" found or
                     "m" missing, in entry order.

About 70% of the entries find their bitmap, about 2% of them only through a
name or an extension that differs in ASCII case. Every name in the folder is
unique ignoring ASCII case, so no entry has two case variants to choose from.

With --code-page cp949 the table is written in cp949 (Python's codec) and the
folder's names in UTF-8, with the same bitmaps, traps and line layout. Sprite
names are ASCII and Hangul syllables only (all 11,172 syllables, so most of
them take a trail byte that is an ASCII letter): about 30% plain ASCII, the
rest like "검_123", "아이템_Sword", "Potion_강화" or Hangul alone; the
comment lines hold Hangul too. About a third of the entries miss their bitmap;
3% of all entries are the cp949 bytes of a file's name in swapped ASCII case,
trail bytes included: another syllable, so no bitmap, though the bytes equal
the file's ignoring ASCII case. Another 3% name a file in other ASCII case, and
find it. "found"/"missing" and "status_sha1" are then what a check under
cp949 reports: the decoded name + ".bmp" matched exactly first, else under
str.upper() (for ASCII and Hangul the same as the simple mapping, code point by
code point); "without_code_page" holds what a check of the bytes reports.
Every name in the folder is unique under upper case.

Standard library only; the same seed gives the same bytes. OUTDIR must be
absent, empty, or a workload written by this script (which is replaced).
"""

import argparse
import hashlib
import json
import os
import pathlib
import random
import shutil
import struct
import sys
import time
import types

GENERATOR = "zelbrin bench/gen.py"
NAME_BYTES = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-"
# Maps every random byte to one of the 64 name bytes.
TO_NAME_BYTES = bytes(NAME_BYTES[b & 63] for b in range(256))
RARE_BYTES = b' .,"'
# every precomposed Hangul syllable; cp949 has all of them, 8,822 only in its
# extension, whose trail bytes include the ASCII letters
HANGUL = range(0xAC00, 0xD7A4)
# Maps every random byte to an ASCII letter.
TO_LETTERS = bytes(NAME_BYTES[b % 52] for b in range(256))
DIRECTORIES_NAMED_BMP = 5
OTHER_FILES = 60


def sprite_bitmap():
    """A 24 x 24 8-bit palettised bitmap of a gold disc, rows bottom-up."""
    palette = [(255, 0, 255), (30, 30, 30), (40, 180, 230)]  # BGR: key, outline, gold
    rows = []
    for y in range(24):
        row = bytearray()
        for x in range(24):
            d2 = (x - 11.5) ** 2 + (y - 11.5) ** 2
            row.append(2 if d2 <= 8 ** 2 else 1 if d2 <= 9.5 ** 2 else 0)
        rows.append(bytes(row))
    pixels = b"".join(reversed(rows))  # 24-byte rows need no padding
    colours = b"".join(bytes((b, g, r, 0)) for b, g, r in palette)
    offset = 14 + 40 + len(colours)
    return (struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
            + struct.pack("<IiiHHIIiiII", 40, 24, 24, 1, 8, 0, len(pixels), 2835, 2835,
                          len(palette), 0)
            + colours + pixels)


class NameMaker:
    """Draws sprite names that no other name drawn by it equals ignoring ASCII case."""

    def __init__(self, rng):
        self.rng = rng
        self.folded = set()

    def draw(self, count):
        rng = self.rng
        lengths = rng.choices(range(4, 31), k=count * 2)
        pool = rng.randbytes(sum(lengths)).translate(TO_NAME_BYTES)
        marks = rng.randbytes(count * 2)
        names, at = [], 0
        for length, mark in zip(lengths, marks):
            if len(names) == count:
                break
            name = pool[at:at + length]
            at += length
            if mark < 26:
                # two bytes in 0xC0..0xFF (cp1251 letters): never valid UTF-8
                k = mark % (length - 1)
                name = name[:k] + bytes((0xC0 | name[k] & 63, 0xC0 | name[k + 1] & 63)) + name[k + 2:]
            elif mark == 26:
                k = length // 2
                name = name[:k] + RARE_BYTES[length & 3:(length & 3) + 1] + name[k + 1:]
            folded = name.lower()
            if folded in self.folded:
                continue
            self.folded.add(folded)
            names.append(name)
        if len(names) < count:
            names += self.draw(count - len(names))
        return names


class HangulNameMaker:
    """Draws sprite names of ASCII and Hangul syllables that no other name drawn
    by it equals under upper case."""

    def __init__(self, rng):
        self.rng = rng
        self.folded = set()

    def hangul(self, low, high):
        rng = self.rng
        return "".join(map(chr, rng.choices(HANGUL, k=rng.randint(low, high))))

    def ascii(self, low, high, to_bytes=TO_NAME_BYTES):
        rng = self.rng
        return rng.randbytes(rng.randint(low, high)).translate(to_bytes).decode("ascii")

    def one(self):
        rng = self.rng
        shape = rng.random()
        if shape < 0.30:
            name = self.ascii(4, 30)
        elif shape < 0.55:
            name = f"{self.hangul(1, 4)}_{rng.randint(1, 99999)}"
        elif shape < 0.75:
            name = f"{self.hangul(1, 4)}_{self.ascii(3, 10, TO_LETTERS)}"
        elif shape < 0.85:
            name = f"{self.ascii(3, 10, TO_LETTERS)}_{self.hangul(1, 4)}"
        else:
            name = self.hangul(2, 8)
        if len(name) >= 4 and rng.random() < 0.005:
            k = len(name) // 2
            name = name[:k] + chr(rng.choice(RARE_BYTES)) + name[k + 1:]
        return name

    def draw(self, count):
        names = []
        while len(names) < count:
            name = self.one()
            folded = name.upper()
            if folded not in self.folded:
                self.folded.add(folded)
                names.append(name)
        return names


def trail_case_traps(encoded_names, folded):
    """The cp949 bytes of the names with the ASCII case of every letter byte
    swapped, where that turns a trail byte into another syllable's and the
    result is no name drawn (under upper case): names no bitmap bears, whose
    bytes equal a file's ignoring ASCII case."""
    traps = []
    for encoded in encoded_names:
        swapped = encoded.swapcase()
        try:
            name = swapped.decode("cp949")
        except UnicodeDecodeError:
            continue
        if (name.upper() not in folded
                and all(c.isascii() or ord(c) in HANGUL for c in name)):
            traps.append(swapped)
    return traps


class Workload(types.SimpleNamespace):
    """The names of a workload: `folder` as the folder spells them (bytes), the
    rest in the table's bytes, by the kind of entry that draws from them (see
    write_table); `weights` the shares of those kinds; `header` and `comment`
    the table's first line and its comment lines (with %d for the entry)."""


def ascii_workload(rng, n, m):
    maker = NameMaker(rng)
    folder = maker.draw(m + DIRECTORIES_NAMED_BMP + OTHER_FILES)
    files = folder[:m]
    return Workload(folder=folder, files=files, variants=[name.swapcase() for name in files],
                    missing=maker.draw(max(1, n * 18 // 100)), traps=folder[m:],
                    trail_traps=[], weights=(68.4, 1.4, 30.15, 0.05),
                    header=b"// item table: ID#sprite#\r\n", comment=b"// items %d and on\r\n")


def cp949_workload(rng, n, m):
    maker = HangulNameMaker(rng)
    names = maker.draw(m + DIRECTORIES_NAMED_BMP + OTHER_FILES)
    missing = [name.encode("cp949") for name in maker.draw(max(1, n * 18 // 100))]
    table = [name.encode("cp949") for name in names]
    files = table[:m]
    variants = [name.swapcase().encode("cp949") for name in names[:m]
                if name.swapcase() != name]
    trail_traps = trail_case_traps(files, maker.folded)
    return Workload(folder=[name.encode() for name in names], files=files,
                    variants=variants or files, missing=missing, traps=table[m:],
                    trail_traps=trail_traps, weights=(64, 3, 29.5, 0.5, 3 if trail_traps else 0),
                    header="// 아이템 표: ID#스프라이트#\r\n".encode("cp949"),
                    comment="// 아이템 %d번부터\r\n".encode("cp949"))


def prepare(outdir):
    """Makes OUTDIR ready for a new workload, refusing to touch anything not ours."""
    if outdir.exists() and not outdir.is_dir():
        sys.exit(f"gen.py: {outdir} exists and is not a folder")
    if outdir.exists():
        manifest = outdir / "manifest.json"
        if any(outdir.iterdir()):
            try:
                ours = json.loads(manifest.read_text()).get("generator") == GENERATOR
            except (OSError, ValueError):
                ours = False
            if not ours:
                sys.exit(f"gen.py: {outdir} is not empty and holds no workload of gen.py; "
                         "name a new or empty folder")
            manifest.unlink()  # first, so that an interrupted run leaves no valid manifest
            shutil.rmtree(outdir / "items", ignore_errors=True)
            (outdir / "table.txt").unlink(missing_ok=True)
    outdir.mkdir(parents=True, exist_ok=True)
    (outdir / "items").mkdir()


def write_folder(items, rng, names, m):
    """Writes the items folder. Returns {file name: is a regular file}."""
    bitmap = sprite_bitmap()
    folder = os.fsencode(items)
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL
    on_disk = {}

    def add_file(file_name, data):
        fd = os.open(os.path.join(folder, file_name), flags, 0o644)
        try:
            os.write(fd, data)
        finally:
            os.close(fd)
        on_disk[file_name] = True

    upper = set(rng.sample(range(m), m // 100))
    for i, name in enumerate(names[:m]):
        add_file(name + (b".BMP" if i in upper else b".bmp"), bitmap)
    for name in names[m:m + DIRECTORIES_NAMED_BMP]:
        os.mkdir(os.path.join(folder, name + b".bmp"))
        on_disk[name + b".bmp"] = False
    extensions = (b".png", b".txt", b".bmp.bak", b".ini")
    for i, name in enumerate(names[m + DIRECTORIES_NAMED_BMP:]):
        add_file(name + extensions[i % len(extensions)], b"not a bitmap\r\n")
    return on_disk


def write_table(path, rng, n, workload):
    """Writes the table and returns (sprite names in entry order, line counts)."""
    file_names, variants, missing_names = workload.files, workload.variants, workload.missing
    trap_names, trail_traps = workload.traps, workload.trail_traps
    kinds = rng.choices(b"ecmdt"[:len(workload.weights)], weights=workload.weights, k=n)
    file_picks = rng.choices(range(len(file_names)), k=n)
    missing_picks = rng.choices(range(len(missing_names)), k=n)
    endings = rng.choices((b"#\r\n", b"\r\n", b"#x#\r\n"), weights=(97.5, 2, 0.5), k=n)
    chance = rng.randbytes(n)
    lines, sprites = [], []
    ids, last_id, comments, empties = [], 1000, 0, 0
    next_comment = rng.randint(40, 60)
    for i in range(n):
        if i == next_comment:
            lines.append(workload.comment % i)
            comments += 1
            next_comment += rng.randint(40, 60)
        c = chance[i]
        if c < 1:  # about 0.4% of lines
            lines.append(b"\r\n")
            empties += 1
        kind = kinds[i]
        if kind == 0x65:    # e: the file's own spelling
            name = file_names[file_picks[i]]
        elif kind == 0x63:  # c: a file's name in other ASCII case
            name = variants[file_picks[i] % len(variants)]
        elif kind == 0x6D:  # m: no such file
            name = missing_names[missing_picks[i]]
        elif kind == 0x64:  # d: a directory or a file that is no bitmap bears the name
            name = trap_names[i % len(trap_names)]
        else:               # t: a file's bytes in other ASCII case, trail bytes too
            name = trail_traps[missing_picks[i] % len(trail_traps)]
        if c >= 254 and ids:  # about 0.8%: an ID used before
            item_id = ids[i * 7919 % len(ids)]
        else:
            last_id += 1 + (c & 3)
            item_id = last_id
            ids.append(item_id)
        lines.append(b"%d#%s%s" % (item_id, name, endings[i]))
        sprites.append(name)
    with open(path, "wb") as table:
        table.write(workload.header)
        table.write(b"".join(lines))
    return sprites, {"table_lines": n + comments + empties + 1, "comment_lines": comments + 1,
                     "empty_lines": empties}


def expected_counts(file_names, on_disk, fold):
    """What a correct check reports, given the file each entry looks for
    (spelled as the folder spells names): an exact match first, else one under
    `fold`; regular files only."""
    folded = {fold(name): regular for name, regular in on_disk.items()}
    found = found_exact = 0
    statuses = bytearray()
    for file_name in file_names:
        if on_disk.get(file_name, False):
            found_exact += 1
            hit = True
        else:
            hit = folded.get(fold(file_name), False)
        found += hit
        statuses.append(0x66 if hit else 0x6D)  # f, m
    entries = len(statuses)
    return {"found": found, "missing": entries - found, "found_exact": found_exact,
            "missing_exact": entries - found_exact, "found_case_only": found - found_exact,
            "status_sha1": hashlib.sha1(statuses).hexdigest()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("outdir", type=pathlib.Path)
    parser.add_argument("-n", type=int, default=1_000_000, help="data lines (default 1000000)")
    parser.add_argument("-m", type=int, default=100_000, help="bitmaps (default 100000)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--code-page", choices=("cp949",),
                        help="the table's code page (default: names of bytes, ASCII mostly)")
    args = parser.parse_args()
    if args.n < 1 or args.m < 100:
        parser.error("-n must be at least 1 and -m at least 100")
    started = time.monotonic()
    rng = random.Random(args.seed)
    workload = (cp949_workload if args.code_page else ascii_workload)(rng, args.n, args.m)

    prepare(args.outdir)
    on_disk = write_folder(args.outdir / "items", rng, workload.folder, args.m)
    sprites, line_counts = write_table(args.outdir / "table.txt", rng, args.n, workload)

    by_bytes = expected_counts([name + b".bmp" for name in sprites], on_disk, bytes.lower)
    if args.code_page:
        decoded = [name.decode(args.code_page) for name in sprites]
        counts = expected_counts([name.encode() + b".bmp" for name in decoded], on_disk,
                                 lambda file_name: file_name.decode().upper())
        trail_traps = set(workload.trail_traps)
        code_page = {
            "code_page": args.code_page,
            "without_code_page": by_bytes,
            "entries_hangul": sum(not name.isascii() for name in decoded),
            "trail_case_traps": sum(name in trail_traps for name in sprites),
        }
    else:
        counts, code_page = by_bytes, {}
    manifest = {
        "generator": GENERATOR,
        "gen_sha1": hashlib.sha1(pathlib.Path(__file__).read_bytes()).hexdigest(),
        "seed": args.seed,
        "entries": args.n,
        "bmp_files": args.m,
        "table": "table.txt",
        "items": "items",
        **counts,
        **code_page,
        **line_counts,
        "table_bytes": (args.outdir / "table.txt").stat().st_size,
        "folder_entries": len(on_disk),
        "bmp_named_directories": DIRECTORIES_NAMED_BMP,
        "other_files": OTHER_FILES,
        "seconds": round(time.monotonic() - started, 2),
    }
    (args.outdir / "manifest.json").write_text(json.dumps(manifest, indent=1) + "\n")
    print(json.dumps(manifest, indent=1))


if __name__ == "__main__":
    main()
