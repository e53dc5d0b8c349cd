/*
 * Walks the keys of list_order in turn, once to write them out as SQL text and once to compare two
 * rows in memory until a key differs.
 */
#include "notebook_statements.h"

#include "note_rows.h"

#include <compare>
#include <stdexcept>

namespace notebook_statements {

namespace {

std::strong_ordering compare_column(std::string_view column, const NoteRowView& first, const NoteRowView& second) {
    if (column == "id") {
        return first.id <=> second.id;
    }
    if (column == "date") {
        return first.date <=> second.date;
    }
    if (column == "note") {
        return first.note <=> second.note;
    }
    // order_by() does not check column names, so a wrong key shows here only when a comparison
    // reaches it.
    throw std::logic_error("the list order names a column a note row does not have: " + std::string(column));
}

} // namespace

std::string order_by(std::string_view table_alias) {
    std::string clause = "ORDER BY ";
    for (const SortKey& key : list_order) {
        // Finds the first key by its address, so `key` must stay a reference: a copy would put a
        // comma before it.
        if (&key != list_order.data()) {
            clause += ", ";
        }
        clause.append(table_alias).append(key.column);
        if (key.descending) {
            clause += " DESC";
        }
    }
    return clause;
}

bool listed_before(const NoteRowView& first, const NoteRowView& second) {
    for (const SortKey& key : list_order) {
        const std::strong_ordering order = compare_column(key.column, first, second);
        if (std::is_neq(order)) {
            // Under date descending, 2024-02-01 against 2024-01-10 is greater, hence listed first.
            return key.descending ? std::is_gt(order) : std::is_lt(order);
        }
    }
    return false;
}

} // namespace notebook_statements
