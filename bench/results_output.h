#pragma once

#include "measurement.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct NotebookSize {
    std::size_t notes = 0;
    std::int64_t note_text_bytes = 0;
};

// The results of one notebook size as a table on the terminal.
void print_table(const NotebookSize& size, const std::vector<CaseResult>& results);

// Writes the results as CSV: a new file with its heading, or rows added to an existing one (a new
// or empty file gets the heading first).
void write_csv(const std::string& path, bool append, const NotebookSize& size, const std::vector<CaseResult>& results);
