#!/usr/bin/env python3
"""Helpers of bench/run.sh (standard library only).

    report.py check MANIFEST CSV EXIT_STATUS   compares a zelbrin-check CSV with the manifest
    report.py summary RESULTS_DIR SIZE...      prints the table of timings and peak memory
"""

import csv
import json
import pathlib
import sys


def check(manifest_path, csv_path, exit_status):
    manifest = json.loads(pathlib.Path(manifest_path).read_text())
    # latin-1 maps every byte to one character, so names that are not UTF-8 survive
    with open(csv_path, encoding="latin-1", newline="") as rows:
        reader = csv.reader(rows)
        header = next(reader, None)
        counts = {"found": 0, "missing": 0}
        numbers_in_order = True
        for expected_number, row in enumerate(reader):
            if len(row) != 5:
                print(f"  MISMATCH: row {expected_number} has {len(row)} fields: {row}")
                return 1
            counts[row[3]] = counts.get(row[3], 0) + 1
            numbers_in_order &= row[0] == str(expected_number)
    want_status = 1 if manifest["missing"] else 0
    problems = []
    if header != ["number", "id", "sprite", "status", "path"]:
        problems.append(f"header {header}")
    if not numbers_in_order:
        problems.append("rows not numbered 0, 1, 2, ...")
    for status in sorted(counts):
        if counts[status] != manifest.get(status):
            problems.append(f"{status}={counts[status]}, expected {manifest.get(status)}")
    if int(exit_status) != want_status:
        problems.append(f"exit status {exit_status}, expected {want_status}")
    seen = f"found={counts['found']} missing={counts['missing']} exit={exit_status}"
    if problems:
        print(f"  MISMATCH ({seen}): " + "; ".join(problems))
        return 1
    print(f"  OK: {seen}, as the manifest says "
          f"({manifest['found_case_only']} of the found only ignoring ASCII case)")
    return 0


def summary(results_dir, sizes):
    results = pathlib.Path(results_dir)
    header = ("size", "entries", "bitmaps", "median ms", "mean ± σ ms", "min..max ms",
              "runs", "peak RSS MiB")
    table = [header]
    for size in sizes:
        manifest = json.loads((results / f"manifest-{size}.json").read_text())
        timing = json.loads((results / f"hyperfine-{size}.json").read_text())["results"][0]
        rss_file = results / f"rss-{size}.txt"
        rss = (f"{max(int(kb) for kb in rss_file.read_text().split()) / 1024:.1f}"
               if rss_file.exists() else "-")
        ms = {k: timing[k] * 1000 for k in ("median", "mean", "stddev", "min", "max")}
        table.append((size, str(manifest["entries"]), str(manifest["bmp_files"]),
                      f"{ms['median']:.1f}", f"{ms['mean']:.1f} ± {ms['stddev']:.1f}",
                      f"{ms['min']:.1f}..{ms['max']:.1f}", str(len(timing["times"])), rss))
    widths = [max(len(row[i]) for row in table) for i in range(len(header))]
    lines = ["| " + " | ".join(cell.rjust(w) for cell, w in zip(row, widths)) + " |"
             for row in table]
    lines.insert(1, "|" + "|".join("-" * (w + 1) + ":" for w in widths) + "|")
    text = "\n".join(lines) + "\n"
    (results / "summary.md").write_text(text)
    print(text, end="")
    return 0


def main(argv):
    if len(argv) == 4 and argv[0] == "check":
        return check(*argv[1:])
    if len(argv) >= 3 and argv[0] == "summary":
        return summary(argv[1], argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
