#pragma once

#include <chrono>

// How long an operation may take in a test. Sanitizer builds run our code several times slower,
// so their budget is wider; the plain build holds the real figure.
inline constexpr std::chrono::milliseconds time_budget(std::chrono::milliseconds plain_build) {
#ifdef NOTEBOOK_SANITIZED
    return plain_build * 5;
#else
    return plain_build;
#endif
}
