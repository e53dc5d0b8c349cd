#pragma once

#include <charconv>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>

// Whether `errors`, what the program wrote on its standard error stream, is exactly the one line the
// program writes when the handler `action` fails:
//
//   notebook: <action> failed: <the engine's message> (SQLite code <primary>, extended <extended>)
//
// With `code`, the primary result code must be that one; with `extended`, the extended code too.
// Without them any engine code will do, as long as the extended code belongs to the primary one.
// The message is taken as the engine words it, which differs between its releases and with what it
// found (a damaged full-text index is "database disk image is malformed" in one release and
// "fts5: corruption found reading blob ..." in another): it only has to be there.
inline testing::AssertionResult reports_failure(std::string_view errors, std::string_view action,
                                                std::optional<int> code = std::nullopt,
                                                std::optional<int> extended = std::nullopt) {
    if (!errors.ends_with('\n') || errors.find('\n') != errors.size() - 1) {
        return testing::AssertionFailure() << "not one whole line: \"" << errors << '"';
    }
    const std::string_view line = errors.substr(0, errors.size() - 1);
    const std::string start = "notebook: " + std::string(action) + " failed: ";
    if (!line.starts_with(start)) {
        return testing::AssertionFailure() << "does not start with \"" << start << "\": " << line;
    }
    const std::size_t codes_at = line.rfind(" (SQLite code ");
    int primary = -1;
    int extended_seen = -1;
    if (codes_at != std::string_view::npos) {
        std::string_view codes = line.substr(codes_at + 14);
        const auto [after_primary, primary_error] = std::from_chars(codes.data(), codes.data() + codes.size(), primary);
        codes.remove_prefix(static_cast<std::size_t>(after_primary - codes.data()));
        if (primary_error == std::errc() && codes.starts_with(", extended ")) {
            codes.remove_prefix(11);
            const auto [after_extended, extended_error] =
                std::from_chars(codes.data(), codes.data() + codes.size(), extended_seen);
            codes.remove_prefix(static_cast<std::size_t>(after_extended - codes.data()));
            if (extended_error != std::errc() || codes != ")") {
                extended_seen = -1;
            }
        }
    }
    if (codes_at == std::string_view::npos || codes_at <= start.size() || extended_seen < 0 ||
        (extended_seen & 0xFF) != primary) {
        return testing::AssertionFailure() << "does not end with the engine's message and \"(SQLite code N, "
                                              "extended M)\" for a code M of N: "
                                           << line;
    }
    if (code && primary != *code) {
        return testing::AssertionFailure()
               << "does not carry the SQLite code " << *code << " (" << sqlite3_errstr(*code) << "): " << line;
    }
    if (extended && extended_seen != *extended) {
        return testing::AssertionFailure() << "does not carry the extended code " << *extended << ": " << line;
    }
    return testing::AssertionSuccess();
}
