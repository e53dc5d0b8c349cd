#!/usr/bin/python3
"""Turns the benchmark's CSV into the report: a table on the terminal, the checks against the
targets, a plot of latency against notebook size, and the results section of a Markdown page.

    plot_results.py RESULTS.csv [--plot FILE.png] [--markdown PAGE.md]

The Markdown page keeps everything outside the lines
<!-- bench-results:begin --> and <!-- bench-results:end -->; only the part between them is rewritten.
"""
import argparse
import csv
import sys
from collections import defaultdict

KEYSTROKES = ["search_all", "search_1", "search_3", "search_2w"]
NARROWING = ["search_1", "search_3", "search_2w"]
WRITES = ["add_note", "edit_note", "delete_note"]
CASE_ORDER = ["start", "load_notes"] + KEYSTROKES + WRITES + ["other_edit"]
CASE_TITLES = {
    "start": "start, to the first painted list",
    "load_notes": "load_notes",
    "search_all": "search: empty field (all notes)",
    "search_1": "search: «м»",
    "search_3": "search: «мол»",
    "search_2w": "search: «мол кот»",
    "add_note": "add_note + commit",
    "edit_note": "edit_selected_note + commit",
    "delete_note": "delete_selected_note + commit",
    "other_edit": "refill after another program's edit",
}
RATIO_LIMIT = 1.15
# Returning from a search to all notes, against the engine's list-all.
BACK_TO_ALL_LIMIT = 0.5
# Narrowing keystrokes: the engine's search statement times this, plus a fixed allowance.
NARROWING_LIMIT = 1.15
NARROWING_ALLOWANCE_MS = 8.0
# A refill after this program's own write at a million notes, against the write plus list-all.
OWN_WRITE_LIMIT = 1.0
# Peak resident memory at a million notes through a start, searches and the return to all notes.
SESSION_CASES = ["start", "load_notes"] + KEYSTROKES
SESSION_PEAK_LIMIT_MB = 450.0
FRAME_MS = 16.0
START_ALLOWANCE_MS = 150.0
BEGIN = "<!-- bench-results:begin -->"
END = "<!-- bench-results:end -->"


def read_results(path):
    with open(path, newline="", encoding="utf-8") as stream:
        rows = list(csv.DictReader(stream))
    if not rows:
        sys.exit(f"{path}: no results")
    results = defaultdict(dict)
    for row in rows:
        for key in ("floor_ms", "program_ms", "ratio", "program_peak_mb", "note_text_mb"):
            row[key] = float(row[key])
        # Older result files lack the later columns.
        for key in ("paired_ratio", "program_resident_mb"):
            row[key] = float(row[key]) if row.get(key) else None
        for key in ("notes", "rows", "runs"):
            row[key] = int(row[key])
        results[row["notes"]][row["case"]] = row
    return results


def shown(value, form):
    return "–" if value is None else format(value, form)


def overhead_ratio(row):
    """The figure the ratio targets are checked on: the median of paired runs when measured."""
    return row["paired_ratio"] if row["paired_ratio"] is not None else row["ratio"]


def table_lines(results):
    lines = [
        "| notes | case | rows | runs | floor ms | program ms | ratio of medians | paired ratio "
        "| peak RSS MB | RSS after MB |",
        "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for notes in sorted(results):
        for case in CASE_ORDER:
            row = results[notes].get(case)
            if row is None:
                continue
            lines.append(
                f"| {notes:,} | {case} | {row['rows']:,} | {row['runs']} | {row['floor_ms']:.1f} "
                f"| {row['program_ms']:.1f} | {row['ratio']:.3f} | {shown(row['paired_ratio'], '.3f')} "
                f"| {row['program_peak_mb']:.0f} | {shown(row['program_resident_mb'], '.0f')} |"
            )
    return lines


def checks(results):
    """Each target as (description, measured, met); targets whose size was not measured are left out."""
    found = []
    for notes in (100_000, 1_000_000):
        measured = results.get(notes, {})
        row = measured.get("load_notes")
        if row:
            found.append((f"load_notes at {notes:,}: program ≤ {RATIO_LIMIT} × floor",
                          f"{overhead_ratio(row):.3f} ×", overhead_ratio(row) <= RATIO_LIMIT))
        row = measured.get("search_all")
        if row:
            found.append((f"search_all (from a search back to all notes) at {notes:,}: "
                          f"program ≤ {BACK_TO_ALL_LIMIT} × list-all floor",
                          f"{overhead_ratio(row):.3f} ×", overhead_ratio(row) <= BACK_TO_ALL_LIMIT))
        for case in NARROWING:
            row = measured.get(case)
            if row:
                # As a ratio, checked on the paired one like the other ratio targets.
                limit = NARROWING_LIMIT + NARROWING_ALLOWANCE_MS / row["floor_ms"]
                found.append((f"{case} at {notes:,}: program ≤ {NARROWING_LIMIT} × floor + "
                              f"{NARROWING_ALLOWANCE_MS:.0f} ms (here {limit:.3f} × floor)",
                              f"{overhead_ratio(row):.3f} × ({row['program_ms']:.1f} ms)",
                              overhead_ratio(row) <= limit))
    for case in KEYSTROKES:
        row = results.get(10_000, {}).get(case)
        if row:
            found.append((f"{case} at 10,000: ≤ {FRAME_MS:.0f} ms median",
                          f"{row['program_ms']:.1f} ms", row["program_ms"] <= FRAME_MS))
    for notes in (100_000, 1_000_000):
        row = results.get(notes, {}).get("start")
        if row:
            limit = row["floor_ms"] + START_ALLOWANCE_MS
            found.append((f"start at {notes:,}: ≤ list-all floor + {START_ALLOWANCE_MS:.0f} ms ({limit:.0f} ms)",
                          f"{row['program_ms']:.0f} ms ({row['program_ms'] - row['floor_ms']:+.0f} ms)",
                          row["program_ms"] <= limit))
    million = results.get(1_000_000, {})
    for case in WRITES:
        row = million.get(case)
        if row:
            found.append((f"{case} at 1,000,000: ≤ {OWN_WRITE_LIMIT} × (the write, its commit and list-all)",
                          f"{overhead_ratio(row):.3f} ×", overhead_ratio(row) <= OWN_WRITE_LIMIT))
    session = [million[case] for case in SESSION_CASES if case in million]
    if session:
        peak = max(row["program_peak_mb"] for row in session)
        found.append((f"peak memory at 1,000,000 through start, searches and back to all notes: "
                      f"≤ {SESSION_PEAK_LIMIT_MB:.0f} MB", f"{peak:.0f} MB", peak <= SESSION_PEAK_LIMIT_MB))
        others = [million[case] for case in CASE_ORDER if case in million and case not in SESSION_CASES]
        if others:
            peak = max(row["program_peak_mb"] for row in others)
            found.append((f"(for comparison, not a target) peak memory at 1,000,000 in the write cases, "
                          f"against the same {SESSION_PEAK_LIMIT_MB:.0f} MB", f"{peak:.0f} MB",
                          peak <= SESSION_PEAK_LIMIT_MB))
    row = results.get(100_000, {}).get("add_note")
    if row:
        found.append((f"add_note at 100,000: ≤ {RATIO_LIMIT} × (insert + commit + list-all)",
                      f"{overhead_ratio(row):.3f} ×", overhead_ratio(row) <= RATIO_LIMIT))
    return found


def check_lines(found):
    lines = ["| target | measured | |", "|---|---:|---|"]
    for description, measured, met in found:
        lines.append(f"| {description} | {measured} | {'met' if met else 'MISSED'} |")
    return lines


def plot(results, path):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    sizes = sorted(results)
    rows = -(-len(CASE_ORDER) // 3)
    fig, axes = plt.subplots(rows, 3, figsize=(12, 3.3 * rows), sharex=True)
    for axis in axes.flat[len(CASE_ORDER):]:
        axis.set_visible(False)
    for axis, case in zip(axes.flat, CASE_ORDER):
        measured = [n for n in sizes if case in results[n]]
        floor = [results[n][case]["floor_ms"] for n in measured]
        program = [results[n][case]["program_ms"] for n in measured]
        axis.plot(measured, floor, "o--", color="tab:gray", label="SQLite alone (floor)")
        axis.plot(measured, program, "o-", color="tab:blue", label="notebook")
        axis.set_xscale("log")
        axis.set_yscale("log")
        axis.set_title(CASE_TITLES[case], fontsize=10)
        axis.grid(True, which="both", alpha=0.3)
        if case in KEYSTROKES:
            axis.axhline(FRAME_MS, color="tab:red", linewidth=0.8, linestyle=":", label="one frame (16 ms)")
    for axis in axes[-1]:
        axis.set_xlabel("notes in the notebook")
    for axis in axes[:, 0]:
        axis.set_ylabel("median latency, ms")
    handles, labels = axes.flat[2].get_legend_handles_labels()
    fig.legend(handles, labels, loc="upper center", ncol=3)
    fig.tight_layout(rect=(0, 0, 1, 0.95))
    fig.savefig(path, dpi=80)


def rewrite_markdown(path, lines):
    with open(path, encoding="utf-8") as stream:
        page = stream.read()
    if BEGIN not in page or END not in page:
        sys.exit(f"{path}: no {BEGIN} ... {END} section to rewrite")
    head, rest = page.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(path, "w", encoding="utf-8") as stream:
        stream.write(head + BEGIN + "\n" + "\n".join(lines) + "\n" + END + tail)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("--plot")
    parser.add_argument("--markdown")
    args = parser.parse_args()

    results = read_results(args.results)
    table = table_lines(results)
    targets = check_lines(checks(results))
    print("\n".join(table))
    print()
    print("\n".join(targets))
    if args.plot:
        plot(results, args.plot)
    if args.markdown:
        rewrite_markdown(args.markdown, table + [""] + targets)


if __name__ == "__main__":
    main()
