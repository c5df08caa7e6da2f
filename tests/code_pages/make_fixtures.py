#!/usr/bin/env python3
"""Writes the code-page fixtures: item tables encoded with Python's own
codecs, and items folders whose file names are UTF-8 or the raw bytes of a
legacy code page.

    python3 tests/code_pages/make_fixtures.py OUTDIR

Each case is a folder OUTDIR/<case>/ with one or more tables (the name says
the code page: <what>.<codepage>.txt) and items folders. The C++ tests know
what each table must give under each code page. OUTDIR is replaced.

Standard library only; the output is the same on every run.
"""

import pathlib
import shutil
import sys
import unicodedata

BITMAP = b"BM"  # the lookups only ask whether a regular file is there


def write(path, data=BITMAP):
    path = pathlib.Path(path) if isinstance(path, str) else path
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def raw_path(folder, *components):
    """A path whose components are bytes: names that are not UTF-8."""
    return pathlib.Path(bytes(folder).decode("utf-8", "surrogateescape")).joinpath(
        *(c.decode("utf-8", "surrogateescape") for c in components))


def table(lines):
    """Table bytes from (id, name bytes) pairs: CR LF lines, one comment."""
    out = [b"// made by tests/code_pages/make_fixtures.py"]
    out += [i.encode("ascii") + b"#" + name + b"#" for i, name in lines]
    return b"\r\n".join(out) + b"\r\n"


def ascii_case_twin(codepage):
    """Two characters whose bytes in `codepage` differ only in the ASCII case
    of the trail byte: bytes that fold alike, characters that do not."""
    for lead in range(0x81, 0xFF):
        for trail in range(ord("A"), ord("Z") + 1):
            upper, lower = bytes([lead, trail]), bytes([lead, trail + 32])
            try:
                a, b = upper.decode(codepage), lower.decode(codepage)
            except UnicodeDecodeError:
                continue
            if len(a) == 1 and len(b) == 1 and a.upper() != b.upper():
                return upper, lower
    raise SystemExit(f"no ASCII-case twin in {codepage}")


def backslash_trail(codepage):
    """A CJK ideograph whose bytes in `codepage` end in 0x5C ('\\')."""
    for code in range(0x4E00, 0xA000):
        ch = chr(code)
        try:
            encoded = ch.encode(codepage)
        except UnicodeEncodeError:
            continue
        if len(encoded) == 2 and encoded[1] == 0x5C:
            return ch
    raise SystemExit(f"no 0x5C trail byte in {codepage}")


def main():
    out = pathlib.Path(sys.argv[1])
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)

    # Double-byte trail bytes that ASCII folding takes for letters: the
    # table names one character, the folder holds (raw) the other.
    for cp in ("cp932", "cp936", "cp949", "cp950"):
        upper, lower = ascii_case_twin(cp)
        case = out / "false_match" / cp
        write(case / f"table.{cp}.txt", table([("1", upper)]))
        write(raw_path(bytes(case / "items"), lower + b".bmp"))

    # A 0x5C trail byte inside a subfolder path: UTF-8 files in "Sub", the
    # raw legacy bytes (0x5C and all) in "Raw".
    for cp in ("cp932", "cp936", "cp950"):
        ch = backslash_trail(cp)
        name = ch + "x"
        case = out / "trail_5c" / cp
        write(case / f"table.{cp}.txt",
              table([("1", b"Sub\\" + name.encode(cp)), ("2", b"Raw\\" + name.encode(cp))]))
        write(case / "items" / "Sub" / (name + ".bmp"))
        write(raw_path(bytes(case / "items"), b"Raw", name.encode(cp) + b".bmp"))

    # Case pairs: Latin-1, Cyrillic and Greek, each table in its code page
    # against UTF-8 names that differ only in case; a Cyrillic subfolder
    # whose name is raw cp1251; NFC against NFD; exact before case.
    case = out / "case_pairs"
    items = case / "items"
    for name in ("Äpfel", "Дракон", "ДРАКОН", "ΑΒΓ", "σοφία",
                 unicodedata.normalize("NFD", "café")):
        write(items / (name + ".bmp"))
    write(raw_path(bytes(items), "Оружие".encode("cp1251"), "меч.bmp".encode("utf-8")))
    write(case / "latin.cp1252.txt", table([("1", "äPFEL".encode("cp1252"))]))
    write(case / "cyrillic.cp1251.txt",
          table([("1", "дракон".encode("cp1251")), ("2", "Дракон".encode("cp1251")),
                 ("3", "оружие\\МЕЧ".encode("cp1251"))]))
    write(case / "greek.cp932.txt", table([("1", "αβγ".encode("cp932"))]))
    write(case / "greek.utf-8.txt", table([("1", "ΣΟΦΊΑ".encode("utf-8"))]))
    write(case / "nfc.utf-8.txt",
          table([("1", unicodedata.normalize("NFC", "café").encode("utf-8"))]))

    # Bytes not valid in the code page: looked up by those bytes only.
    case = out / "invalid"
    bad = b"bad\x81\x7fname"
    for text in (bad, b"gone\x81\x7f"):
        try:
            text.decode("cp932")
            raise SystemExit(f"{text!r} should not decode in cp932")
        except UnicodeDecodeError:
            pass
    write(case / "table.cp932.txt",
          table([("1", bad), ("2", b"gone\x81\x7f"), ("3", "ok".encode("cp932"))]))
    write(raw_path(bytes(case / "items"), bad + b".bmp"))
    write(case / "items" / "ok.bmp")

    # "auto" must choose between cp1251 and cp1252 by what exists: the same
    # bytes read "Дракон" in one and "Äðàêîí" in the other.
    case = out / "auto_1251_1252"
    word = "Дракон".encode("cp1251")
    assert word.decode("cp1252") == "Äðàêîí"
    write(case / "table.txt", table([("1", word), ("2", b"plain")]))
    write(case / "cyrillic" / "Дракон.bmp")
    write(case / "latin" / "Äðàêîí.bmp")
    write(case / "latin" / "plain.bmp")
    (case / "empty").mkdir()

    # A tie (nothing exists) goes to the detector's guess: Russian prose.
    case = out / "auto_tie"
    words = ("Меч Щит Копьё Шлем Кольцо Зелье Свиток Посох Лук Стрела Топор "
             "Кинжал Броня Перчатки Сапоги Плащ Амулет Ключ Книга Факел").split()
    write(case / "table.txt",
          table([(str(i), w.encode("cp1251")) for i, w in enumerate(words, 1)]))
    (case / "items").mkdir()

    # ASCII only: "auto" reads it as UTF-8.
    case = out / "ascii_only"
    write(case / "table.txt", table([("1", b"Sword"), ("2", b"shield")]))
    write(case / "items" / "sword.bmp")

    # Settings files as the program writes them, without and with the line
    # of the code page.
    head = [b"//Zelbrin v1.00+ Configuration File", b" ", b"//[ S E T T I N G S ]", b" ",
            b"ItemsDirectory=C:\\game\\item", b"TableDirectory=C:\\game\\table.txt"]
    write(out / "settings" / "six_lines.cfg", b"\r\n".join(head) + b"\r\n")
    write(out / "settings" / "seven_lines.cfg", b"\r\n".join(head + [b"CodePage=cp1251"]) + b"\r\n")


if __name__ == "__main__":
    main()
