// In a driver or the benchmark, which run without a test around them, an unexpected dialog means
// the action did not do its work: it is printed and the process ends with status 3.
#include "scripted_dialogs.h"

#include <cstdio>
#include <cstdlib>

void report_unexpected_dialog(const std::string& description) {
    std::fprintf(stderr, "%s\n", description.c_str());
    std::fflush(stderr);
    std::exit(3);
}
