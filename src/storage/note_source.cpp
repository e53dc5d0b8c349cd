#include "note_source.h"

#include "known_row_finder.h"
#include "notebook_statements.h"

#include <algorithm>
#include <utility>

namespace {

// The row holding note `id`, if `rows` has it.
std::optional<std::size_t> row_of(const NoteRows& rows, std::int64_t id) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows.id(row) == id) {
            return row;
        }
    }
    return std::nullopt;
}

// `rows` with `note` inserted where the statements list it: after every note listed before it, so
// above the notes its order ties it with.
NoteRows with_note_inserted(const NoteRows& rows, const NoteRowView& note) {
    const auto place = static_cast<std::size_t>(
        std::ranges::partition_point(
            rows, [&](const NoteRowView& row) { return notebook_statements::listed_before(row, note); }) -
        rows.begin());
    NoteRows changed = NoteRows::sharing_texts_of(rows);
    changed.append_shared(rows, 0, place);
    changed.append(note.id, note.date, note.note);
    changed.append_shared(rows, place, rows.size());
    changed.release_sparse_blocks();
    return changed;
}

// `rows` with the text of note `id` changed; it keeps its place, since its date stays. Nothing when
// `rows` lacks the note: then `rows` was not the file's content.
std::optional<NoteRows> with_text_changed(const NoteRows& rows, std::int64_t id, std::string_view note) {
    const std::optional<std::size_t> found = row_of(rows, id);
    if (!found) {
        return std::nullopt;
    }
    NoteRows changed = NoteRows::sharing_texts_of(rows);
    changed.append_shared(rows, 0, *found);
    changed.append(id, rows.date(*found), note);
    changed.append_shared(rows, *found + 1, rows.size());
    changed.release_sparse_blocks();
    return changed;
}

// `rows` without note `id`; nothing when `rows` lacks it.
std::optional<NoteRows> without_note(const NoteRows& rows, std::int64_t id) {
    const std::optional<std::size_t> found = row_of(rows, id);
    if (!found) {
        return std::nullopt;
    }
    NoteRows changed = NoteRows::sharing_texts_of(rows);
    changed.append_shared(rows, 0, *found);
    changed.append_shared(rows, *found + 1, rows.size());
    changed.release_sparse_blocks();
    return changed;
}

} // namespace

template <typename Statement> NoteRows NoteSource::read_sharing_texts(Statement&& run) {
    NoteRows rows = NoteRows::sharing_texts_of(*full_list_);
    KnownRowFinder known(*full_list_);
    // Finding a row in the full list takes a few comparisons at places far apart in memory, which
    // costs more than copying its texts from the statement: the first rows, up to one in 64 of the
    // full list, are copied, so a search that finds few notes never looks for them. Past that,
    // rows are shared, where a second copy of their texts would cost memory and the rows found lie
    // close together in the full list.
    const std::size_t copied_before_sharing = full_list_->size() / 64;
    run([&](const NoteRowView& row) {
        if (rows.size() >= copied_before_sharing) {
            if (const std::optional<std::size_t> found = known.find(row)) {
                rows.append_shared(*full_list_, *found);
                return;
            }
        }
        rows.append(row.id, row.date, row.note);
    });
    return rows;
}

std::shared_ptr<const NoteRows> NoteSource::all_notes() {
    // Read before the statement runs, so a commit by another program in between makes the version
    // kept older than the rows, which costs a needless re-read at worst, never a stale list.
    // Reading it waits for another program's lock exactly as the statement would.
    const std::int64_t version = db_.data_version();
    if (full_list_version_ == version) {
        return full_list_;
    }
    NoteRows rows = read_sharing_texts([&](const NotebookDatabase::RowTaker& take_row) { db_.list_all(take_row); });
    // The list read replaces the kept one, which goes once nothing shows it: only the blocks the new
    // list uses much of stay.
    rows.release_sparse_blocks();
    full_list_ = std::make_shared<const NoteRows>(std::move(rows));
    full_list_version_ = version;
    return full_list_;
}

std::shared_ptr<const NoteRows> NoteSource::search(const std::string& match_expression) {
    // A search's rows keep the full list's blocks alive only as long as the full list does: it is
    // kept here, and the found rows go at the next refill.
    return std::make_shared<const NoteRows>(read_sharing_texts(
        [&](const NotebookDatabase::RowTaker& take_row) { db_.search(match_expression, take_row); }));
}

// Each write: the full list is unknown from before the write until its change is applied, so a
// failure on the way (a write that may have reached the file, a list that could not be changed)
// leaves it unknown, and the next all_notes() reads it again. So does an edit refused or a delete that
// changed no note, or one of a note the list lacks: the list was then not the file's content.

void NoteSource::insert(const std::string& date, const std::string& note) {
    const std::optional<std::int64_t> version = std::exchange(full_list_version_, std::nullopt);
    const std::int64_t id = db_.insert(date, note);
    if (version) {
        keep_full_list(with_note_inserted(*full_list_, {id, date, note}), *version);
    }
}

EditResult NoteSource::update_text(std::int64_t id, const std::string& edited_from, const std::string& note) {
    const std::optional<std::int64_t> version = std::exchange(full_list_version_, std::nullopt);
    const EditResult result = db_.update_text(id, edited_from, note);
    if (result == EditResult::written && version) {
        keep_full_list(with_text_changed(*full_list_, id, note), *version);
    }
    return result;
}

void NoteSource::remove(std::int64_t id) {
    const std::optional<std::int64_t> version = std::exchange(full_list_version_, std::nullopt);
    if (db_.remove(id) != 0 && version) {
        keep_full_list(without_note(*full_list_, id), *version);
    }
}

void NoteSource::keep_full_list(std::optional<NoteRows> changed, std::int64_t version) {
    if (changed) {
        full_list_ = std::make_shared<const NoteRows>(std::move(*changed));
        full_list_version_ = version;
    }
}
