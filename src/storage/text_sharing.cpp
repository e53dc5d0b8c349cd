#include "text_sharing.h"

#include <algorithm>

namespace {

// Rows with equal dates come in no defined order, so a row is looked for among this many known
// rows of its date, from where the last one was found and from the start of the date's run.
constexpr std::size_t rows_looked_at = 64;

} // namespace

void TextSharing::append(NoteRows& rows, std::int64_t id, std::string_view date, std::string_view note) {
    if (const std::optional<std::size_t> found = find(id, date, note)) {
        rows.append_shared(*known_, *found);
    } else {
        rows.append(id, date, note);
    }
}

std::optional<std::size_t> TextSharing::find(std::int64_t id, std::string_view date, std::string_view note) {
    if (known_ == nullptr) {
        return std::nullopt;
    }
    skip_newer_than(date);
    std::optional<std::size_t> found;
    if (next_ > run_start_) {
        found = find_in_run(next_, id, date, note);
    }
    if (!found) {
        found = find_in_run(run_start_, id, date, note);
    }
    if (found) {
        next_ = *found + 1;
    }
    return found;
}

void TextSharing::skip_newer_than(std::string_view date) {
    const NoteRows& known = *known_;
    if (run_start_ >= known.size() || known.date(run_start_) <= date) {
        return;
    }
    // A search returns a few rows spread over the whole known list: stepping over every known row
    // would cost as much for ten results as for a million. Galloping ahead, then halving, costs a
    // few comparisons per row returned instead.
    std::size_t newer = run_start_; // known.date(newer) > date
    std::size_t step = 1;
    std::size_t ahead = newer + step;
    while (ahead < known.size() && known.date(ahead) > date) {
        newer = ahead;
        step *= 2;
        ahead = newer + step;
    }
    std::size_t not_newer = std::min(ahead, known.size());
    while (not_newer - newer > 1) {
        const std::size_t middle = newer + (not_newer - newer) / 2;
        if (known.date(middle) > date) {
            newer = middle;
        } else {
            not_newer = middle;
        }
    }
    run_start_ = not_newer;
}

std::optional<std::size_t> TextSharing::find_in_run(std::size_t from, std::int64_t id, std::string_view date,
                                                    std::string_view note) const {
    const NoteRows& known = *known_;
    for (std::size_t row = from; row < known.size() && row < from + rows_looked_at; ++row) {
        if (known.date(row) != date) {
            break;
        }
        if (known.id(row) == id && known.note(row) == note) {
            return row;
        }
    }
    return std::nullopt;
}
