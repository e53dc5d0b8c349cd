#include "process_memory.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace process_memory {

void reset_peak() {
    // Writing 5 to clear_refs resets the kernel's high-water mark of the resident set.
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
    if (!clear_refs.flush()) {
        throw std::runtime_error("cannot reset the peak resident size through /proc/self/clear_refs");
    }
}

std::int64_t peak_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    throw std::runtime_error("no VmHWM line in /proc/self/status");
}

} // namespace process_memory
