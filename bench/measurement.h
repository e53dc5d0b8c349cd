#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One thing a user does, measured twice in the same run: as the engine alone does it (the floor)
// and as the program does it. `prepare_*` sets the stage and is not timed.
struct BenchCase {
    std::string name;
    std::function<void()> prepare_floor;
    std::function<std::size_t()> floor; // returns the rows the statement yielded
    std::function<void()> prepare_program;
    std::function<void()> program;
    // After the program's run: how many rows the list must show, given the floor's rows of the run.
    std::function<std::size_t(std::size_t floor_rows)> expected_rows;
    std::function<std::size_t()> shown_rows;
    // The program's peak resident size in its last run, where the program ran in a process of its
    // own; otherwise this process's own peak is taken.
    std::function<std::int64_t()> program_peak_bytes = nullptr;
};

struct CaseResult {
    std::string name;
    std::size_t rows = 0;
    int runs = 0;
    // Medians of wall-clock time, what the user waits, and of the thread's processor time, which a
    // busy machine disturbs less.
    double floor_ms = 0;
    double program_ms = 0;
    double floor_cpu_ms = 0;
    double program_cpu_ms = 0;
    // The median over runs of program / floor within the same run. Floor and program of one run
    // follow each other within a second, so a load that comes and goes on a shared machine
    // disturbs this less than the ratio of the two medians.
    double paired_ratio = 0;
    std::int64_t floor_peak_bytes = 0;
    std::int64_t program_peak_bytes = 0;
    // Resident size once the program's last run has finished and the window has settled.
    std::int64_t program_resident_bytes = 0;
};

double median(std::vector<double> values);

// Runs floor and program alternately, `warmup` times unrecorded and then `runs` times, and checks
// after every run that the list shows what the engine returned. Throws when it does not. `settle`
// lets the program finish what its last run queued before the resident size is read.
CaseResult measure(const BenchCase& bench_case, int warmup, int runs, const std::function<void()>& settle);
