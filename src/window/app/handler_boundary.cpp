/*
 * Joins an action's name and its error message into one flushed line on standard error.
 */
#include "app/handler_boundary.h"

#include <cstdio>
#include <string>

void report_failed_action(std::string_view action, std::string_view message) noexcept {
    // One line per failure, whatever the message holds.
    std::string line;
    try {
        line.append("notebook: ").append(action).append(" failed: ").append(message);
        for (char& c : line) {
            // A message "disk\nfull" comes out as "disk full"; the only line break is appended
            // afterwards.
            if (c == '\n' || c == '\r') {
                c = ' ';
            }
        }
        line += '\n';
    } catch (...) {
        line = "notebook: an action failed\n";
    }
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}
