#include "notebook_database.h"

#include "notebook_statements.h"
#include "storage_error.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace {

// SQLiteCpp reports its own misuse errors with the code -1; those keep it as they are.
int extended_code_of(const SQLite::Exception& e) {
    return e.getExtendedErrorCode() >= 0 ? e.getExtendedErrorCode() : e.getErrorCode();
}

StorageError to_storage_error(const SQLite::Exception& e) {
    return StorageError(extended_code_of(e), e.what());
}

// A new notebook holds personal notes: create it for its owner alone. SQLite gives its journal
// the same permissions. An existing file is left exactly as it is.
void create_private_file_if_missing(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    // Any failure (it exists, the folder is missing or read-only) is left for the engine to report.
}

std::string_view text_of(const SQLite::Column& column) {
    // The bytes first, then their count, in the order the engine asks for.
    const auto* bytes = static_cast<const char*>(column.getBlob());
    return {bytes, static_cast<std::size_t>(column.getBytes())};
}

// Hands on the current row and every row after it. The three columns are looked up once: a Column
// reads the statement's current row whenever it is asked, and making one per value would cost
// more than the rest of the copy.
void take_rows(SQLite::Statement& statement, const NotebookDatabase::RowTaker& take_row) {
    const SQLite::Column id = statement.getColumn(0);
    const SQLite::Column date = statement.getColumn(1);
    const SQLite::Column note = statement.getColumn(2);
    do {
        const std::string_view date_text = text_of(date);
        take_row({id.getInt64(), date_text, text_of(note)});
    } while (statement.executeStep());
}

NotebookDatabase::RowTaker appending_to(NoteRows& rows) {
    return [&rows](const NoteRowView& row) { rows.append(row.id, row.date, row.note); };
}

template <typename Action> auto translating_errors(Action&& action) {
    try {
        return action();
    } catch (const SQLite::Exception& e) {
        throw to_storage_error(e);
    }
}

// After a write that failed partway the engine may keep a lock on the file until the connection is
// next used; meanwhile another copy of the program cannot commit a write and gives up after the busy
// timeout. A read right away ends that state (rolling back whatever is left to roll back) and lets
// the lock go. Should that read fail too, the write's own error is still the one reported.
void release_after_failed_write(SQLite::Database& db) noexcept {
    try {
        db.exec("PRAGMA schema_version");
    } catch (...) {
    }
}

template <typename Action> auto writing(SQLite::Database& db, Action&& action) {
    try {
        return action();
    } catch (const SQLite::Exception& e) {
        release_after_failed_write(db);
        throw to_storage_error(e);
    }
}

SQLite::Database open_connection(const std::string& path, int busy_wait_ms) {
    return translating_errors([&] {
        create_private_file_if_missing(path);
        return SQLite::Database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, busy_wait_ms);
    });
}

} // namespace

NotebookDatabase::NotebookDatabase(const std::string& path, int busy_wait_ms)
    : db_(open_connection(path, busy_wait_ms)) {}

void NotebookDatabase::create_database() {
    translating_errors([&] {
        SQLite::Transaction transaction(db_);
        db_.exec(notebook_statements::create_table);
        db_.exec(notebook_statements::create_index);
        db_.exec(notebook_statements::create_triggers);
        transaction.commit();
    });
}

void NotebookDatabase::list_all(const RowTaker& take_row) {
    translating_errors([&] {
        SQLite::Statement statement(db_, notebook_statements::list_all);
        if (statement.executeStep()) {
            take_rows(statement, take_row);
        }
    });
}

void NotebookDatabase::search(const std::string& match_expression, const RowTaker& take_row) {
    std::optional<SQLite::Statement> statement;
    bool has_row = false;
    try {
        statement.emplace(db_, notebook_statements::search);
        statement->bind(1, match_expression);
        has_row = statement->executeStep();
    } catch (const SQLite::Exception& e) {
        throw SearchStartError(extended_code_of(e), e.what());
    }
    if (has_row) {
        translating_errors([&] { take_rows(*statement, take_row); });
    }
}

NoteRows NotebookDatabase::list_all() {
    NoteRows rows;
    list_all(appending_to(rows));
    return rows;
}

NoteRows NotebookDatabase::search(const std::string& match_expression) {
    NoteRows rows;
    search(match_expression, appending_to(rows));
    return rows;
}

std::int64_t NotebookDatabase::insert(const std::string& date, const std::string& note) {
    return writing(db_, [&] {
        SQLite::Statement statement(db_, notebook_statements::insert);
        statement.bind(1, date);
        statement.bind(2, note);
        statement.exec();
        return db_.getLastInsertRowid();
    });
}

int NotebookDatabase::update_text(std::int64_t id, const std::string& note) {
    return writing(db_, [&] {
        SQLite::Statement statement(db_, notebook_statements::update_text);
        statement.bind(1, note);
        statement.bind(2, id);
        return statement.exec();
    });
}

int NotebookDatabase::remove(std::int64_t id) {
    return writing(db_, [&] {
        SQLite::Statement statement(db_, notebook_statements::remove);
        statement.bind(1, id);
        return statement.exec();
    });
}

std::int64_t NotebookDatabase::data_version() {
    return translating_errors([&] {
        SQLite::Statement statement(db_, notebook_statements::data_version);
        statement.executeStep();
        return statement.getColumn(0).getInt64();
    });
}
