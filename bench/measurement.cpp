#include "measurement.h"

#include "process_memory.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

template <typename Action> double elapsed_ms(Action&& action) {
    const auto begin = std::chrono::steady_clock::now();
    action();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - begin).count();
}

} // namespace

double median(std::vector<double> values) {
    if (values.empty()) {
        throw std::invalid_argument("median of no values");
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

CaseResult measure(const BenchCase& bench_case, int warmup, int runs) {
    CaseResult result{bench_case.name, 0, runs, 0, 0, 0, 0};
    std::vector<double> floor_times;
    std::vector<double> program_times;
    for (int run = 0; run < warmup + runs; ++run) {
        std::size_t floor_rows = 0;
        if (bench_case.prepare_floor) {
            bench_case.prepare_floor();
        }
        process_memory::reset_peak();
        const double floor_time = elapsed_ms([&] { floor_rows = bench_case.floor(); });
        const std::int64_t floor_peak = process_memory::peak_bytes();

        if (bench_case.prepare_program) {
            bench_case.prepare_program();
        }
        process_memory::reset_peak();
        const double program_time = elapsed_ms(bench_case.program);
        const std::int64_t program_peak = process_memory::peak_bytes();

        const std::size_t expected = bench_case.expected_rows(floor_rows);
        const std::size_t shown = bench_case.shown_rows();
        if (shown != expected) {
            throw std::runtime_error(bench_case.name + ": the list shows " + std::to_string(shown) +
                                     " rows, the engine returned " + std::to_string(expected));
        }
        if (run < warmup) {
            continue;
        }
        floor_times.push_back(floor_time);
        program_times.push_back(program_time);
        result.rows = shown;
        result.floor_peak_bytes = std::max(result.floor_peak_bytes, floor_peak);
        result.program_peak_bytes = std::max(result.program_peak_bytes, program_peak);
    }
    result.floor_ms = median(floor_times);
    result.program_ms = median(program_times);
    return result;
}
