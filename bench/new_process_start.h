#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

// A start as a user sees it, in a new process: the program opening its notebook and showing the
// window with the filled list painted, against the engine alone opening the file and running the
// list-all statement. Both are this benchmark started again with an option of its own, so both pay
// the same for starting a process and loading its libraries, and each ends with _exit as soon as it
// is done: a user waits for the window, not for a process to end.
namespace new_process_start {

// What a started process reported: the rows it read or shows, and its peak resident size.
struct Started {
    std::size_t rows = 0;
    std::int64_t peak_bytes = 0;
};

// In the parent, each waits for its process to end.
Started window(const std::filesystem::path& home);
Started engine(const std::filesystem::path& notebook);

// In a started process: does what its options ask, writes what it reports to the standard output and
// ends the process. Returns only when the options ask for neither.
void run_if_asked(int argc, char* argv[]);

} // namespace new_process_start
