#!/usr/bin/env python3
"""Generates a benchmark workload for zelbrin-check: an item table, an items
folder and the counts a correct check must report.

    python3 bench/gen.py OUTDIR [-n N] [-m M] [--seed S]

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
                     "found_exact"/"missing_exact" with exact matches only.

About 70% of the entries find their bitmap, about 2% of them only through a
name or an extension that differs in ASCII case. Every name in the folder is
unique ignoring ASCII case, so no entry has two case variants to choose from.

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

GENERATOR = "zelbrin bench/gen.py"
NAME_BYTES = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-"
# Maps every random byte to one of the 64 name bytes.
TO_NAME_BYTES = bytes(NAME_BYTES[b & 63] for b in range(256))
RARE_BYTES = b' .,"'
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
    """Writes the items folder. Returns {folded name: is a regular file} and
    the set of exact names of regular files."""
    bitmap = sprite_bitmap()
    folder = os.fsencode(items)
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL
    on_disk, regular = {}, set()

    def add_file(file_name, data):
        fd = os.open(os.path.join(folder, file_name), flags, 0o644)
        try:
            os.write(fd, data)
        finally:
            os.close(fd)
        on_disk[file_name.lower()] = True
        regular.add(file_name)

    upper = set(rng.sample(range(m), m // 100))
    for i, name in enumerate(names[:m]):
        add_file(name + (b".BMP" if i in upper else b".bmp"), bitmap)
    for name in names[m:m + DIRECTORIES_NAMED_BMP]:
        os.mkdir(os.path.join(folder, name + b".bmp"))
        on_disk[(name + b".bmp").lower()] = False
    extensions = (b".png", b".txt", b".bmp.bak", b".ini")
    for i, name in enumerate(names[m + DIRECTORIES_NAMED_BMP:]):
        add_file(name + extensions[i % len(extensions)], b"not a bitmap\r\n")
    return on_disk, regular


def write_table(path, rng, n, file_names, trap_names, missing_names):
    """Writes the table and returns (sprite names in entry order, line counts)."""
    kinds = rng.choices(b"ecmd", weights=(68.4, 1.4, 30.15, 0.05), k=n)
    file_picks = rng.choices(range(len(file_names)), k=n)
    missing_picks = rng.choices(range(len(missing_names)), k=n)
    endings = rng.choices((b"#\r\n", b"\r\n", b"#x#\r\n"), weights=(97.5, 2, 0.5), k=n)
    chance = rng.randbytes(n)
    lines, sprites = [], []
    ids, last_id, comments, empties = [], 1000, 0, 0
    next_comment = rng.randint(40, 60)
    for i in range(n):
        if i == next_comment:
            lines.append(b"// items %d and on\r\n" % i)
            comments += 1
            next_comment += rng.randint(40, 60)
        c = chance[i]
        if c < 1:  # about 0.4% of lines
            lines.append(b"\r\n")
            empties += 1
        kind = kinds[i]
        if kind == 0x65:    # e: the file's own spelling
            name = file_names[file_picks[i]]
        elif kind == 0x63:  # c: the file's name in other ASCII case
            name = file_names[file_picks[i]].swapcase()
        elif kind == 0x6D:  # m: no such file
            name = missing_names[missing_picks[i]]
        else:               # d: a directory or a file that is no bitmap bears the name
            name = trap_names[i % len(trap_names)]
        if c >= 254 and ids:  # about 0.8%: an ID used before
            item_id = ids[i * 7919 % len(ids)]
        else:
            last_id += 1 + (c & 3)
            item_id = last_id
            ids.append(item_id)
        lines.append(b"%d#%s%s" % (item_id, name, endings[i]))
        sprites.append(name)
    with open(path, "wb") as table:
        table.write(b"// item table: ID#sprite#\r\n")
        table.write(b"".join(lines))
    return sprites, {"table_lines": n + comments + empties + 1, "comment_lines": comments + 1,
                     "empty_lines": empties}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("outdir", type=pathlib.Path)
    parser.add_argument("-n", type=int, default=1_000_000, help="data lines (default 1000000)")
    parser.add_argument("-m", type=int, default=100_000, help="bitmaps (default 100000)")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    if args.n < 1 or args.m < 100:
        parser.error("-n must be at least 1 and -m at least 100")
    started = time.monotonic()
    rng = random.Random(args.seed)
    names = NameMaker(rng)
    folder_names = names.draw(args.m + DIRECTORIES_NAMED_BMP + OTHER_FILES)
    missing_names = names.draw(max(1, args.n * 18 // 100))

    prepare(args.outdir)
    on_disk, regular = write_folder(args.outdir / "items", rng, folder_names, args.m)
    file_names = folder_names[:args.m]
    # directories named "<sprite>.bmp", and files "<sprite>.png" and the like
    trap_names = folder_names[args.m:]
    sprites, line_counts = write_table(args.outdir / "table.txt", rng, args.n, file_names,
                                       trap_names, missing_names)

    found_exact = found = 0
    for name in sprites:
        file_name = name + b".bmp"
        if file_name in regular:
            found_exact += 1
            found += 1
        elif on_disk.get(file_name.lower(), False):
            found += 1
    manifest = {
        "generator": GENERATOR,
        "gen_sha1": hashlib.sha1(pathlib.Path(__file__).read_bytes()).hexdigest(),
        "seed": args.seed,
        "entries": args.n,
        "bmp_files": args.m,
        "table": "table.txt",
        "items": "items",
        "found": found,
        "missing": args.n - found,
        "found_exact": found_exact,
        "missing_exact": args.n - found_exact,
        "found_case_only": found - found_exact,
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
