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

namespace {

// One "Name:   123 kB" line of /proc/self/status, in bytes.
std::int64_t status_bytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0) {
            return std::stoll(line.substr(name.size() + 1)) * 1024;
        }
    }
    throw std::runtime_error("no " + name + " line in /proc/self/status");
}

} // namespace

std::int64_t peak_bytes() {
    return status_bytes("VmHWM");
}

std::int64_t resident_bytes() {
    return status_bytes("VmRSS");
}

} // namespace process_memory
