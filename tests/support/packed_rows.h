#pragma once

#include "note_row.h"
#include "note_rows.h"

#include <vector>

// Plain rows packed as a reading statement would have returned them, in the same order.
inline NoteRows packed_rows(const std::vector<NoteRow>& rows) {
    NoteRows packed;
    for (const NoteRow& row : rows) {
        packed.append(row.id, row.date, row.note);
    }
    return packed;
}
