#include "known_row_finder.h"

#include "notebook_statements.h"

#include <algorithm>

namespace {

using notebook_statements::listed_before;

// Rows the order ties come in no defined order, so a row is looked for among this many known rows
// of its tie, from where the last one was found and from the start of the tie.
constexpr std::size_t rows_looked_at = 64;

bool tied(const NoteRowView& first, const NoteRowView& second) {
    return !listed_before(first, second) && !listed_before(second, first);
}

} // namespace

std::optional<std::size_t> KnownRowFinder::find(const NoteRowView& row) {
    skip_rows_listed_before(row);
    std::optional<std::size_t> found;
    if (next_ > run_start_) {
        found = find_among_ties(next_, row);
    }
    if (!found) {
        found = find_among_ties(run_start_, row);
    }
    if (found) {
        next_ = *found + 1;
    }
    return found;
}

void KnownRowFinder::skip_rows_listed_before(const NoteRowView& row) {
    if (run_start_ >= known_.size() || !listed_before(known_[run_start_], row)) {
        return;
    }
    // A search returns a few rows spread over the whole known list: stepping over every known row
    // would cost as much for ten results as for a million. Galloping ahead, then halving, costs a
    // few comparisons per row returned instead.
    std::size_t before = run_start_; // listed before `row`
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
        if (listed_before(known_[middle], row)) {
            before = middle;
        } else {
            not_before = middle;
        }
    }
    run_start_ = not_before;
}

std::optional<std::size_t> KnownRowFinder::find_among_ties(std::size_t from, const NoteRowView& row) const {
    for (std::size_t at = from; at < known_.size() && at < from + rows_looked_at; ++at) {
        const NoteRowView candidate = known_[at];
        if (!tied(candidate, row)) {
            break;
        }
        if (candidate == row) {
            return at;
        }
    }
    return std::nullopt;
}
