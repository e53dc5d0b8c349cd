#include "note_source.h"

#include "notebook_statements.h"
#include "storage_error.h"

#include <algorithm>
#include <utility>

namespace {

// The row holding note `id`, if `rows` has it.
std::optional<std::size_t> row_of(const NoteRows& rows, std::int64_t id) {
    const auto found = std::ranges::find(rows, id, &NoteRowView::id);
    return found == rows.end() ? std::nullopt : std::optional(static_cast<std::size_t>(found - rows.begin()));
}

// Finds the rows a statement returns in a list of the list-all statement's, where it holds the very
// same row (id, date and note, byte for byte), walking forward as both go in the statements' order.
class KnownRows {
public:
    explicit KnownRows(const NoteRows& known) : known_(known) {}

    std::optional<std::size_t> find(const NoteRowView& row) {
        skip_rows_listed_before(row);
        // Rows of one date come in no defined order: a few are looked at, from the last one found and
        // from the start of the date's run.
        for (const std::size_t from : {next_, run_start_}) {
            for (std::size_t at = std::max(from, run_start_); at < known_.size() && at < from + rows_looked_at; ++at) {
                const NoteRowView candidate = known_[at];
                if (listed_before(row, candidate)) {
                    break;
                }
                if (candidate == row) {
                    next_ = at + 1;
                    return at;
                }
            }
        }
        return std::nullopt;
    }

private:
    static constexpr std::size_t rows_looked_at = 64;
    static bool listed_before(const NoteRowView& first, const NoteRowView& second) {
        return notebook_statements::listed_before(first, second);
    }

    // Moves run_start_ to the first known row the order does not put before `row`: galloping ahead,
    // then halving, so that a search that finds a few rows far apart costs a few comparisons a row.
    void skip_rows_listed_before(const NoteRowView& row) {
        std::size_t before = run_start_;
        if (before >= known_.size() || !listed_before(known_[before], row)) {
            return;
        }
        std::size_t step = 1;
        std::size_t ahead = before + step;
        while (ahead < known_.size() && listed_before(known_[ahead], row)) {
            before = ahead;
            step *= 2;
            ahead = before + step;
        }
        std::size_t not_before = std::min(ahead, known_.size());
        while (not_before - before > 1) {
            const std::size_t middle = before + (not_before - before) / 2;
            (listed_before(known_[middle], row) ? before : not_before) = middle;
        }
        run_start_ = not_before;
    }

    const NoteRows& known_;
    std::size_t run_start_ = 0; // the first known row not listed before the last row asked for
    std::size_t next_ = 0;      // the known row after the last one found
};

} // namespace

std::shared_ptr<const NoteRows> NoteSource::all_notes() {
    const bool just_written = std::exchange(just_written_, false);
    // Read before the statement runs, so a commit by another program in between makes the version
    // kept older than the rows, which costs a needless re-read at worst, never a stale list.
    // Reading it waits for another program's lock exactly as the statement would.
    std::int64_t version = 0;
    try {
        version = db_.data_version();
    } catch (const StorageError&) {
        // Right after an own write the kept list is the file as that write's transaction left it:
        // a version that cannot be read then is no reason to show anything older.
        if (just_written) {
            return full_list_;
        }
        throw;
    }
    if (full_list_version_ == version) {
        return full_list_;
    }
    // Read again after another program's write, most rows are the very ones kept: they share the
    // kept list's texts. A list left using little of them (another program rewrote most notes) moves
    // its texts to a store of its own.
    auto rows = std::make_shared<NoteRows>(
        read_sharing_texts([&](const NotebookDatabase::RowTaker& take_row) { db_.list_all(take_row); }));
    rows->let_go_of_unused_texts();
    full_list_ = std::move(rows);
    full_list_version_ = version;
    return full_list_;
}

std::shared_ptr<const NoteRows> NoteSource::search(const std::string& match_expression) {
    // A search's rows are mostly the kept list's: they share its texts, which at a million notes
    // spares a search of most of them hundreds of megabytes and the time to copy them. The search's
    // rows go at the next refill, so they keep the kept list's texts no longer than it does.
    return std::make_shared<const NoteRows>(read_sharing_texts(
        [&](const NotebookDatabase::RowTaker& take_row) { db_.search(match_expression, take_row); }));
}

template <typename Statement> NoteRows NoteSource::read_sharing_texts(Statement&& run) {
    NoteRows rows = NoteRows::sharing_texts_of(*full_list_);
    // The list read last is the best guess of this one's length: no growing on the way.
    rows.reserve(full_list_->size() + full_list_->size() / 16);
    KnownRows known(*full_list_);
    // Finding a row in the kept list costs a few comparisons at places far apart in memory, more than
    // copying its texts: the first rows, up to one in 64 of the kept list, are copied, so that a search
    // that finds few notes never looks for them.
    const std::size_t copied_before_sharing = full_list_->size() / 64;
    run([&](const NoteRowView& row) {
        if (rows.size() >= copied_before_sharing) {
            if (const std::optional<std::size_t> found = known.find(row)) {
                rows.append_row_of(*full_list_, *found);
                return;
            }
        }
        rows.append(row.id, row.date, row.note);
    });
    return rows;
}

template <typename Change> WriteResult NoteSource::keep_changed(const OwnWrite& written, Change&& change) {
    // Unknown from the write on, unless it is applied below: a failure on the way leaves the list to
    // be read again.
    const std::optional<std::int64_t> version = std::exchange(full_list_version_, std::nullopt);
    if (written.result != WriteResult::written || !written.exact || version != written.data_version) {
        return written.result;
    }
    // The list may be shown while it is changed: the change goes to a copy, which shares the texts.
    auto changed = std::make_shared<NoteRows>(*full_list_);
    if (!change(*changed)) {
        return written.result; // the list lacked the note: it was not the file's content after all
    }
    full_list_ = std::move(changed);
    full_list_version_ = version;
    just_written_ = true;
    return written.result;
}

WriteResult NoteSource::insert(const std::string& date, const std::string& note) {
    // After every note the statements list before it, so above the notes its order ties it with. The
    // place found by comparing bytes is the engine's only where the engine compares dates as bytes:
    // the write confirms it against the neighbours as the engine compares them.
    const NoteRowView added{0, date, note};
    const auto place = static_cast<std::size_t>(
        std::ranges::partition_point(
            *full_list_, [&](const NoteRowView& row) { return notebook_statements::listed_before(row, added); }) -
        full_list_->begin());
    Neighbours around;
    if (place > 0) {
        around.above = full_list_->id(place - 1);
    }
    if (place < full_list_->size()) {
        around.below = full_list_->id(place);
    }
    const OwnWrite written = db_.insert(date, note, around);
    return keep_changed(written, [&](NoteRows& rows) {
        rows.insert(place, written.id, date, note);
        return true;
    });
}

WriteResult NoteSource::update_text(std::int64_t id, const std::string& edited_from, const std::string& note) {
    return keep_changed(db_.update_text(id, edited_from, note), [&](NoteRows& rows) {
        // The note keeps its place: its date stays.
        const std::optional<std::size_t> row = row_of(rows, id);
        if (row) {
            rows.set_note(*row, note);
        }
        return row.has_value();
    });
}

WriteResult NoteSource::remove(std::int64_t id) {
    return keep_changed(db_.remove(id), [&](NoteRows& rows) {
        const std::optional<std::size_t> row = row_of(rows, id);
        if (row) {
            rows.erase(*row);
        }
        return row.has_value();
    });
}
