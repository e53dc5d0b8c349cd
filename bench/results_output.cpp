/*
 * Turns the measured cases of one notebook size into a terminal table and CSV rows. Both writers
 * convert bytes and divide program by floor through the same helpers, so their figures differ only
 * in rounding. No state is kept between calls: when appending, the file on disk decides whether a
 * heading is due.
 */
#include "results_output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

constexpr double mebibyte = 1024.0 * 1024.0;

double megabytes(std::int64_t bytes) {
    return static_cast<double>(bytes) / mebibyte;
}

// 12 ms over a floor of 8 ms gives 1.5; a floor of zero gives 0 instead of a division by zero.
double ratio(double program, double floor) {
    return floor > 0 ? program / floor : 0;
}

} // namespace

void print_table(const NotebookSize& size, const std::vector<CaseResult>& results) {
    std::printf("\n%zu notes, %.1f MB of note text\n", size.notes, megabytes(size.note_text_bytes));
    std::printf("%-12s %9s %5s %11s %12s %7s %7s %9s %9s\n", "case", "rows", "runs", "floor ms", "program ms", "ratio",
                "paired", "peak MB", "after MB");
    for (const CaseResult& result : results) {
        std::printf("%-12s %9zu %5d %11.2f %12.2f %7.3f %7.3f %9.1f %9.1f\n", result.name.c_str(), result.rows,
                    result.runs, result.floor_ms, result.program_ms, ratio(result.program_ms, result.floor_ms),
                    result.paired_ratio, megabytes(result.program_peak_bytes),
                    megabytes(result.program_resident_bytes));
    }
    std::fflush(stdout);
}

void write_csv(const std::string& path, bool append, const NotebookSize& size, const std::vector<CaseResult>& results) {
    // The order matters: file_size throws for a missing file, so exists is asked first.
    const bool fresh = !append || !std::filesystem::exists(path) || std::filesystem::file_size(path) == 0;
    std::ofstream csv(path, fresh ? std::ios::trunc : std::ios::app);
    if (fresh) {
        // The names here must keep the order of the values in the row format below.
        csv << "notes,case,rows,runs,floor_ms,program_ms,ratio,paired_ratio,floor_cpu_ms,program_cpu_ms,cpu_ratio,"
               "floor_peak_mb,"
               "program_peak_mb,program_resident_mb,note_text_mb\n";
    }
    char line[256];
    for (const CaseResult& result : results) {
        std::snprintf(line, sizeof line, "%zu,%s,%zu,%d,%.3f,%.3f,%.4f,%.4f,%.3f,%.3f,%.4f,%.1f,%.1f,%.1f,%.1f\n",
                      size.notes, result.name.c_str(), result.rows, result.runs, result.floor_ms, result.program_ms,
                      ratio(result.program_ms, result.floor_ms), result.paired_ratio, result.floor_cpu_ms,
                      result.program_cpu_ms, ratio(result.program_cpu_ms, result.floor_cpu_ms),
                      megabytes(result.floor_peak_bytes), megabytes(result.program_peak_bytes),
                      megabytes(result.program_resident_bytes), megabytes(size.note_text_bytes));
        csv << line;
    }
    // A failed open also ends here, since the stream stays failed through the writes.
    if (!csv.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}
