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

KEYSTROKES = ["search_all", "search_1", "search_3", "search_2w", "search_narrow"]
# A paste no one would type, as long as the search field takes.
PASTES = ["search_paste"]
NARROWING = ["search_1", "search_3", "search_2w", "search_narrow"] + PASTES
WRITES = ["add_note", "edit_note", "delete_note"]
CASE_ORDER = ["start", "load_notes"] + KEYSTROKES + PASTES + WRITES + ["other_edit"]
CASE_TITLES = {
    "start": "start in a new process, to the window with its list painted",
    "load_notes": "load_notes",
    "search_all": "search: empty field (all notes)",
    "search_1": "search: «м»",
    "search_3": "search: «мол»",
    "search_2w": "search: «мол кот»",
    "search_narrow": "search: all notes to «77» in one change",
    "search_paste": "search: all notes to a paste that fills the field (words, quotes, stars, brackets)",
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
START_ALLOWANCE_MS = 300.0
# A refill after another program's edit, against the list-all statement alone.
OTHER_EDIT_LIMIT = 1.05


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
    """Each target as (description, measured, met, off by); targets whose size was not measured are
    left out. `off by` says how far a missed target is from its limit."""
    found = []

    def ratio_check(description, row, limit):
        ratio = overhead_ratio(row)
        found.append((description, f"{ratio:.3f} ×", ratio <= limit, f"{ratio - limit:+.3f} ×"))

    for notes in (100_000, 1_000_000):
        measured = results.get(notes, {})
        if row := measured.get("load_notes"):
            ratio_check(f"load_notes at {notes:,}: program ≤ {RATIO_LIMIT} × floor", row, RATIO_LIMIT)
        if row := measured.get("search_all"):
            ratio_check(f"search_all (from a search back to all notes) at {notes:,}: program ≤ "
                        f"{BACK_TO_ALL_LIMIT} × list-all floor", row, BACK_TO_ALL_LIMIT)
        for case in NARROWING:
            if row := measured.get(case):
                # As a ratio, checked on the paired one like the other ratio targets.
                limit = NARROWING_LIMIT + NARROWING_ALLOWANCE_MS / row["floor_ms"]
                ratio = overhead_ratio(row)
                found.append((f"{case} at {notes:,}: program ≤ {NARROWING_LIMIT} × floor + "
                              f"{NARROWING_ALLOWANCE_MS:.0f} ms (here {limit:.3f} × floor)",
                              f"{ratio:.3f} × ({row['program_ms']:.1f} ms)", ratio <= limit,
                              f"{ratio - limit:+.3f} ×"))
    for case in KEYSTROKES:
        if row := results.get(10_000, {}).get(case):
            found.append((f"{case} at 10,000: ≤ {FRAME_MS:.0f} ms median", f"{row['program_ms']:.1f} ms",
                          row["program_ms"] <= FRAME_MS, f"{row['program_ms'] - FRAME_MS:+.1f} ms"))
    for notes in (100_000, 1_000_000):
        if row := results.get(notes, {}).get("start"):
            limit = row["floor_ms"] + START_ALLOWANCE_MS
            found.append((f"start at {notes:,}: ≤ list-all floor + {START_ALLOWANCE_MS:.0f} ms ({limit:.0f} ms)",
                          f"{row['program_ms']:.0f} ms ({row['program_ms'] - row['floor_ms']:+.0f} ms)",
                          row["program_ms"] <= limit, f"{row['program_ms'] - limit:+.0f} ms"))
    million = results.get(1_000_000, {})
    for case in WRITES:
        if row := million.get(case):
            ratio_check(f"{case} at 1,000,000: ≤ {OWN_WRITE_LIMIT} × (the write, its commit and list-all)", row,
                        OWN_WRITE_LIMIT)
    session = [million[case] for case in SESSION_CASES if case in million]
    if session:
        peak = max(row["program_peak_mb"] for row in session)
        found.append((f"peak memory at 1,000,000 through start, searches and back to all notes: "
                      f"≤ {SESSION_PEAK_LIMIT_MB:.0f} MB", f"{peak:.0f} MB", peak <= SESSION_PEAK_LIMIT_MB,
                      f"{peak - SESSION_PEAK_LIMIT_MB:+.0f} MB"))
    if row := million.get("other_edit"):
        ratio_check(f"other_edit at 1,000,000: ≤ {OTHER_EDIT_LIMIT} × list-all floor", row, OTHER_EDIT_LIMIT)
    if row := results.get(100_000, {}).get("add_note"):
        ratio_check(f"add_note at 100,000: ≤ {RATIO_LIMIT} × (insert + commit + list-all)", row, RATIO_LIMIT)
    return found


def check_lines(found):
    lines = ["| target | measured | |", "|---|---:|---|"]
    for description, measured, met, off_by in found:
        lines.append(f"| {description} | {measured} | {'met' if met else f'MISSED by {off_by}'} |")
    return lines


def plot(results, path):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.ticker import NullLocator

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
        if len(sizes) == 1:
            # One size alone is the short run in the test suite: its plot is only checked to be
            # drawn, and minor ticks on log axes cost matplotlib 3.10 seconds a plot.
            axis.xaxis.set_minor_locator(NullLocator())
            axis.yaxis.set_minor_locator(NullLocator())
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


def target_notes(results):
    """The missed targets, each with the engine's time and the program's time above it."""
    missed = [(description, off_by) for description, _, met, off_by in checks(results) if not met]
    if not missed:
        return ["Every target in the table above was met in this run."]
    notes = []
    for description, off_by in missed:
        notes.append(f"- **{description}**: missed by {off_by}.")
    above = []
    for notes_count in sorted(results):
        for case in CASE_ORDER:
            row = results[notes_count].get(case)
            if row and any(f"{case} at {notes_count:,}" in description for description, _ in missed):
                above.append(f"- {case} at {notes_count:,}: {row['floor_ms']:.1f} ms in the engine, "
                             f"{row['program_ms'] - row['floor_ms']:+.1f} ms in the program")
    if above:
        # One line per case: a page line stays short enough for the package's checkers.
        notes.append("")
        notes.append("Where those cases spend their time (median engine time, and the program's time above it):")
        notes.append("")
        notes.extend(above)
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
  write (committed on its own) followed by the list-all statement.
- **Start.** `bench/new_process_start.cpp`: the benchmark starts itself again as a new process, once
  as the program (the toolkit, `NotebookApp` on the notebook, the window shown
  and painted with its list) and once as the floor (the file opened and the list-all statement run),
  and times each from its start to its end; each reports and ends with `_exit` at once, so neither
  pays for taking down what it built, and both pay alike for starting a process and loading its
  libraries. Its peak resident size is the started program's own.
- **Program.** `bench/program_driver.cpp`: the real `NotebookApp` in a shown window on Qt's offscreen
  platform, driven through its controls: a keystroke is `setText` on the search field after the
  field held the same text without its last letter (or «м» for the empty field) and the list showed
  what that text finds; the write actions click their buttons and answer the dialogs from a script.
  Each timed action ends with one synchronous paint of the list's visible rows
  (`viewport()->repaint()`), which lays out the refilled rows first. After each run the benchmark
  checks that the list shows exactly as many rows as the engine returned, and fails if a dialog
  warned.
- **Writes.** The floor of the write cases works on a copy of the file, so that its writes are not
  another program's writes to the program's file. The case `other_edit` has the floor's connection
  change a note in the program's file before each run, as another copy of the notebook would, and
  times the program's refill that follows against the list-all statement alone.
- **Figures.** For each case: medians over the runs; the ratio of the two medians; the median of the
  per-run ratios («paired»: floor and program of one run follow each other closely, so a load that
  comes and goes on the machine disturbs it less; the ratio targets are checked on it); the peak
  resident size during the program's runs (the kernel's high-water mark, reset before each run)
  and the resident size after the case.

The machine is a small virtual one, so absolute times swing with whatever else runs on it; ratios
within a run are steadier, and the paired ratio steadier still.

## Results

![Latency against notebook size, SQLite alone and the notebook](performance.png)

"""
    page += "\n".join(table_lines(results)) + "\n\n" + "\n".join(check_lines(checks(results))) + "\n"
    page += """
## Where the time goes

- The engine's own work dominates wherever the program has to ask it: the list-all statement sorts
  every row by date (there is no index on `date`, and the schema stays as it is), spilling to
  temporary files at a million notes; the search statements sort their matches the same way.
- The program asks it less often than the statements' text would suggest. While no other program
  has written to the file, the full list is already known, so returning to all notes and the
  refill after the program's own add, edit or delete cost a fraction of the engine's list-all.
- The program's cost above the engine, where it does read, is keeping the rows (the actions read a
  note back from its row), the view's layout of one entry per row, and a fixed cost to paint the
  visible rows, most of it Qt's text shaping of long notes and the marks of a search. The fixed
  paint is why small results show large ratios while staying far inside one frame.
- Read again after another program's write (`other_edit`), the list compares each row the engine
  returns with the kept one, byte for byte, which reads every kept text once, and the view lays out
  an entry per row again (`perf record` of the refill, a million notes): those two are most of
  what the refill costs above the floor.
- A fresh connection reading every note is slower than one that has already run the statement; at
  start the program pays that as the floor does. What the start costs above the floor (`perf record`
  of a new process against the floor's, a million notes) is the copy of every text into the list's
  store, an entry per row in the list and another in the view, and the fresh memory all three are
  written to, which the kernel zeroes as the process first touches it: on the small virtual machine
  these figures come from, that zeroing (`clear_page_erms`) is the largest single part. The list's
  big arrays take that memory in mappings of their own, in pages of 2 MiB
  (`src/storage/large_page_allocator.h`), sparing tens of thousands of page faults, and while the
  first list is read another thread has those pages cleared a few dozen megabytes ahead of the
  reading thread, on the other core. What stays on the reading thread is the copy of the texts and the view's layout of an
  entry per row, whose memory Qt allocates and the kernel still hands over 4 KiB at a time. The
  toolkit's own start and the first paint are a small part. A new process's start here falls into one of two clusters of times, far
  apart, for the floor and the program alike: a single run's start ratio at a million notes says
  little on its own.
- The program keeps what it reads. The memory a refill lets go of goes back to the system only once
  the user pauses (`src/window/app/free_memory.h`, two seconds after the last refill): until then
  the list's large mappings are kept for the next lists, and the heap keeps its free pages. Handed
  back at once, they would come back as fresh memory for the next list, which the kernel clears
  (or faults in 4 KiB at a time) on the path of a keystroke.

## What the list's storage does

Each of these is kept because a case in the table above needs it; the case is named with it.

1. **Packed rows** (`src/storage/note_rows.h`). `NoteRows` keeps a small entry per row (its id and
   where its texts lie) and the texts in a store of blocks of up to 2 MiB, so reading, keeping and
   dropping a million rows costs a few hundred allocations instead of two per row: `start` and
   every case that reads. The model converts a cell's text to `QString` only when the view asks.
2. **Large pages** (`src/storage/large_page_allocator.h`). The entries and the large blocks are
   mappings of their own, in pages of 2 MiB where the kernel offers them; a mapping the list lets go
   of serves the next lists until the user pauses: `start` at a million notes, whose fresh memory
   otherwise comes in tens of thousands of 4 KiB faults, and `other_edit` and every keystroke, whose
   new list reuses the pages of the one before instead of pages the kernel clears first. While the
   engine sorts for a list of all notes, another thread maps such memory and has its pages in
   memory: for the first list of a file of 2 MiB or more, a few dozen megabytes at a time up to the
   file's size (`start`, whose reading thread would otherwise wait for the kernel to clear every
   page of the list); for a later one, a mapping as large as its entries where no spare is
   (`other_edit` after a pause has given the spares back). Searches do without it: a thread for
   each keystroke measurably slowed the searches at 100,000 notes.
3. **Texts shared between lists.** Texts never change or move once written, so a list may read
   another's. A search's rows, and the list read again after another program's write, point at the
   kept list's texts where it holds the very same row (id, date and note, byte for byte, found by
   walking the kept list in the statements' order: mostly the row after the last one found). A
   search's first rows, up to one in 64 of the kept list, are copied instead, so that a search that
   finds few notes looks none up. Sharing keeps
   down the peak memory of the searches at a million notes, and the time of `other_edit`, whose
   refill would otherwise copy every text again while the old list is still shown.
4. **Memory follows what is shown.** A list whose stores hold half as much again as the texts it
   uses, or which reads from more than a few dozen stores, moves its texts to one store of its own:
   the memory of a long session of own edits and of other programs' rewrites (the `ListMemory`
   test).
5. **The full list kept** (`src/storage/note_source.h`). `NoteSource` keeps the last full list with
   the file's `PRAGMA data_version` read before it; while no other connection has committed since,
   the list is returned again instead of read again: `load_notes` and `search_all`.
6. **Own writes applied, when the engine confirms them.** Each write runs in an immediate
   transaction that reads back what it left. When the file changed by exactly that one row and no
   other program had written since the list was read, `NoteSource` changes a copy of the kept list
   in place: the copy's entries are copied and its texts shared, and the texts it adds are written
   after every text already in the store. After any other write the list is read again:
   `add_note`, `edit_note` and `delete_note`.
7. **One column object per statement, not per value.** `SQLite::Statement::getColumn` returns an
   object sharing the statement's ownership; the reading loop looks the three columns up once, and
   they read the current row whenever asked.
8. **The benchmark's own paint.** Each action is timed up to one synchronous paint of the visible
   rows, never a second paint from the window's frame timer.

The view is set up as the usual advice has it: one model reset per refill, no column resized to
its contents, texts converted for the visible cells only, and no copy of the whole result (the rows
are shared with the model). Rows are as tall as their notes; the view asks the height of every row
on screen after each refill, and only a note with a line break is laid out to answer it
(`src/window/list/row_height_delegate.h`): a row of one line is given one line's height.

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
