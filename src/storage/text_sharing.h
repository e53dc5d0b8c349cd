#pragma once

#include "note_rows.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Appends rows read from a statement, pointing at the texts of a list already in memory when that
// list holds the very same row, and copying them otherwise.
//
// Why: a search returns a part of the full list, and a re-read after another program's write
// returns nearly all of it again. Sharing those texts instead of copying them keeps one copy of
// each note in memory (a million notes hold about 200 MB of text) and spares the copy itself.
// Sharing is decided by comparing the bytes, so it never depends on the known list being current:
// a row is shared only when its id, date and note are exactly those the statement returned.
class TextSharing {
public:
    // `known` may be null (nothing to share) and must outlive this object.
    explicit TextSharing(const NoteRows* known) : known_(known) {}

    void append(NoteRows& rows, std::int64_t id, std::string_view date, std::string_view note);

private:
    std::optional<std::size_t> find(std::int64_t id, std::string_view date, std::string_view note);
    // Moves run_start_ to the first known row not newer than `date`.
    void skip_newer_than(std::string_view date);
    std::optional<std::size_t> find_in_run(std::size_t from, std::int64_t id, std::string_view date,
                                           std::string_view note) const;

    const NoteRows* known_;
    // Both lists come newest first. `run_start_` is the first known row not newer than the last row
    // read; `next_` the known row after the last one shared, where the next row usually is.
    std::size_t run_start_ = 0;
    std::size_t next_ = 0;
};
