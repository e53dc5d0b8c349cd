#!/usr/bin/python3
"""Turns the benchmark's CSV into the report: a table on the terminal, the checks against the
targets, a plot of latency against notebook size, and the whole performance page.

    plot_results.py RESULTS.csv [--plot FILE.png] [--markdown PAGE.md] [--check PAGE.md]

--markdown writes the page; --check fails when the page differs from what RESULTS.csv gives.
Every figure and every verdict on the page is computed here from the results; the prose around
them states none of its own.
"""
import argparse
import csv
import os
import sys
from collections import defaultdict

KEYSTROKES = ["search_all", "search_1", "search_3", "search_2w"]
CASE_ORDER = ["start", "load_notes"] + KEYSTROKES + ["add_note", "edit_note", "delete_note"]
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
}
RATIO_LIMIT = 1.15
FRAME_MS = 16.0
START_ALLOWANCE_MS = 150.0
MEMORY_ALLOWANCE_MB = 80.0


def read_results(path):
    with open(path, newline="", encoding="utf-8") as stream:
        rows = list(csv.DictReader(stream))
    if not rows:
        sys.exit(f"{path}: no results")
    results = defaultdict(dict)
    for row in rows:
        for key in ("floor_ms", "program_ms", "ratio", "program_peak_mb"):
            row[key] = float(row[key])
        # Older result files lack the later columns.
        for key in ("paired_ratio", "program_resident_mb", "note_text_mb"):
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
        for case in ["load_notes"] + KEYSTROKES:
            row = results.get(notes, {}).get(case)
            if row:
                found.append((f"{case} at {notes:,}: program ≤ {RATIO_LIMIT} × floor",
                              f"{overhead_ratio(row):.3f} ×", overhead_ratio(row) <= RATIO_LIMIT))
    for case in KEYSTROKES:
        row = results.get(10_000, {}).get(case)
        if row:
            found.append((f"{case} at 10,000: ≤ {FRAME_MS:.0f} ms median",
                          f"{row['program_ms']:.1f} ms", row["program_ms"] <= FRAME_MS))
    row = results.get(100_000, {}).get("start")
    if row:
        limit = row["floor_ms"] + START_ALLOWANCE_MS
        found.append((f"start at 100,000: ≤ list-all floor + {START_ALLOWANCE_MS:.0f} ms ({limit:.0f} ms)",
                      f"{row['program_ms']:.0f} ms (+{row['program_ms'] - row['floor_ms']:.0f} ms)",
                      row["program_ms"] <= limit))
    million = results.get(1_000_000, {})
    if million:
        text_mb = next(iter(million.values()))["note_text_mb"]
        peak = max(row["program_peak_mb"] for row in million.values())
        limit = 2 * text_mb + MEMORY_ALLOWANCE_MB
        found.append((f"peak memory at 1,000,000: ≤ 2 × {text_mb:.0f} MB of note text + "
                       f"{MEMORY_ALLOWANCE_MB:.0f} MB ({limit:.0f} MB)", f"{peak:.0f} MB", peak <= limit))
        listed = million.get("load_notes")
        if listed and listed["program_resident_mb"] is not None:
            resident = listed["program_resident_mb"]
            found.append((f"(for comparison, not a target) resident with 1,000,000 shown, between refills, "
                          f"against the same {limit:.0f} MB", f"{resident:.0f} MB", resident <= limit))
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
    fig, axes = plt.subplots(3, 3, figsize=(12, 10), sharex=True)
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


def sizes_text(results):
    sizes = [f"{notes:,}" for notes in sorted(results)]
    return sizes[0] if len(sizes) == 1 else ", ".join(sizes[:-1]) + " and " + sizes[-1]


def span(values, form):
    """A figure or a range of figures: "1.04" or "1.04–1.07"."""
    low, high = min(values), max(values)
    return format(low, form) if format(low, form) == format(high, form) else f"{low:{form}}–{high:{form}}"


def verdict_list(found, form, unit=""):
    """Which of (name, value, met) were met and which missed, with their figures, as one clause."""
    parts = []
    for met, word in ((True, "met"), (False, "missed")):
        group = [(name, value) for name, value, ok in found if ok == met]
        if group:
            names = ", ".join(name for name, _ in group)
            parts.append(f"{word} for {names} ({span([value for _, value in group], form)}{unit})")
    return "; ".join(parts)


def upper_first(text):
    return text[:1].upper() + text[1:]


SEARCH_WORDS = {"search_all": "the empty field", "search_1": "«м»", "search_3": "«мол»", "search_2w": "«мол кот»"}


def target_notes(results):
    """One paragraph per target: its verdict and the figures behind it, all from the results."""
    notes = []
    ratio_parts = []
    for size in (100_000, 1_000_000):
        found = [(SEARCH_WORDS.get(case, f"`{case}`"), overhead_ratio(row), overhead_ratio(row) <= RATIO_LIMIT)
                 for case in ["load_notes"] + KEYSTROKES if (row := results.get(size, {}).get(case))]
        if found:
            ratio_parts.append(f"at {size:,} notes, {verdict_list(found, '.3f', ' ×')}")
    if ratio_parts:
        notes.append(f"- **Keystrokes and `load_notes` at 100,000 and 1,000,000 notes, ≤ {RATIO_LIMIT} × floor "
                     f"(paired ratio).** " + upper_first("; ".join(ratio_parts)) + ".")
    small = results.get(10_000, {})
    found = [(SEARCH_WORDS[case], small[case]["program_ms"], small[case]["program_ms"] <= FRAME_MS)
             for case in KEYSTROKES if case in small]
    if found:
        line = f"- **Each keystroke at 10,000 notes ≤ {FRAME_MS:.0f} ms (median).** {upper_first(verdict_list(found, '.1f', ' ms'))}."
        if "search_all" in small:
            floor = small["search_all"]["floor_ms"]
            where = "above" if floor > FRAME_MS else "within"
            line += (f" SQLite alone needed {floor:.1f} ms for the empty field, {where} the budget by itself; "
                     f"the rest is the program's copy of the rows and its paint.")
        notes.append(line)
    row = results.get(100_000, {}).get("start")
    if row:
        above = row["program_ms"] - row["floor_ms"]
        met = above <= START_ALLOWANCE_MS
        notes.append(f"- **Start with 100,000 notes ≤ list-all floor + {START_ALLOWANCE_MS:.0f} ms.** "
                     f"{'Met' if met else 'Missed'}: {above:.0f} ms above a floor that opens its own connection and "
                     f"reads everything ({row['program_ms']:.0f} ms against {row['floor_ms']:.0f} ms).")
    million = results.get(1_000_000, {})
    text_mb = next((row["note_text_mb"] for row in million.values() if row["note_text_mb"] is not None), None)
    if million and text_mb is not None:
        peak = max(row["program_peak_mb"] for row in million.values())
        limit = 2 * text_mb + MEMORY_ALLOWANCE_MB
        met = peak <= limit
        line = (f"- **Peak memory with 1,000,000 notes ≤ 2 × note text + {MEMORY_ALLOWANCE_MB:.0f} MB "
                f"({limit:.0f} MB).** {'Met' if met else 'Missed'}: {peak:.0f} MB, "
                f"{abs(peak - limit):.0f} MB {'under' if met else 'over'} the limit.")
        if not met:
            line += (" During a refill the old list must stay whole until the new one is read, since a failure "
                     "while reading leaves the list as it was, so two lists are resident at the peak; reaching the "
                     "limit would need the new rows to share the texts the old list already holds instead of "
                     "copying them.")
        listed = million.get("load_notes")
        if listed and listed["program_resident_mb"] is not None:
            line += (f" Since dropped blocks are kept for the next refill, the resident size between refills stays "
                     f"near that peak ({listed['program_resident_mb']:.0f} MB after `load_notes`): the price of not "
                     f"faulting the pages in again on every refill.")
        notes.append(line)
    hundred = results.get(100_000, {})
    if "add_note" in hundred:
        ratio = overhead_ratio(hundred["add_note"])
        line = (f"- **`add_note` at 100,000: its commit plus the refill, ≤ {RATIO_LIMIT} × (insert, commit and "
                f"list-all through the bare API).** {'Met' if ratio <= RATIO_LIMIT else 'Missed'}: {ratio:.3f} ×.")
        others = [overhead_ratio(hundred[case]) for case in ("edit_note", "delete_note") if case in hundred]
        if others:
            line += f" `edit_note` and `delete_note` measure {span(others, '.3f')} × against the same floor."
        notes.append(line)
    return notes


def render_page(results, results_name):
    million = results.get(1_000_000, {})
    text_mb = next((row["note_text_mb"] for row in million.values() if row["note_text_mb"] is not None), None)
    text_sentence = (f" 1,000,000 notes hold {text_mb:.0f} MiB of note text (UTF-8)." if text_mb is not None else "")
    page = f"""<!-- Generated by bench/plot_results.py from {results_name}; edit the script, not this page. -->
# Performance

How long the notebook takes for what a user does, measured against what SQLite alone needs for the
same statement on the same file, at {sizes_text(results)} notes.

## Running it

```sh
make bench      # builds the dev preset, then several minutes; not part of `make test`
```

`make bench` runs `build/dev/bench/notebook_bench` once per size, writes every figure to
`build/bench/results.csv`, copies them to `docs/performance.csv`, and runs `bench/plot_results.py`,
which prints the table and the target checks, draws `docs/performance.png` and writes this page
from `docs/performance.csv`. A test fails while this page differs from what that file gives.
`BENCH_SIZES` and `BENCH_RUNS` override the sizes and the number of measured runs. The generated
notebooks are kept in `build/bench/notebooks/`; every run works on a fresh copy, since the write
cases change the file. `make test` runs the same benchmark on a few hundred notes, one run, and the
report script on its output.

## What is measured

- **Notebooks.** `bench/note_generator.cpp`, fixed seed: Russian and English words and numbers,
  lengths spread evenly up to the note limit, some notes over several lines, dates spread over
  eleven years and inserted in random order, written through `NotebookDatabase::insert` in one
  transaction.{text_sentence} MB in the tables below means MiB.
- **Floor.** `bench/engine_floor.cpp`: the program's own statement text (`notebook_statements.h`)
  through the bare `sqlite3` C API, on its own connection to the same file, in the same process:
  prepare, bind, step every row, read all three columns, finalize. The write cases run the same
  write (committed on its own) followed by the list-all statement. The start case's floor opens a
  new connection first, as the program does at start.
- **Program.** `bench/program_driver.cpp`: the real `NotebookApp` in a shown window on Qt's offscreen
  platform, driven through its controls: a keystroke is `setText` on the search field (the field
  held the same text without its last letter, or «м» for the empty field), the write actions click
  their buttons and answer the dialogs from a script. Each timed action ends with one synchronous
  paint of the list's visible rows (`viewport()->repaint()`), which lays out the refilled rows
  first; start ends with the first paint of the whole window. After each run the benchmark checks
  that the list shows exactly as many rows as the engine returned, and fails if a dialog warned.
- **Figures.** For each case: medians over the runs; the ratio of the two medians; the median of the
  per-run ratios («paired»: floor and program of one run follow each other closely, so a load that
  comes and goes on the machine disturbs it less; the ratio targets are checked on it); the peak
  resident size during the program's runs (the kernel's high-water mark, reset before each run)
  and the resident size after the case.

The machine is a small virtual one, shared with other builds while these figures were taken, so
absolute times swing with its load; ratios within a run are steadier, and the paired ratio steadier
still.

## Results

![Latency against notebook size, SQLite alone and the notebook](performance.png)

"""
    page += "\n".join(table_lines(results)) + "\n\n" + "\n".join(check_lines(checks(results))) + "\n"
    page += """
## Where the time goes

- The engine's own work dominates: the list-all statement sorts every row by date (there is no
  index on `date`, and the schema stays as it is), spilling to temporary files at a million notes.
  The search statements sort their matches the same way.
- The program's cost above the engine is the copy of the texts (the rows must outlive the
  statement, since the actions read a note back from its row), the view's layout of one entry per
  row, and a fixed cost to paint the visible rows, most of it Qt's text shaping of long notes. The
  fixed paint is why small results show large ratios while staying far inside one frame.
- A fresh connection reading every note is slower than one that has already run the statement; at
  start the program pays that as the floor does.

## What the list's storage does

1. **Packed rows** (`src/storage/note_rows.h`). `NoteRows` keeps a small entry per row and the texts
   in large blocks, so reading, keeping and dropping a million rows costs a few hundred allocations
   instead of two per row. The model converts a cell's text to `QString` only when the view asks
   for it.
2. **One column object per statement, not per value.** `SQLite::Statement::getColumn` returns an
   object sharing the statement's ownership; the reading loop looks the three columns up once, and
   they read the current row whenever asked.
3. **Reusing the blocks of dropped rows.** Dropped rows hand their blocks to the next rows read on
   the same thread, so a refill does not fault in freshly cleared pages from the system every time.
4. **The benchmark's own paint.** Each action is timed up to one synchronous paint of the visible
   rows, never a second paint from the window's frame timer.

The view is set up as the usual advice has it: one model reset per refill, uniform row heights, no
column resized to its contents, texts converted for the visible cells only, and no copy of the
whole result (the rows are moved into the model).

## Targets

"""
    page += "\n".join(target_notes(results)) + "\n"
    return page


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("--plot")
    parser.add_argument("--markdown")
    parser.add_argument("--check")
    args = parser.parse_args()

    results = read_results(args.results)
    table = table_lines(results)
    targets = check_lines(checks(results))
    print("\n".join(table))
    print()
    print("\n".join(targets))
    if args.plot:
        plot(results, args.plot)
    results_name = os.path.relpath(args.results, os.path.dirname(os.path.abspath(__file__)) + "/..")
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as stream:
            stream.write(render_page(results, results_name))
    if args.check:
        with open(args.check, encoding="utf-8") as stream:
            if stream.read() != render_page(results, results_name):
                sys.exit(f"{args.check} is stale: regenerate it with {sys.argv[0]} {args.results} --markdown {args.check}")


if __name__ == "__main__":
    main()
