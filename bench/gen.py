#!/usr/bin/env python3
r"""Generates a benchmark workload for zelbrin-check: an item table, an items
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
                     bitmaps; and the traps below.
OUTDIR/manifest.json the expected counts (see expected_counts): "found" and
                     "missing" with an exact match first and an ASCII-case-
                     insensitive one after it, "found_exact" (every path
                     component matched exactly) and "case_mismatch" (found
                     only by ignoring case; also "found_case_only", its old
                     name), "missing_exact", "orphans" (the regular files
                     ending in ".bmp" in any case that no entry resolves to)
                     and "orphans_sha1", "case_variant_notes",
                     "duplicate_ids" (entries whose Id appeared on an
                     earlier line), "status_sha1" the SHA-1 of one byte an
                     entry, "f" found (exactly or not) or "m" missing, in
                     entry order; "traps" the sizes of the traps.

About 70% of the entries find their bitmap, about 3% of all the entries only
through a name or an extension that differs in ASCII case. The traps, for the
findings of a check (sizes for M = 10,000; they scale with M):
 - case variants: 40 names with two or three files that differ only in case
   ("POTION.bmp", "Potion.bmp"; or "Potion.bmp" and "Potion.BMP"), named by
   entries in a spelling that no file has (found only by ignoring case: the
   first variant in byte order, the others untouched) and some in a file's
   own spelling (found: an exact match wins). These are the only names in
   the folder that are not unique ignoring ASCII case; no directory has a
   case variant.
 - subfolders "Weapons", "Effects" and "Effects/Old" with 180 bitmaps,
   named by entries as "Weapons\name", "weapons\name" (the folder in other
   case), "Effects/name", "Effects\Old\name" and "Weapons\\name" (empty
   components are skipped); some of their files named by no entry; and
   missing entries whose file is in another folder ("name" whose bitmap is
   only in Weapons, "Weapons\name" whose bitmap is only at the top).
 - near misses: 200 names one edit (a byte dropped, added, changed, or two
   neighbours swapped) away from a bitmap's name, not equal to any name
   ignoring case: missing.
 - other extensions: 100 names with a ".png", ".jpg", ".tga", ".gif" or
   ".dds" file and no ".bmp": missing.
 - spellings Windows would equate: "name." beside "name.bmp", "name"
   beside "name .bmp", and a name composed (NFC) beside a file decomposed
   (NFD) and the other way round: missing, and the files orphans.
 - orphans: 200 bitmaps (".bmp", ".Bmp", ".BMP"; some in Weapons) that no
   entry names, beside those the traps above leave.

With --code-page cp949 the table is written in cp949 (Python's codec) and the
folder's names in UTF-8, with the same bitmaps, directories named "*.bmp",
files that are not bitmaps and line layout, but none of the traps above. Sprite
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
import re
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
# the subfolders that hold bitmaps, as the folder spells them ('/' between)
SUBFOLDERS = (b"Weapons", b"Effects", b"Effects/Old")
OTHER_IMAGE_EXTENSIONS = (b".png", b".jpg", b".tga", b".gif", b".dds")
# "é" composed (NFC) and decomposed (NFD), in UTF-8
E_ACUTE_NFC, E_ACUTE_NFD = "\u00e9".encode(), "e\u0301".encode()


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


def is_letter(byte):
    return 65 <= byte <= 90 or 97 <= byte <= 122


def case_spellings(stem):
    """Four spellings of `stem` (two ASCII letters at least) that differ only
    in case, in byte order: all upper, upper from its first letter on only
    ("Potion"), the other way round ("pOTION"), all lower."""
    upper, lower = stem.upper(), stem.lower()
    k = next(i for i, byte in enumerate(stem) if is_letter(byte))
    title = lower[:k] + upper[k:k + 1] + lower[k + 1:]
    inverse = upper[:k] + lower[k:k + 1] + upper[k + 1:]
    return upper, title, inverse, lower


def one_edit(rng, name):
    """`name` with one byte dropped, added or changed, or two neighbours swapped."""
    k = rng.randrange(len(name) - 1)
    other = NAME_BYTES[rng.randrange(len(NAME_BYTES))]
    edit = rng.randrange(4)
    if edit == 0:
        return name[:k] + name[k + 1:]
    if edit == 1:
        return name[:k] + bytes((other,)) + name[k:]
    if edit == 2:
        return name[:k] + bytes((other,)) + name[k + 1:]
    return name[:k] + name[k + 1:k + 2] + name[k:k + 1] + name[k + 2:]


def findings_traps(maker, files, m):
    """The traps for the findings of a check, drawn after every other name:
    (files to add, their relative paths '/' between, to whether they are
    bitmaps; the names entries of each trap kind draw from; trap sizes)."""
    rng = maker.rng
    maker.folded.update(folder.lower() for path in SUBFOLDERS for folder in path.split(b"/"))
    extra = {}

    def plain(count):  # names of name bytes only: no space, dot or byte outside ASCII
        names = []
        while len(names) < count:
            names += [name for name in maker.draw(count - len(names))
                      if not name.strip(NAME_BYTES)]
        return names

    # case variants: (files, the spelling entries name that no file has, the
    # spelling of a file some entries name or None), by the indexes of
    # case_spellings: 0 upper, 1 "Potion", 2 "pOTION", 3 lower
    shapes = (((0, 1), 3, 1), ((0, 1, 3), 2, 3), ((1, 1), 0, 1), ((2, 3), 1, None))
    case_entries, case_files = [], 0
    stems = []
    while len(stems) < max(4, m // 250):
        stems += [name for name in maker.draw(1) if sum(map(is_letter, name)) >= 2]
    for j, stem in enumerate(stems):
        spelt = case_spellings(stem)
        on_disk, named, exact = shapes[j % len(shapes)]
        if on_disk == (1, 1):  # one spelling, with ".bmp" and with ".BMP"
            extra[spelt[1] + b".bmp"] = extra[spelt[1] + b".BMP"] = True
        else:
            extra.update((spelt[k] + b".bmp", True) for k in on_disk)
        case_files += len(on_disk)
        case_entries += [spelt[named]] * 2 + [spelt[exact if exact is not None else named]]

    # subfolders, every tenth file stored as ".BMP"; a fifth of Weapons and
    # half of Effects/Old named by no entry
    weapons, effects, old = (plain(max(count, m // per)) for count, per in
                             ((20, 100), (10, 200), (5, 1000)))
    moved = plain(max(10, m // 500))  # in Weapons only, named as if at the top
    for folder, names in ((b"Weapons", weapons + moved), (b"Effects", effects),
                          (b"Effects/Old", old)):
        extra.update((folder + b"/" + name + (b".BMP" if j % 10 == 9 else b".bmp"), True)
                     for j, name in enumerate(names))
    sub_entries = []
    for j, name in enumerate(weapons[:len(weapons) * 4 // 5]):
        sub_entries.append(b"Weapons\\" + name)
        if j % 3 == 0:
            sub_entries.append(b"weapons\\" + name)
        if j % 7 == 0:
            sub_entries.append(b"WEAPONS\\" + name)
        if j % 11 == 0:
            sub_entries.append(b"Weapons\\\\" + name)
    sub_entries += [(b"Effects/" if j % 2 else b"Effects\\") + name
                    for j, name in enumerate(effects)]
    sub_entries += [b"Effects\\Old\\" + name for name in old[:len(old) // 2]]
    sub_entries += moved
    sub_entries += [b"Weapons\\" + files[j * 7919 % len(files)] for j in range(len(moved))]

    # near misses of top-level bitmaps
    near = []
    while len(near) < max(10, m // 50):
        name = one_edit(rng, files[rng.randrange(len(files))])
        if name.lower() not in maker.folded:
            maker.folded.add(name.lower())
            near.append(name)

    # other image extensions beside no ".bmp"
    pictures = plain(max(10, m // 100))
    extra.update((name + OTHER_IMAGE_EXTENSIONS[j % len(OTHER_IMAGE_EXTENSIONS)], False)
                 for j, name in enumerate(pictures))

    # spellings that Windows equates, or that differ in Unicode normalisation
    alike = plain(4 * max(5, m // 2000))
    alike_entries = []
    for j, stem in enumerate(alike):
        file_name, entry = ((stem, stem + b"."), (stem + b" ", stem),
                            (stem + E_ACUTE_NFD, stem + E_ACUTE_NFC),
                            (stem + E_ACUTE_NFC, stem + E_ACUTE_NFD))[j % 4]
        extra[file_name + b".bmp"] = True
        alike_entries.append(entry)

    # bitmaps that no entry names
    lonely = plain(max(10, m // 50))
    extra.update(((b"Weapons/" if j % 10 == 0 else b"") + name
                  + (b".bmp", b".Bmp", b".BMP")[j % 3], True) for j, name in enumerate(lonely))

    sizes = {"case_variant_names": len(stems), "case_variant_files": case_files,
             "subfolder_bitmaps": len(weapons) + len(moved) + len(effects) + len(old),
             "near_miss_names": len(near), "other_extension_files": len(pictures),
             "alike_spellings": len(alike), "unnamed_bitmaps": len(lonely)}
    return extra, {b"v": case_entries, b"s": sub_entries, b"n": near, b"x": pictures,
                   b"u": alike_entries}, sizes


def ascii_workload(rng, n, m):
    maker = NameMaker(rng)
    folder = maker.draw(m + DIRECTORIES_NAMED_BMP + OTHER_FILES)
    files = folder[:m]
    missing = maker.draw(max(1, n * 18 // 100))
    extra, trap_entries, trap_sizes = findings_traps(maker, files, m)
    # by kind (see write_table): 30% of the entries missing, 3% found only ignoring case
    return Workload(folder=folder, files=files, variants=[name.swapcase() for name in files],
                    missing=missing, traps=folder[m:], trail_traps=[], extra=extra,
                    trap_entries=trap_entries, trap_sizes=trap_sizes, kinds=b"ecmdvsnxu",
                    weights=(66.5, 1.4, 28, 0.05, 1, 1.5, 1, 0.5, 0.05),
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
                    trail_traps=trail_traps, extra={}, trap_entries={}, trap_sizes={},
                    kinds=b"ecmdt", weights=(64, 3, 29.5, 0.5, 3 if trail_traps else 0),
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


def write_folder(items, rng, names, m, extra):
    """Writes the items folder, then the subfolders and the files of `extra`
    ({relative path: is a bitmap}). Returns {relative path, '/' between
    components: is a regular file (else a directory)}."""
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
    if extra:
        for path in SUBFOLDERS:
            os.mkdir(os.path.join(folder, path))
            on_disk[path] = False
    for path, is_bitmap in extra.items():
        add_file(path, bitmap if is_bitmap else b"not a bitmap\r\n")
    return on_disk


def write_table(path, rng, n, workload):
    """Writes the table and returns (sprite names in entry order, line counts
    and the count of entries whose Id appeared on an earlier line)."""
    file_names, variants, missing_names = workload.files, workload.variants, workload.missing
    trap_names, trail_traps = workload.traps, workload.trail_traps
    trap_entries = {kind[0]: names for kind, names in workload.trap_entries.items()}
    kinds = rng.choices(workload.kinds, weights=workload.weights, k=n)
    file_picks = rng.choices(range(len(file_names)), k=n)
    missing_picks = rng.choices(range(len(missing_names)), k=n)
    endings = rng.choices((b"#\r\n", b"\r\n", b"#x#\r\n"), weights=(97.5, 2, 0.5), k=n)
    chance = rng.randbytes(n)
    lines, sprites = [], []
    ids, last_id, comments, empties, repeated = [], 1000, 0, 0, 0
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
        elif kind == 0x74:  # t: a file's bytes in other ASCII case, trail bytes too
            name = trail_traps[missing_picks[i] % len(trail_traps)]
        else:               # v, s, n, x, u: the findings traps (see findings_traps)
            names = trap_entries[kind]
            name = names[file_picks[i] % len(names)]
        if c >= 254 and ids:  # about 0.8%: an ID used before
            item_id = ids[i * 7919 % len(ids)]
            repeated += 1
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
                     "empty_lines": empties}, repeated


class FolderModel:
    """The items folder as a lookup sees it, from {relative path: is a regular
    file}: each component of a looked-up path matched exactly, else under
    `fold` (the first such name in byte order, whatever it is); a path
    leads to a file only when that is a regular file."""

    def __init__(self, on_disk, fold):
        self.on_disk, self.fold = on_disk, fold
        self.first = {}  # (folder, folded name): the first name in byte order
        self.regular_variants = {}  # (folder, folded name): how many regular files
        for path in sorted(on_disk):
            folder, _, name = path.rpartition(b"/")
            key = (folder, fold(name))
            self.first.setdefault(key, name)
            if on_disk[path]:
                self.regular_variants[key] = self.regular_variants.get(key, 0) + 1

    def resolve(self, looked_up):
        """(the file's path as the folder spells it, whether every component
        matched exactly), or None when no regular file is there."""
        if b"\\" in looked_up or b"/" in looked_up:
            components = [c for c in re.split(rb"[\\/]", looked_up) if c]  # empty ones skipped
        else:
            components = (looked_up,)
        folder, exact, last = b"", True, len(components) - 1
        for k, component in enumerate(components):
            path = folder + b"/" + component if folder else component
            regular = self.on_disk.get(path)
            if regular is None:
                name = self.first.get((folder, self.fold(component)))
                if name is None:
                    return None
                path, exact = folder + b"/" + name if folder else name, False
                regular = self.on_disk[path]
            if regular != (k == last):  # a folder on the way, a regular file at the end
                return None
            folder = path
        return folder, exact

    def variants(self, path):
        """How many regular files in `path`'s folder equal its name under the fold."""
        folder, _, name = path.rpartition(b"/")
        return self.regular_variants[(folder, self.fold(name))]


def expected_counts(file_names, on_disk, fold):
    """What a correct check reports, given the file each entry looks for
    (spelled as the folder spells names, '\\' or '/' between components): an
    exact match first, else one under `fold`; regular files only. An entry
    found only through the fold resolves to the first variant in byte order
    only; the bitmaps no entry resolves to are the orphans; an entry found
    only through the fold whose folder holds several variants of its file
    takes a note on them."""
    model = FolderModel(on_disk, fold)
    found = found_exact = variant_notes = 0
    used = set()
    statuses = bytearray()
    for file_name in file_names:
        hit = model.resolve(file_name)
        if hit:
            path, exact = hit
            used.add(path)
            found += 1
            found_exact += exact
            variant_notes += not exact and model.variants(path) > 1
        statuses.append(0x66 if hit else 0x6D)  # f, m
    orphans = sorted(path for path, regular in on_disk.items()
                     if regular and path.lower().endswith(b".bmp") and path not in used)
    entries = len(statuses)
    return {"found": found, "missing": entries - found, "found_exact": found_exact,
            "missing_exact": entries - found_exact, "found_case_only": found - found_exact,
            "case_mismatch": found - found_exact, "case_variant_notes": variant_notes,
            "orphans": len(orphans), "orphans_sha1": hashlib.sha1(b"\n".join(orphans)).hexdigest(),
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
    on_disk = write_folder(args.outdir / "items", rng, workload.folder, args.m, workload.extra)
    sprites, line_counts, repeated = write_table(args.outdir / "table.txt", rng, args.n, workload)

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
        "duplicate_ids": repeated,
        **code_page,
        **line_counts,
        "table_bytes": (args.outdir / "table.txt").stat().st_size,
        "folder_entries": len(on_disk),
        "bmp_named_directories": DIRECTORIES_NAMED_BMP,
        "other_files": OTHER_FILES,
        "traps": workload.trap_sizes,
        "seconds": round(time.monotonic() - started, 2),
    }
    (args.outdir / "manifest.json").write_text(json.dumps(manifest, indent=1) + "\n")
    print(json.dumps(manifest, indent=1))


if __name__ == "__main__":
    main()
