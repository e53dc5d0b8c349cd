#include "note_source.h"

#include <utility>

std::shared_ptr<const NoteRows> NoteSource::all_notes() {
    // Read before the statement runs, so a commit by another program in between makes the version
    // remembered older than the rows, which costs a needless re-read at worst, never a stale list.
    // Reading it waits for another program's lock exactly as the statement would.
    const std::int64_t version = db_.data_version();
    if (std::shared_ptr<const NoteRows> known = known_.at_version(version)) {
        return known;
    }
    auto rows = std::make_shared<const NoteRows>(db_.list_all(known_.texts()));
    known_.remember(rows, version);
    return rows;
}

std::shared_ptr<const NoteRows> NoteSource::search(const std::string& match_expression) {
    return std::make_shared<const NoteRows>(db_.search(match_expression, known_.texts()));
}

template <typename Write> auto NoteSource::write(Write&& action) {
    try {
        return std::forward<Write>(action)();
    } catch (...) {
        // A failed write may still have reached the file (a failure after the commit began).
        known_.forget();
        throw;
    }
}

void NoteSource::insert(const std::string& date, const std::string& note) {
    const std::int64_t id = write([&] { return db_.insert(date, note); });
    known_.written({OwnWrite::Kind::insert, id, date, note});
}

void NoteSource::update_text(std::int64_t id, const std::string& note) {
    if (write([&] { return db_.update_text(id, note); }) != 0) {
        known_.written({OwnWrite::Kind::update, id, {}, note});
    }
}

void NoteSource::remove(std::int64_t id) {
    if (write([&] { return db_.remove(id); }) != 0) {
        known_.written({OwnWrite::Kind::remove, id, {}, {}});
    }
}
