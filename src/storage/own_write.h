#pragma once

#include "note_rows.h"

#include <cstdint>
#include <optional>
#include <string>

// One committed write of this program's own, as it changes the full list.
//
// Why: after this program's own insert, edit or delete, and nobody else's, the full list differs
// from the one already in memory by exactly that write. Making the new list from the old one
// takes one pass over the rows' small entries, sharing every text but the written one, where
// reading the list again takes the engine's whole sort and a copy of every text.
struct OwnWrite {
    enum class Kind { insert, update, remove };
    Kind kind;
    std::int64_t id;
    std::string date; // for an insert
    std::string note; // for an insert or an update
};

// `rows` newest first, with `write` applied as the statements would show it: an inserted note goes
// above every note of its date or older; an edit keeps the note's place. Nothing when `rows` does
// not hold the note an edit or a delete changed: then `rows` was not the file's content.
std::optional<NoteRows> apply_own_write(const NoteRows& rows, const OwnWrite& write);
