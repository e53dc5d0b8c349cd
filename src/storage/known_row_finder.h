#pragma once

#include "note_rows.h"

#include <cstddef>
#include <optional>

// Finds each row a statement returns in a list read earlier, when that list holds the very same row
// (id, date and note byte for byte), so that the row can share its texts instead of copying them.
//
// Why: a search returns a part of the full list, and a re-read after another program's write
// returns nearly all of it again. Sharing those texts keeps one copy of each note in memory (a
// million notes hold about 200 MB of text) and spares the copy itself. Rows are compared by their
// bytes, so the answer never depends on the earlier list being current.
class KnownRowFinder {
public:
    // `known` must outlive this object.
    explicit KnownRowFinder(const NoteRows& known) : known_(known) {}

    // The row of `known` equal to `row`, if there is one. Rows must be asked for in the order the
    // statements list them (see notebook_statements::list_order), as they come from a statement.
    std::optional<std::size_t> find(const NoteRowView& row);

private:
    // Moves run_start_ to the first known row that the statements' order does not put before `row`.
    void skip_rows_listed_before(const NoteRowView& row);
    std::optional<std::size_t> find_among_ties(std::size_t from, const NoteRowView& row) const;

    const NoteRows& known_;
    // Both lists are in the statements' order. `run_start_` is the first known row not listed before
    // the last row asked for; `next_` the known row after the last one found, where the next row
    // asked for usually is.
    std::size_t run_start_ = 0;
    std::size_t next_ = 0;
};
