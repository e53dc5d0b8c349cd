#pragma once

#include "note_rows.h"
#include "notebook_database.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Where the list's rows come from, and how this program's own writes change them. Every list it
// returns is what the statement returns at that moment; it is found with less work wherever that
// cannot be told apart except by the clock:
// - The full list is kept. While no other program has committed to the file, which the engine's
//   data version tells, the list-all statement would return exactly that list, and it is returned
//   again without reading every note (about a second at a million notes).
// - Each write of this program's own is applied to the kept full list at once: the new list is the
//   old one with one note inserted, changed or removed, sharing every other text.
// - Rows read from a statement share their texts with the kept full list where it holds the very
//   same row (KnownRowFinder).
// Errors are those of the statements, as NotebookDatabase throws them.
class NoteSource {
public:
    explicit NoteSource(NotebookDatabase& db) : db_(db) {}

    // What the list-all statement returns.
    std::shared_ptr<const NoteRows> all_notes();
    // What the search statement returns for `match_expression`.
    std::shared_ptr<const NoteRows> search(const std::string& match_expression);

    void insert(const std::string& date, const std::string& note);
    // Writes `note` only while the note still holds `edited_from` (NotebookDatabase::update_text).
    EditResult update_text(std::int64_t id, const std::string& edited_from, const std::string& note);
    void remove(std::int64_t id);

private:
    // The rows `run` hands on, sharing the full list's texts where it holds the same row.
    template <typename Statement> NoteRows read_sharing_texts(Statement&& run);
    // `changed`, the full list after an own write, as what the statement returns at `version`.
    void keep_full_list(std::optional<NoteRows> changed, std::int64_t version);

    NotebookDatabase& db_;
    // The last full list read, with every own write since applied. Its texts are shared by rows read
    // later, whether it is still current or not.
    std::shared_ptr<const NoteRows> full_list_ = std::make_shared<const NoteRows>();
    // The data version at which full_list_ is exactly what the list-all statement returns; none while
    // that is not known (nothing read yet, or a write whose outcome is not known).
    std::optional<std::int64_t> full_list_version_;
};
