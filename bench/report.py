#!/usr/bin/env python3
"""Helpers of bench/run.sh (standard library only).

    report.py check MANIFEST CSV EXIT_STATUS [--without-code-page]
        compares a zelbrin-check CSV with the manifest; with a code page workload,
        the run was under its code page (or auto) unless --without-code-page
    report.py summary RESULTS_DIR RUN...
        prints the table of timings and peak memory, and the ratios of the code
        page runs to the large one
"""

import csv
import hashlib
import json
import pathlib
import sys

# the code page runs and the most each may take, as a share of the large run's time
TARGETS = (("cp949", 1.5), ("cp949-auto", 2.0))


def read_rows(csv_path, encoding):
    """Returns (header, {status: count}, per-row statuses, rows numbered in
    order), or a text that says what is wrong with the CSV."""
    with open(csv_path, encoding=encoding, newline="") as rows:
        reader = csv.reader(rows)
        header = next(reader, None)
        counts = {"found": 0, "missing": 0}
        statuses = bytearray()
        numbers_in_order = True
        for expected_number, row in enumerate(reader):
            if len(row) != 5:
                return f"row {expected_number} has {len(row)} fields: {row}"
            counts[row[3]] = counts.get(row[3], 0) + 1
            statuses.append(0x66 if row[3] == "found" else 0x6D)  # f, m
            numbers_in_order &= row[0] == str(expected_number)
    return header, counts, statuses, numbers_in_order


def check(manifest_path, csv_path, exit_status, *options):
    manifest = json.loads(pathlib.Path(manifest_path).read_text())
    expected = manifest
    # latin-1 maps every byte to one character, so names that are not UTF-8 survive
    encoding = "latin-1"
    if options == ("--without-code-page",) and "code_page" in manifest:
        expected = manifest["without_code_page"]
    elif options:
        print(f"  report.py: {' '.join(options)} needs a code page workload", file=sys.stderr)
        return 2
    elif "code_page" in manifest:
        encoding = "utf-8"  # names decoded from the code page come out in UTF-8
    try:
        read = read_rows(csv_path, encoding)
    except UnicodeDecodeError as error:
        read = f"the CSV is not UTF-8 ({error})"
    if isinstance(read, str):
        print(f"  MISMATCH: {read}")
        return 1
    header, counts, statuses, numbers_in_order = read
    want_status = 1 if expected["missing"] else 0
    problems = []
    if header != ["number", "id", "sprite", "status", "path"]:
        problems.append(f"header {header}")
    if not numbers_in_order:
        problems.append("rows not numbered 0, 1, 2, ...")
    for status in sorted(counts):
        if counts[status] != expected.get(status):
            problems.append(f"{status}={counts[status]}, expected {expected.get(status)}")
    if not problems and hashlib.sha1(statuses).hexdigest() != expected["status_sha1"]:
        problems.append("the counts agree, but not which rows are found")
    if int(exit_status) != want_status:
        problems.append(f"exit status {exit_status}, expected {want_status}")
    seen = f"found={counts['found']} missing={counts['missing']} exit={exit_status}"
    if problems:
        print(f"  MISMATCH ({seen}): " + "; ".join(problems))
        return 1
    print(f"  OK: {seen}, as the manifest says "
          f"({expected['found_case_only']} of the found only ignoring case)")
    return 0


def markdown(table):
    """The lines of a Markdown table of text cells, the first row its header,
    every column right-aligned."""
    widths = [max(len(row[i]) for row in table) for i in range(len(table[0]))]
    lines = ["| " + " | ".join(cell.rjust(w) for cell, w in zip(row, widths)) + " |"
             for row in table]
    lines.insert(1, "|" + "|".join("-" * (w + 1) + ":" for w in widths) + "|")
    return lines


def ratio_lines(timings):
    """The table of the code page runs' times over the large run's."""
    runs = [(run, target) for run, target in TARGETS if run in timings]
    if not runs:
        return []
    if "large" not in timings:
        return ["", "(no ratios to the large run: time it too, e.g. SIZES=\"large cp949\")"]
    large = timings["large"]
    table = [("run / large", "median ratio", "target", "fastest-run ratio", "verdict")]
    for run, target in runs:
        median = timings[run]["median"] / large["median"]
        fastest = timings[run]["min"] / large["min"]
        if median <= target:
            verdict = "within the target"
        elif fastest <= target:
            verdict = "OVER the target on the medians, within it on the fastest runs (load?)"
        else:
            verdict = "OVER the target"
        table.append((run, f"{median:.2f}", f"≤ {target}", f"{fastest:.2f}", verdict))
    return [""] + markdown(table)


def summary(results_dir, runs):
    results = pathlib.Path(results_dir)
    table = [("size", "entries", "bitmaps", "median ms", "mean ± σ ms", "min..max ms",
              "runs", "peak RSS MiB")]
    timings = {}
    for run in runs:
        manifest = json.loads((results / f"manifest-{run}.json").read_text())
        timing = json.loads((results / f"hyperfine-{run}.json").read_text())["results"][0]
        timings[run] = timing
        rss_file = results / f"rss-{run}.txt"
        rss = (f"{max(int(kb) for kb in rss_file.read_text().split()) / 1024:.1f}"
               if rss_file.exists() else "-")
        ms = {k: timing[k] * 1000 for k in ("median", "mean", "stddev", "min", "max")}
        table.append((run, str(manifest["entries"]), str(manifest["bmp_files"]),
                      f"{ms['median']:.1f}", f"{ms['mean']:.1f} ± {ms['stddev']:.1f}",
                      f"{ms['min']:.1f}..{ms['max']:.1f}", str(len(timing["times"])), rss))
    text = "\n".join(markdown(table) + ratio_lines(timings)) + "\n"
    (results / "summary.md").write_text(text, encoding="utf-8")
    print(text, end="")
    return 0


def main(argv):
    if len(argv) in (4, 5) and argv[0] == "check":
        return check(*argv[1:])
    if len(argv) >= 3 and argv[0] == "summary":
        return summary(argv[1], argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
