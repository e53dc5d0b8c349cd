/*
 * Runs the notebook's SQL straight through the sqlite3 C API on one connection, which the
 * constructor opens and the other methods share. A method prepares its statement afresh, binds the
 * parameters, steps it and lets the Statement handle finalize it on the way out, exceptions
 * included. Row-returning lists go through step_rows, plain writes through run_write, and both
 * throw through fail when the engine stops with an unexpected code.
 */
#include "engine_floor.h"

#include "notebook_database.h"
#include "notebook_statements.h"

#include <sqlite3.h>
#include <stdexcept>

namespace {

// sqlite3_errmsg describes the latest failed call on the connection, so this has to run before
// another call on `db` replaces the message.
[[noreturn]] void fail(sqlite3* db, int code, const char* what) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errstr(code) + " (" + std::to_string(code) +
                             "): " + sqlite3_errmsg(db));
}

// Ties sqlite3_finalize to the handle's lifetime, so a throw from a bind or a step leaves no
// statement open on the connection.
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The -1 makes sqlite read `sql` up to its terminating zero. On failure `statement` stays null, so
// there is nothing to finalize before the throw.
Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (code != SQLITE_OK) {
        fail(db, code, sql);
    }
    return Statement(statement);
}

void bind_text(sqlite3* db, sqlite3_stmt* statement, int index, const std::string& text) {
    // SQLITE_STATIC makes sqlite keep the pointer instead of copying, so `text` must stay alive
    // and unchanged until the statement has been stepped. The callers bind their own reference
    // parameters, which outlive the local statement. Parameter indexes start at 1, column indexes
    // at 0.
    const int code = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    if (code != SQLITE_OK) {
        fail(db, code, "bind");
    }
}

void bind_id(sqlite3* db, sqlite3_stmt* statement, int index, std::int64_t id) {
    const int code = sqlite3_bind_int64(statement, index, id);
    if (code != SQLITE_OK) {
        fail(db, code, "bind");
    }
}

// Steps every row and reads all three columns. The sum keeps the reads from being idle work.
std::size_t step_rows(sqlite3* db, sqlite3_stmt* statement) {
    std::size_t rows = 0;
    std::uint64_t touched = 0;
    int code = SQLITE_OK;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        const sqlite3_int64 id = sqlite3_column_int64(statement, 0);
        // The text is asked for before its byte count, so that the count refers to the UTF-8 form
        // just produced.
        const unsigned char* date = sqlite3_column_text(statement, 1);
        const int date_bytes = sqlite3_column_bytes(statement, 1);
        const unsigned char* note = sqlite3_column_text(statement, 2);
        const int note_bytes = sqlite3_column_bytes(statement, 2);
        // A row with id 7, a 19-byte date starting with '2' (50) and the note "a" (97) adds 7 + 20
        // + 50 + 97 = 174. A null column adds nothing for its first byte.
        touched += static_cast<std::uint64_t>(id) + static_cast<std::uint64_t>(date_bytes + note_bytes) +
                   (date != nullptr ? date[0] : 0U) + (note != nullptr ? note[0] : 0U);
        ++rows;
    }
    // The loop ends on every code but SQLITE_ROW. Only SQLITE_DONE means the list was read to its
    // end; a busy or failing engine must not pass for a shorter list.
    if (code != SQLITE_DONE) {
        fail(db, code, "step");
    }
    if (touched == 0 && rows != 0) {
        throw std::logic_error("rows read without content");
    }
    return rows;
}

// Outside an explicit transaction the step also commits, so the commit is part of the time
// measured. A write that matches no row ends in SQLITE_DONE too and is not reported.
void run_write(sqlite3* db, sqlite3_stmt* statement) {
    const int code = sqlite3_step(statement);
    if (code != SQLITE_DONE) {
        fail(db, code, "write");
    }
}

// For queries that yield exactly one row, as an aggregate without GROUP BY does even on an empty
// table; no row at all is treated as a failure.
std::int64_t single_number(sqlite3* db, const char* sql) {
    const Statement statement = prepare(db, sql);
    const int code = sqlite3_step(statement.get());
    if (code != SQLITE_ROW) {
        fail(db, code, sql);
    }
    return sqlite3_column_int64(statement.get(), 0);
}

} // namespace

void EngineFloor::Closer::operator()(sqlite3* db) const {
    // The v2 close waits for statements still open on the connection instead of refusing to close.
    sqlite3_close_v2(db);
}

EngineFloor::EngineFloor(const std::string& path) : path_(path) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a wrong path is an error rather than a new, empty database.
    const int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // sqlite usually hands out a connection even when opening fails. Owning it before the check
    // closes it when fail throws, and keeps it usable for the error message.
    db_.reset(db);
    if (code != SQLITE_OK) {
        fail(db, code, "open");
    }
    sqlite3_busy_timeout(db, busy_timeout_ms);
}

std::size_t EngineFloor::list_all() {
    const Statement statement = prepare(db_.get(), notebook_statements::list_all.c_str());
    return step_rows(db_.get(), statement.get());
}

std::size_t EngineFloor::search(const std::string& match_expression) {
    const Statement statement = prepare(db_.get(), notebook_statements::search.c_str());
    bind_text(db_.get(), statement.get(), 1, match_expression);
    return step_rows(db_.get(), statement.get());
}

std::int64_t EngineFloor::insert(const std::string& date, const std::string& note) {
    const Statement statement = prepare(db_.get(), notebook_statements::insert);
    bind_text(db_.get(), statement.get(), 1, date);
    bind_text(db_.get(), statement.get(), 2, note);
    run_write(db_.get(), statement.get());
    // The rowid belongs to this connection's last insert, so inserts made through other
    // connections do not change it.
    return sqlite3_last_insert_rowid(db_.get());
}

void EngineFloor::update_text(std::int64_t id, const std::string& note) {
    const Statement statement = prepare(db_.get(), notebook_statements::update_text);
    bind_text(db_.get(), statement.get(), 1, note);
    bind_id(db_.get(), statement.get(), 2, id);
    run_write(db_.get(), statement.get());
}

void EngineFloor::update_text_checked(std::int64_t id, const std::string& edited_from, const std::string& note) {
    sqlite3* db = db_.get();
    // IMMEDIATE takes the write lock before the text is read, so no other connection can change
    // the note between the check and the update.
    const int began = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (began != SQLITE_OK) {
        fail(db, began, "begin");
    }
    const Statement current = prepare(db, notebook_statements::note_text);
    bind_id(db, current.get(), 1, id);
    // A missing note and a differing text both end here; the column is read only when the step
    // gave a row. Callers must therefore pass the text left by their previous edit of the note.
    if (sqlite3_step(current.get()) != SQLITE_ROW ||
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(current.get(), 0)),
                         static_cast<std::size_t>(sqlite3_column_bytes(current.get(), 0))) != edited_from) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw std::logic_error("the floor's edit did not find the text it was made from");
    }
    const Statement statement = prepare(db, notebook_statements::update_text);
    bind_text(db, statement.get(), 1, note);
    bind_id(db, statement.get(), 2, id);
    run_write(db, statement.get());
    const int committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (committed != SQLITE_OK) {
        fail(db, committed, "commit");
    }
}

void EngineFloor::remove(std::int64_t id) {
    const Statement statement = prepare(db_.get(), notebook_statements::remove);
    bind_id(db_.get(), statement.get(), 1, id);
    run_write(db_.get(), statement.get());
}

std::int64_t EngineFloor::count_notes() {
    return single_number(db_.get(), "SELECT count(*) FROM notes");
}

std::int64_t EngineFloor::note_text_bytes() {
    // The cast to BLOB makes length count bytes, not characters: «кот» counts 6, not 3. Over no
    // notes sum gives NULL, which coalesce turns into 0.
    return single_number(db_.get(), "SELECT coalesce(sum(length(CAST(note AS BLOB))), 0) FROM notes");
}
