#!/usr/bin/env python3
"""Helpers of bench/run.sh (standard library only).

    report.py check MANIFEST CSV EXIT_STATUS [--without-code-page] [--orphans]
        compares a zelbrin-check CSV with the manifest; with a code page workload,
        the run was under its code page (or auto) unless --without-code-page;
        --orphans: the run was with --orphans, so the CSV ends in orphan rows
    report.py check-findings MANIFEST REPORT sarif|junit EXIT_STATUS
        compares the findings of a SARIF or JUnit report of a run with --orphans
        with the manifest's counts (missing ones the failing ones)
    report.py summary RESULTS_DIR RUN...
        prints the table of timings and peak memory, and the ratios of the code
        page runs and of the run with --orphans to the large one, and of the
        SARIF, JUnit and baseline runs to the one with --orphans
"""

import collections
import csv
import hashlib
import json
import pathlib
import sys
import types

# the runs timed beside another one, that one, and the most each may take as a share of its time
TARGETS = (("cp949", "large", 1.5), ("cp949-auto", "large", 2.0),
           ("large-orphans", "large", 1.15), ("large-sarif", "large-orphans", 1.5),
           ("large-junit", "large-orphans", 1.5), ("large-baseline", "large-orphans", 1.25))
# the rules of the SARIF and JUnit reports, and the manifest's count of each
FINDING_COUNTS = (("missing-sprite", "missing"), ("case-mismatch", "case_mismatch"),
                  ("duplicate-id", "duplicate_ids"), ("orphan-bitmap", "orphans"))
# the CSV header before findings, and with them
OLD_HEADER = ["number", "id", "sprite", "status", "path"]
FINDINGS_HEADER = OLD_HEADER + ["line", "file", "note"]
ENTRY_STATUSES = ("found", "case-mismatch", "missing")


def read_rows(csv_path, encoding):
    """Returns what the CSV holds, or a text that says why it cannot be read:
    the header, the count of each status of the entry rows, one byte an entry
    ("f" found or found only ignoring case, "m" missing), the files of the
    orphan rows (bytes, in `encoding`), the counts of the notes on repeated
    Ids and on case variants, and the faults in the rows' shape (the first
    row of each)."""
    with open(csv_path, encoding=encoding, newline="") as rows:
        reader = csv.reader(rows)
        header = next(reader, None)
        if header not in (OLD_HEADER, FINDINGS_HEADER):
            return f"header {header}"
        findings = header == FINDINGS_HEADER
        counts = collections.Counter()
        statuses = bytearray()
        orphans = []
        notes = collections.Counter()
        faults = {}
        last_line = 0
        for at, row in enumerate(reader, start=2):
            if len(row) != len(header):
                return f"CSV line {at} has {len(row)} fields: {row}"
            status = row[3]
            if status == "orphan" and findings:
                # ",,,orphan,ITEMS\\rel\\path.bmp,,rel/path.bmp,"
                number, item_id, sprite, path, line, file, note = row[:3] + row[4:]
                if (number or item_id or sprite or line or note or not file
                        or not path.endswith("\\" + file.replace("/", "\\"))):
                    faults.setdefault("orphan rows not ,,,orphan,ITEMS\\FILE,,FILE,", at)
                orphans.append(file.encode(encoding))
                continue
            if orphans:
                faults.setdefault("entry rows after orphan rows", at)
            if row[0] != str(len(statuses)):
                faults.setdefault("rows not numbered 0, 1, 2, ...", at)
            counts[status] += 1
            statuses.append(0x6D if status == "missing" else 0x66)  # m, f
            if not findings:
                continue
            missing = status == "missing"
            if (row[4] == "") != missing or (row[6] == "") != missing:
                faults.setdefault("path and file not empty exactly when missing", at)
            if not row[5].isdigit() or int(row[5]) <= last_line:
                faults.setdefault("line not a number above the previous row's", at)
            else:
                last_line = int(row[5])
            notes["id"] += "id also on line " in row[7]
            notes["case"] += " differ only in case: " in row[7]
    return types.SimpleNamespace(header=header, findings=findings, counts=counts,
                                 statuses=statuses, orphans=orphans, notes=notes,
                                 faults=faults)


def check(manifest_path, csv_path, exit_status, *options):
    manifest = json.loads(pathlib.Path(manifest_path).read_text())
    expected = manifest
    # latin-1 maps every byte to one character, so names that are not UTF-8 survive
    encoding = "latin-1"
    with_orphans = "--orphans" in options
    options = tuple(option for option in options if option != "--orphans")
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
    counts = read.counts
    found = counts["found"] + counts["case-mismatch"]
    want_status = 1 if expected["missing"] else 0
    problems = [f"{fault} (CSV line {at})" for fault, at in read.faults.items()]
    for status in sorted(set(counts) - set(ENTRY_STATUSES)):
        problems.append(f"status {status!r} in {counts[status]} rows")
    # what to compare: (what, seen, expected); None expected: the manifest predates it
    compared = [("found", found, expected["found"]),
                ("missing", counts["missing"], expected["missing"])]
    if read.findings:
        compared += [
            ("case-mismatch", counts["case-mismatch"],
             expected.get("case_mismatch", expected.get("found_case_only"))),
            ("notes on repeated Ids", read.notes["id"],
             expected.get("duplicate_ids", manifest.get("duplicate_ids"))),
            ("notes on case variants", read.notes["case"], expected.get("case_variant_notes")),
        ]
    if with_orphans and not read.findings:
        problems.append("a run with --orphans, but the header has no findings columns")
    elif with_orphans:
        compared.append(("orphan", len(read.orphans), expected.get("orphans")))
    elif read.orphans:
        problems.append(f"{len(read.orphans)} orphan rows from a run without --orphans")
    for what, seen, want in compared:
        if want is not None and seen != want:
            problems.append(f"{what}={seen}, expected {want}")
    if not problems and hashlib.sha1(read.statuses).hexdigest() != expected["status_sha1"]:
        problems.append("the counts agree, but not which rows are found")
    if (not problems and with_orphans and "orphans_sha1" in expected
            and hashlib.sha1(b"\n".join(sorted(read.orphans))).hexdigest()
            != expected["orphans_sha1"]):
        problems.append("the orphan count agrees, but not which files are orphans")
    if int(exit_status) != want_status:
        problems.append(f"exit status {exit_status}, expected {want_status}")
    seen = f"found={found} missing={counts['missing']}"
    if read.findings:
        seen += f" (case-mismatch={counts['case-mismatch']}"
        seen += f", orphans={len(read.orphans)})" if with_orphans else ")"
    seen += f" exit={exit_status}"
    if problems:
        print(f"  MISMATCH ({seen}): " + "; ".join(problems))
        return 1
    if read.findings:
        print(f"  OK: {seen}, as the manifest says, and the notes on "
              f"{read.notes['id']} repeated Ids and {read.notes['case']} case variants")
    else:
        print(f"  OK: {seen}, as the manifest says (a CSV without the findings columns)")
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
    """The table of the times of the runs beside another one over its."""
    runs = [(run, ref, target) for run, ref, target in TARGETS if run in timings]
    if not runs:
        return []
    missing = sorted({ref for _, ref, _ in runs if ref not in timings})
    if missing:
        return ["", f"(no ratios to {', '.join(missing)}: time it too, e.g. SIZES=\"large cp949\")"]
    table = [("run / reference", "median ratio", "target", "fastest-run ratio", "verdict")]
    for run, ref, target in runs:
        median = timings[run]["median"] / timings[ref]["median"]
        fastest = timings[run]["min"] / timings[ref]["min"]
        if median <= target:
            verdict = "within the target"
        elif fastest <= target:
            verdict = "OVER the target on the medians, within it on the fastest runs (load?)"
        else:
            verdict = "OVER the target"
        table.append((f"{run} / {ref}", f"{median:.2f}", f"≤ {target}", f"{fastest:.2f}", verdict))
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


def check_findings(manifest_path, report_path, report_format, exit_status):
    """Compares the findings of a SARIF or JUnit report of a run with --orphans
    with the manifest: how many of each rule, and the exit status."""
    manifest = json.loads(pathlib.Path(manifest_path).read_text())
    counts = collections.Counter()
    if report_format == "sarif":
        log = json.loads(pathlib.Path(report_path).read_text(encoding="utf-8"))
        for result in log["runs"][0]["results"]:
            counts[result["ruleId"]] += 1
            counts["failing"] += result["level"] == "error"
    else:
        import xml.etree.ElementTree as ElementTree  # standard library; only this check needs it
        for case in ElementTree.parse(report_path).getroot().iter("testcase"):
            rule = case.get("classname", "").removeprefix("zelbrin-check.")
            counts[rule] += 1
            counts["failing"] += case.find("failure") is not None
    problems = [f"{rule}={counts[rule]}, expected {manifest[key]}"
                for rule, key in FINDING_COUNTS if counts[rule] != manifest[key]]
    if counts["failing"] != manifest["missing"]:
        problems.append(f"{counts['failing']} failing, expected the {manifest['missing']} missing")
    if int(exit_status) != (1 if manifest["missing"] else 0):
        problems.append(f"exit status {exit_status}")
    for problem in problems:
        print(f"  MISMATCH: {problem}")
    if not problems:
        print(f"  ok: the {report_format} report holds the manifest's findings")
    return 1 if problems else 0


def main(argv):
    if 4 <= len(argv) <= 6 and argv[0] == "check":
        return check(*argv[1:])
    if len(argv) == 5 and argv[0] == "check-findings":
        return check_findings(*argv[1:])
    if len(argv) >= 3 and argv[0] == "summary":
        return summary(argv[1], argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
