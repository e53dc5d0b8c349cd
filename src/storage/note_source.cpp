#include "note_source.h"

#include "notebook_statements.h"
#include "storage_error.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>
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

// The first row from `from` on, before `to`, for which `listed_first` is false; it must be true of
// every row before that one and false of every row after, as the statements' order makes it.
template <typename Predicate>
std::size_t first_row_not(const NoteRows& rows, std::size_t from, std::size_t to, const Predicate& listed_first) {
    while (from < to) {
        const std::size_t middle = from + (to - from) / 2;
        if (listed_first(rows[middle])) {
            from = middle + 1;
        } else {
            to = middle;
        }
    }
    return from;
}

// Finds the rows a statement returns in a list the list-all statement returned, where it holds the
// very same row (id, date and note, byte for byte). Both list rows in the statements' order, so the
// search only walks forward; rows of one date come in no defined order, so among them a few are
// looked at, from after the last one found and from the start of the date's run.
class KnownRows {
public:
    explicit KnownRows(const NoteRows& known) : known_(known) {}

    std::optional<std::size_t> find(const NoteRowView& row) {
        // Mostly the row is the one after the last found: a list read again after another program's
        // write differs from the kept one in a few rows. That takes no look at the order. The run's
        // start then stays behind, and the next row not found gallops forward from there.
        if (next_ < known_.size() && known_[next_] == row) {
            return next_++;
        }
        run_start_ = first_not_listed_before(row);
        const std::size_t after_last = std::max(next_, run_start_);
        std::optional<std::size_t> found = look_from(after_last, row);
        // From the run's start only where that is not where the first look began.
        if (!found && after_last != run_start_) {
            found = look_from(run_start_, row);
        }
        if (found) {
            next_ = *found + 1;
        }
        return found;
    }

private:
    static constexpr std::size_t rows_looked_at = 64;

    // `row` among the few known rows from `from` on, up to the first the order puts after it.
    std::optional<std::size_t> look_from(std::size_t from, const NoteRowView& row) const {
        for (std::size_t at = from; at < known_.size() && at < from + rows_looked_at; ++at) {
            const NoteRowView candidate = known_[at];
            if (notebook_statements::listed_before(row, candidate)) {
                break;
            }
            if (candidate == row) {
                return at;
            }
        }
        return std::nullopt;
    }

    // The first known row from run_start_ on that the order does not put before `row`: galloping
    // ahead, then halving, so that rows found far apart cost a few comparisons each.
    std::size_t first_not_listed_before(const NoteRowView& row) const {
        const auto before = [&](const NoteRowView& known) { return notebook_statements::listed_before(known, row); };
        // Every row in [run_start_, low) is listed before `row`, and so is every row up to the one
        // sought: checking the last row of a stretch twice as long each time finds one past it.
        std::size_t low = run_start_;
        std::size_t step = 1;
        for (; low + step - 1 < known_.size() && before(known_[low + step - 1]); step *= 2) {
            low += step;
        }
        return first_row_not(known_, low, std::min(low + step - 1, known_.size()), before);
    }

    const NoteRows& known_;
    std::size_t run_start_ = 0; // the first known row not listed before the last row asked for
    std::size_t next_ = 0;      // the known row after the last one found
};

// The list read last is the best guess of the next one's length: no growing on the way.
std::size_t rows_expected_after(const NoteRows& last_read) {
    return last_read.size() + last_read.size() / 16;
}

// The bytes of `file`; none where its size is unknown.
std::size_t file_bytes(const std::string& file) {
    std::error_code unknown;
    const std::uintmax_t bytes = std::filesystem::file_size(file, unknown);
    return unknown ? 0 : static_cast<std::size_t>(bytes);
}

// A thread that keeps large mappings ready, their pages in memory, for the `bytes` a list read is
// about to write to memory it may not have (large_pages::keep_spares_ready). None for less than a
// large page, which the heap serves, or where no thread can be started: the list is read all the
// same.
std::jthread memory_made_ready(std::size_t bytes) {
    if (bytes < large_pages::page_bytes) {
        return {};
    }
    try {
        return std::jthread(large_pages::keep_spares_ready, bytes);
    } catch (const std::system_error&) {
        return {};
    }
}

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
    // The engine sorts every note before the first row comes; meanwhile another thread has the memory
    // the list is written to ready: for the first list, up to the file's size, which holds its texts
    // and more; later, its entries, whose memory the last pause may have given back.
    std::jthread preparing_memory =
        memory_made_ready(full_list_->empty() ? file_bytes(db_.connection().getFilename())
                                              : NoteRows::entry_bytes(rows_expected_after(*full_list_)));
    // Read again after another program's write, most rows are the very ones kept, each the one after
    // the last found: every row shares the kept list's texts where it can. A list left using little
    // of them (another program rewrote most notes) moves its texts to a store of its own.
    auto rows = std::make_shared<NoteRows>(
        read_sharing_texts([&](const NotebookDatabase::RowTaker& take_row) { db_.list_all(take_row); }, 0));
    preparing_memory = {};
    rows->let_go_of_unused_texts();
    full_list_ = std::move(rows);
    full_list_version_ = version;
    return full_list_;
}

std::shared_ptr<const NoteRows> NoteSource::search(const std::string& match_expression) {
    // A search's rows are mostly the kept list's: they share its texts, which at a million notes
    // spares a search of most of them hundreds of megabytes and the time to copy them. The search's
    // rows go at the next refill, so they keep the kept list's texts no longer than it does.
    // Finding a search's row in the kept list costs a few comparisons at places far apart in memory,
    // more than copying its texts: the first rows, up to one in 64 of the kept list, are copied, so
    // that a search that finds few notes never looks for them.
    return std::make_shared<const NoteRows>(
        read_sharing_texts([&](const NotebookDatabase::RowTaker& take_row) { db_.search(match_expression, take_row); },
                           full_list_->size() / 64));
}

template <typename Statement>
NoteRows NoteSource::read_sharing_texts(Statement&& run, std::size_t copied_before_sharing) {
    NoteRows rows = NoteRows::sharing_texts_of(*full_list_);
    const std::size_t expected_rows = rows_expected_after(*full_list_);
    KnownRows known(*full_list_);
    // Nothing kept (the first read) has nothing to look for: every row is copied.
    const std::size_t first_looked_for =
        full_list_->empty() ? std::numeric_limits<std::size_t>::max() : copied_before_sharing;
    run([&](const NoteRowView& row) {
        // Reserved at the first row: the memory may be made ready while the engine sorts.
        if (rows.empty()) {
            rows.reserve(expected_rows);
        }
        if (rows.size() >= first_looked_for) {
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
    const std::size_t place = first_row_not(*full_list_, 0, full_list_->size(), [&](const NoteRowView& row) {
        return notebook_statements::listed_before(row, added);
    });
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
