#pragma once

#include "note_rows.h"

#include <SQLiteCpp/Database.h>
#include <cstdint>
#include <functional>
#include <string>

// What became of an edit: written, or refused because the note no longer holds the text the edit
// was made from (another program changed it) or is gone; a refused edit writes nothing.
enum class EditResult { written, note_changed, note_gone };

// The busy timeout: how long a statement waits for another process's lock.
inline constexpr int busy_timeout_ms = 5000;

// The notebook file: one connection, the schema, and the statements the program issues.
// Every failure is thrown as StorageError (SearchStartError for a search that fails before its
// first row). Each write runs on its own in autocommit mode, so it is committed when it returns.
class NotebookDatabase {
public:
    // Opens the file, creating it readable by its owner only when it does not exist yet (where the
    // user's own symbolic link leads, when notebook.db is one). Statements
    // wait `busy_wait_ms` for another process's lock; the program always waits busy_timeout_ms, and
    // only tests that wait out a lock on purpose make it shorter.
    explicit NotebookDatabase(const std::string& path, int busy_wait_ms = busy_timeout_ms);

    // Makes or checks the schema; throws ForeignSchemaError for a file whose objects of the
    // notebook's names belong to another program (notebook_schema.h).
    void create_database();

    // The reading statements, each row handed to `take_row` in the order the statement returns it;
    // the row's texts are the engine's and last only until take_row returns.
    using RowTaker = std::function<void(const NoteRowView& row)>;
    void list_all(const RowTaker& take_row);
    void search(const std::string& match_expression, const RowTaker& take_row);
    // The same, every row copied.
    NoteRows list_all();
    NoteRows search(const std::string& match_expression);
    // The writes: the new note's id, or how many notes changed. An edit writes `note` only while the
    // note still holds `edited_from`, checked in the transaction that writes it.
    std::int64_t insert(const std::string& date, const std::string& note);
    EditResult update_text(std::int64_t id, const std::string& edited_from, const std::string& note);
    int remove(std::int64_t id);

    // The engine's data version: it changes when another connection commits to the file, and not
    // for this connection's own commits. Reading it takes the read lock as a statement does.
    std::int64_t data_version();

    // The underlying connection, for tests and tools that inspect the file.
    SQLite::Database& connection() { return db_; }

private:
    SQLite::Database db_;
};
