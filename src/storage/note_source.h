#pragma once

#include "note_rows.h"
#include "notebook_database.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Where the list's rows come from. Every list it returns is what the statement returns at that
// moment; the list-all statement's rows are kept and returned again where nothing but the clock
// could tell the difference:
// - While no other program has committed to the file, which the engine's data version tells, the
//   list-all statement would return the kept list, and it is returned without reading every note
//   again (about a second at a million notes).
// - Rows read share the kept list's texts where it holds the very same row (id, date and note byte
//   for byte): a search, or the list read again after another program changed a note.
// - A write of this program's own changes the kept list in place, but only when the engine confirmed,
//   in the transaction that wrote it, that no other program had written since the list was read and
//   that the file changed by exactly that one row (OwnWrite::exact). After any other write the list
//   is read again: a note the file did not take, or took otherwise, is never shown.
// Errors are those of the statements, as NotebookDatabase throws them.
class NoteSource {
public:
    explicit NoteSource(NotebookDatabase& db) : db_(db) {}

    // What the list-all statement returns.
    std::shared_ptr<const NoteRows> all_notes();
    // What the search statement returns for `match_expression`.
    std::shared_ptr<const NoteRows> search(const std::string& match_expression);

    // The writes, as NotebookDatabase makes them.
    WriteResult insert(const std::string& date, const std::string& note);
    WriteResult update_text(std::int64_t id, const std::string& edited_from, const std::string& note);
    WriteResult remove(std::int64_t id);

private:
    // The rows `run` hands on, sharing the kept list's texts where it holds the very same row; the
    // first `copied_before_sharing` rows are copied without a look.
    template <typename Statement> NoteRows read_sharing_texts(Statement&& run, std::size_t copied_before_sharing);
    // After an own write: the kept list with `change` made to it, when the write allows it.
    template <typename Change> WriteResult keep_changed(const OwnWrite& written, Change&& change);

    NotebookDatabase& db_;
    // The last full list read, with every own write since applied.
    std::shared_ptr<const NoteRows> full_list_ = std::make_shared<const NoteRows>();
    // The data version at which full_list_ is exactly what the list-all statement returns; none while
    // that is not known (nothing read yet, or a write that could not be applied).
    std::optional<std::int64_t> full_list_version_;
    // The kept list is the file as this program's last write left it, confirmed in that write's
    // transaction: the refill right after shows it even if the data version cannot be read then.
    bool just_written_ = false;
};
