#pragma once

#include "note_rows.h"

#include <SQLiteCpp/Database.h>
#include <cstdint>
#include <string>
#include <string_view>

// The notebook file: one connection, the schema, and the statements the program issues.
// Every failure is thrown as StorageError (SearchStartError for a search that fails before its
// first row). Each write runs on its own in autocommit mode, so it is committed when it returns.
class NotebookDatabase {
public:
    // Opens the file, creating it readable by its owner only when it does not exist yet.
    explicit NotebookDatabase(const std::string& path);

    void create_database();

    NoteRows list_all();
    NoteRows search(const std::string& match_expression);
    void insert(const std::string& date, const std::string& note);
    void update_text(std::int64_t id, const std::string& note);
    void remove(std::int64_t id);

    // The underlying connection, for tests and tools that inspect the file.
    SQLite::Database& connection() { return db_; }

private:
    SQLite::Database db_;
};

// The busy timeout: how long a statement waits for another process's lock.
inline constexpr int busy_timeout_ms = 5000;
