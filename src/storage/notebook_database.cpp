#include "notebook_database.h"

#include "notebook_statements.h"
#include "storage_error.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <cerrno>
#include <fcntl.h>
#include <optional>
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

NoteRow read_row(SQLite::Statement& statement) {
    const SQLite::Column note = statement.getColumn(2);
    return NoteRow{statement.getColumn(0).getInt64(), statement.getColumn(1).getString(),
                   std::string(static_cast<const char*>(note.getBlob()), static_cast<std::size_t>(note.getBytes()))};
}

template <typename Action> auto translating_errors(Action&& action) {
    try {
        return action();
    } catch (const SQLite::Exception& e) {
        throw to_storage_error(e);
    }
}

SQLite::Database open_connection(const std::string& path) {
    return translating_errors([&] {
        create_private_file_if_missing(path);
        return SQLite::Database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, busy_timeout_ms);
    });
}

} // namespace

NotebookDatabase::NotebookDatabase(const std::string& path) : db_(open_connection(path)) {}

void NotebookDatabase::create_database() {
    translating_errors([&] {
        SQLite::Transaction transaction(db_);
        db_.exec(notebook_statements::create_table);
        db_.exec(notebook_statements::create_index);
        db_.exec(notebook_statements::create_triggers);
        transaction.commit();
    });
}

std::vector<NoteRow> NotebookDatabase::list_all() {
    return translating_errors([&] {
        SQLite::Statement statement(db_, notebook_statements::list_all);
        std::vector<NoteRow> rows;
        while (statement.executeStep()) {
            rows.push_back(read_row(statement));
        }
        return rows;
    });
}

std::vector<NoteRow> NotebookDatabase::search(const std::string& match_expression) {
    std::optional<SQLite::Statement> statement;
    bool has_row = false;
    try {
        statement.emplace(db_, notebook_statements::search);
        statement->bind(1, match_expression);
        has_row = statement->executeStep();
    } catch (const SQLite::Exception& e) {
        throw SearchStartError(extended_code_of(e), e.what());
    }
    return translating_errors([&] {
        std::vector<NoteRow> rows;
        for (; has_row; has_row = statement->executeStep()) {
            rows.push_back(read_row(*statement));
        }
        return rows;
    });
}

void NotebookDatabase::insert(const std::string& date, const std::string& note) {
    translating_errors([&] {
        SQLite::Statement statement(db_, notebook_statements::insert);
        statement.bind(1, date);
        statement.bind(2, note);
        statement.exec();
    });
}

void NotebookDatabase::update_text(std::int64_t id, const std::string& note) {
    translating_errors([&] {
        SQLite::Statement statement(db_, notebook_statements::update_text);
        statement.bind(1, note);
        statement.bind(2, id);
        statement.exec();
    });
}

void NotebookDatabase::remove(std::int64_t id) {
    translating_errors([&] {
        SQLite::Statement statement(db_, notebook_statements::remove);
        statement.bind(1, id);
        statement.exec();
    });
}
