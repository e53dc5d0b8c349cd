#pragma once

#include "known_full_list.h"
#include "note_rows.h"
#include "notebook_database.h"

#include <cstdint>
#include <memory>
#include <string>

// Where the list's rows come from, and the writes that change them. Every answer is what the
// statement returns at that moment; it is found with less work where that cannot be told apart
// except by the clock: the known full list is reused (KnownFullList) and texts already in memory
// are shared (TextSharing). Errors are those of the statements, as NotebookDatabase throws them.
class NoteSource {
public:
    explicit NoteSource(NotebookDatabase& db) : db_(db) {}

    // What the list-all statement returns.
    std::shared_ptr<const NoteRows> all_notes();
    // What the search statement returns for `match_expression`.
    std::shared_ptr<const NoteRows> search(const std::string& match_expression);

    void insert(const std::string& date, const std::string& note);
    void update_text(std::int64_t id, const std::string& note);
    void remove(std::int64_t id);

private:
    template <typename Write> auto write(Write&& action);

    NotebookDatabase& db_;
    KnownFullList known_;
};
