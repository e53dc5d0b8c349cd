#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <string_view>

// Whether `line` is the one line the program writes on the standard error stream when the handler
// `action` fails with the engine's primary result code `code`: the code, and the engine's own
// message for it, taken from the engine rather than written here.
inline testing::AssertionResult reports_failure(std::string_view line, std::string_view action, int code) {
    const std::string start = "notebook: " + std::string(action) + " failed: ";
    const std::string carried = std::string(sqlite3_errstr(code)) + " (SQLite code " + std::to_string(code) + ",";
    if (line.substr(0, start.size()) != start) {
        return testing::AssertionFailure() << "does not start with \"" << start << "\": " << line;
    }
    if (line.find(carried) == std::string_view::npos) {
        return testing::AssertionFailure() << "does not carry \"" << carried << "\": " << line;
    }
    return testing::AssertionSuccess();
}
