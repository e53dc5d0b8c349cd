#include "own_write.h"

namespace {

std::optional<std::size_t> row_of(const NoteRows& rows, std::int64_t id) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows.id(row) == id) {
            return row;
        }
    }
    return std::nullopt;
}

// Where the list-all statement's ORDER BY date DESC puts a note of `date`: after every newer note.
// Dates compare as the engine compares text, byte by byte.
std::size_t place_of(const NoteRows& rows, const std::string& date) {
    std::size_t row = 0;
    while (row < rows.size() && rows.date(row) > date) {
        ++row;
    }
    return row;
}

} // namespace

std::optional<NoteRows> apply_own_write(const NoteRows& rows, const OwnWrite& write) {
    NoteRows changed;
    if (write.kind == OwnWrite::Kind::insert) {
        const std::size_t place = place_of(rows, write.date);
        changed.append_shared(rows, 0, place);
        changed.append(write.id, write.date, write.note);
        changed.append_shared(rows, place, rows.size());
        return changed;
    }
    const std::optional<std::size_t> found = row_of(rows, write.id);
    if (!found) {
        return std::nullopt;
    }
    changed.append_shared(rows, 0, *found);
    if (write.kind == OwnWrite::Kind::update) {
        changed.append(write.id, rows.date(*found), write.note);
    }
    changed.append_shared(rows, *found + 1, rows.size());
    return changed;
}
