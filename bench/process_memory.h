#pragma once

#include <cstdint>

// The process's resident memory as Linux reports it in /proc/self.
namespace process_memory {

// Starts a new peak: from now on the peak counts from the current resident size.
void reset_peak();

// The highest resident size since the last reset (or since start), in bytes.
std::int64_t peak_bytes();

// The resident size now, in bytes.
std::int64_t resident_bytes();

} // namespace process_memory
