/*
 * Compares two row lists while ignoring order among ties. It cuts the returned rows into runs that
 * the statements' order does not separate, sorts each run by id in both lists, and then compares
 * position by position. The lists are taken by value because they are sorted in place.
 */
#pragma once

#include "note_row.h"
#include "note_rows.h"
#include "notebook_statements.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

// Whether `shown` holds the rows `returned` by a reading statement, in its order where that order is
// defined: notes the statements' order ties (the same date) may come in any order.
inline testing::AssertionResult same_rows_in_statement_order(std::vector<NoteRow> shown,
                                                             std::vector<NoteRow> returned) {
    // Equal sizes let positions worked out from `returned` index `shown` as well.
    if (shown.size() != returned.size()) {
        return testing::AssertionFailure() << shown.size() << " rows shown, " << returned.size() << " returned";
    }
    const auto by_id = [](const NoteRow& left, const NoteRow& right) { return left.id < right.id; };
    for (std::size_t first = 0; first < returned.size();) {
        std::size_t end = first + 1;
        const auto view = [](const NoteRow& row) { return NoteRowView{row.id, row.date, row.note}; };
        // A run ends at the first row that its first row must precede: dates A, A, B give the runs
        // 0 to 1 and 2 alone. This relies on `returned` already being in statement order.
        while (end < returned.size() &&
               !notebook_statements::listed_before(view(returned[first]), view(returned[end]))) {
            ++end;
        }
        const auto begin_at = [first](std::vector<NoteRow>& rows) { return rows.begin() + static_cast<long>(first); };
        const auto end_at = [end](std::vector<NoteRow>& rows) { return rows.begin() + static_cast<long>(end); };
        // Only positions inside the run are reordered, so a row shown in another date's run still
        // fails the comparison.
        std::sort(begin_at(shown), end_at(shown), by_id);
        std::sort(begin_at(returned), end_at(returned), by_id);
        for (std::size_t row = first; row < end; ++row) {
            if (!(shown[row] == returned[row])) {
                return testing::AssertionFailure()
                       << "row " << row << ": shown {" << shown[row].id << ", " << shown[row].date << ", "
                       << shown[row].note << "}, returned {" << returned[row].id << ", " << returned[row].date << ", "
                       << returned[row].note << "}";
            }
        }
        first = end;
    }
    return testing::AssertionSuccess();
}
