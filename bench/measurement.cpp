/*
 * Times the two sides of a case in turn and reduces the runs to medians. For each side measure
 * prepares, resets the peak, times the action and then reads the peak; that order keeps the
 * preparation out of the figures. A run's row counts are compared before its times are recorded.
 */
#include "measurement.h"

#include "process_memory.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>

namespace {

struct Timing {
    double wall_ms;
    double cpu_ms;
};

// Counts the calling thread alone: work done by other threads, or by a process the action starts
// and waits for, is not in it.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The processor clock is read outside the two wall-clock reads, so reading it adds nothing to the
// wall time.
template <typename Action> Timing timed(Action&& action) {
    const double cpu_begin = thread_cpu_ms();
    const auto begin = std::chrono::steady_clock::now();
    action();
    const auto end = std::chrono::steady_clock::now();
    const double cpu_end = thread_cpu_ms();
    return {std::chrono::duration<double, std::milli>(end - begin).count(), cpu_end - cpu_begin};
}

} // namespace

// Takes a copy because it sorts. {5, 1, 3} gives 3, and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    if (values.empty()) {
        throw std::invalid_argument("median of no values");
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

CaseResult measure(const BenchCase& bench_case, int warmup, int runs, const std::function<void()>& settle) {
    CaseResult result;
    result.name = bench_case.name;
    result.runs = runs;
    std::vector<Timing> floor_times;
    std::vector<Timing> program_times;
    for (int run = 0; run < warmup + runs; ++run) {
        std::size_t floor_rows = 0;
        if (bench_case.prepare_floor) {
            bench_case.prepare_floor();
        }
        process_memory::reset_peak();
        const Timing floor_time = timed([&] { floor_rows = bench_case.floor(); });
        const std::int64_t floor_peak = process_memory::peak_bytes();

        if (bench_case.prepare_program) {
            bench_case.prepare_program();
        }
        process_memory::reset_peak();
        const Timing program_time = timed(bench_case.program);
        const std::int64_t program_peak =
            bench_case.program_peak_bytes ? bench_case.program_peak_bytes() : process_memory::peak_bytes();

        // Asked only after the program has run, since a case may count the stored notes at this
        // point, including the one just added or removed.
        const std::size_t expected = bench_case.expected_rows(floor_rows);
        const std::size_t shown = bench_case.shown_rows();
        if (shown != expected) {
            throw std::runtime_error(bench_case.name + ": the list shows " + std::to_string(shown) +
                                     " rows, the engine returned " + std::to_string(expected));
        }
        // Warm-up runs are skipped only here, so their row counts are checked like the others.
        // With no recorded run, median would throw below.
        if (run < warmup) {
            continue;
        }
        floor_times.push_back(floor_time);
        program_times.push_back(program_time);
        result.rows = shown;
        // Peaks keep the largest value over the recorded runs, unlike the times, which become
        // medians.
        result.floor_peak_bytes = std::max(result.floor_peak_bytes, floor_peak);
        result.program_peak_bytes = std::max(result.program_peak_bytes, program_peak);
    }
    const auto medians = [](const std::vector<Timing>& timings, double Timing::*field) {
        std::vector<double> values;
        values.reserve(timings.size());
        for (const Timing& timing : timings) {
            values.push_back(timing.*field);
        }
        return median(std::move(values));
    };
    settle();
    result.program_resident_bytes = process_memory::resident_bytes();
    result.floor_ms = medians(floor_times, &Timing::wall_ms);
    result.program_ms = medians(program_times, &Timing::wall_ms);
    result.floor_cpu_ms = medians(floor_times, &Timing::cpu_ms);
    std::vector<double> ratios;
    ratios.reserve(floor_times.size());
    for (std::size_t run = 0; run < floor_times.size(); ++run) {
        // Both vectors grow in the same iteration, so one index means one run. Floors of 10, 40,
        // 10 ms and program times of 20, 60, 30 ms give ratios 2, 1.5, 3 and a median of 2, while
        // the two medians, 30 and 10, would give 3.
        ratios.push_back(program_times[run].wall_ms / floor_times[run].wall_ms);
    }
    result.paired_ratio = median(std::move(ratios));
    result.program_cpu_ms = medians(program_times, &Timing::cpu_ms);
    return result;
}
