#pragma once

#include "note_rows.h"
#include "own_write.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The full list as the list-all statement last returned it, and this program's own writes since.
//
// Why: returning to all notes (clearing the search, the last Backspace, every add, edit and delete)
// would read and sort every note again, about a second at a million notes. When no other
// connection has committed since the list was read, which the engine's data version tells, the
// file holds exactly that list with this program's own writes applied, and the statement would
// return nothing else.
class KnownFullList {
public:
    // `rows` were read by a list-all statement that started after the data version was `version`.
    void remember(std::shared_ptr<const NoteRows> rows, std::int64_t version);

    // The full list as the statement would return it now, given the data version now; null when
    // it is not known.
    std::shared_ptr<const NoteRows> at_version(std::int64_t version);

    // A committed write of this program's own, to be applied on the next reuse.
    void written(OwnWrite write) noexcept;
    // A write whose outcome is not known (it failed): the list must be read again.
    void forget();

    // The last full list read, current or not: its texts can still be shared by rows that
    // compare equal (see TextSharing).
    const NoteRows* texts() const { return rows_.get(); }

private:
    std::shared_ptr<const NoteRows> rows_;
    // Set while rows_ plus pending_ is known to be the file's content at this data version.
    std::optional<std::int64_t> version_;
    std::vector<OwnWrite> pending_;
};
