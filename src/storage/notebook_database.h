#pragma once

#include "note_rows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

// The busy timeout: how long a statement waits for another process's lock.
inline constexpr int busy_timeout_ms = 5000;

// What became of one of the program's own writes.
enum class WriteResult {
    written,
    // The file's own rules kept it out (a trigger or a constraint that ignores it): nothing changed.
    not_taken,
    // An edit made from a text the note no longer holds (another program changed it), or of a note
    // that is gone, and a delete of a note that is gone: nothing written.
    note_changed,
    note_gone,
};

// An own write as the engine reported it inside the transaction that made it.
struct OwnWrite {
    WriteResult result = WriteResult::not_taken;
    // The note written: the new note's id, for an insert.
    std::int64_t id = 0;
    // The engine confirmed that the file changed by exactly this write: one row, with the id and the
    // texts written, and nothing in the file (a trigger but the notebook's own, a constraint that
    // replaces rows) that could have changed another row with it.
    bool exact = false;
    // The engine's data version in that transaction; see data_version().
    std::int64_t data_version = 0;
};

// The notes a caller's list shows right above and below where it places a new note: an insert
// confirms that the statements list the new note between them (OwnWrite::exact).
struct Neighbours {
    std::optional<std::int64_t> above;
    std::optional<std::int64_t> below;
};

// The notebook file: one connection, the schema, and the statements the program issues.
// Failures of the engine are thrown as StorageError with its result code and message
// (SearchStartError for a search that fails before its first row); a file whose objects of the
// notebook's names belong to another program, as ForeignSchemaError (notebook_schema.h). Every write
// runs in an immediate transaction of its own, committed before it returns; a write that fails or
// that the file does not take leaves the file as it was.
class NotebookDatabase {
public:
    // Opens the file at `path` (notebook_file.h: the user's own links followed, another user's
    // links and files refused, a missing file made for its owner alone). Statements wait
    // `busy_wait_ms` for another process's lock; the program always waits busy_timeout_ms, and only
    // tests that wait out a lock on purpose make it shorter.
    explicit NotebookDatabase(const std::string& path, int busy_wait_ms = busy_timeout_ms);

    // Makes or checks the schema (notebook_schema.h). A file refused here is never written to: the
    // connection will not even fold another program's write-ahead log into it when it closes.
    void create_database();

    // The reading statements, each row handed to `take_row` in the order the statement returns it;
    // the row's texts are the engine's and last only until take_row returns. The first whole list
    // after create_database() also has the index filled anew if it lacks notes
    // (index_all_notes_if_lacking() in notebook_schema.h).
    using RowTaker = std::function<void(const NoteRowView& row)>;
    void list_all(const RowTaker& take_row);
    void search(const std::string& match_expression, const RowTaker& take_row);
    // The same, every row copied.
    NoteRows list_all();
    NoteRows search(const std::string& match_expression);

    // The writes. An insert is exact only where the statements list the new note between `around`;
    // an edit writes `note` only while the note still holds `edited_from`. Both are checked in the
    // transaction that writes.
    OwnWrite insert(const std::string& date, const std::string& note, const Neighbours& around = {});
    OwnWrite update_text(std::int64_t id, const std::string& edited_from, const std::string& note);
    OwnWrite remove(std::int64_t id);

    // The engine's data version: it changes when another connection commits to the file, and not
    // for this connection's own commits. Reading it takes the read lock as a statement does.
    std::int64_t data_version();

    // The underlying connection, for tests and tools that inspect the file.
    SQLite::Database& connection() { return db_; }

private:
    // One of the program's statements, prepared once on this connection and reset, its values
    // unbound, when the guard goes: each write runs several statements, and preparing them anew every
    // time cost more than running them.
    class Prepared {
    public:
        explicit Prepared(SQLite::Statement& statement) : statement_(statement) {}
        ~Prepared();
        Prepared(const Prepared&) = delete;
        Prepared& operator=(const Prepared&) = delete;
        SQLite::Statement* operator->() const { return &statement_; }

    private:
        SQLite::Statement& statement_;
    };
    Prepared prepared(const char* sql);

    std::int64_t read_data_version();
    bool note_exists(std::int64_t id);
    // Whether note `id` holds exactly `note`, and `date` unless that is null.
    bool note_holds(std::int64_t id, const std::string* date, const std::string& note);
    // Whether the schema is still the one create_database() found plain (notebook_schema.h).
    bool schema_plain();
    // Whether the statements list a note dated `date` between `around`, as the engine compares dates:
    // by the column's type, affinity and collation, which bytes alone may not tell (a date another
    // program stored as a number, a collation of its own, texts kept in UTF-16).
    bool listed_between(const Neighbours& around, const std::string& date);

    SQLite::Database db_;
    // Declared after the connection, so that they are finalized before it closes.
    std::unordered_map<const char*, std::unique_ptr<SQLite::Statement>> statements_;
    // What create_database() found, and the schema version it found it at.
    bool plain_schema_ = false;
    std::int64_t checked_schema_version_ = -1;
    // Whether the index is still to be checked against the notes the next list-all statement returns.
    bool index_to_check_ = false;
};
