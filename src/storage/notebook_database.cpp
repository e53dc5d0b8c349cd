#include "notebook_database.h"

#include "notebook_schema.h"
#include "notebook_statements.h"
#include "storage_error.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SQLiteCpp reports its own misuse errors with the code -1; those keep it as they are.
int extended_code_of(const SQLite::Exception& e) {
    return e.getExtendedErrorCode() >= 0 ? e.getExtendedErrorCode() : e.getErrorCode();
}

StorageError to_storage_error(const SQLite::Exception& e) {
    return StorageError(extended_code_of(e), e.what());
}

// Where `path` leads: the path itself, or, while it is a symbolic link the current user owns, the
// place the link points to, followed to the end. A link another user owns is not followed, nor is
// a chain longer than the system itself follows.
std::string followed_own_links(std::string path) {
    constexpr int most_links = 40;
    for (int link = 0; link < most_links; ++link) {
        struct stat found {};
        if (::lstat(path.c_str(), &found) != 0 || !S_ISLNK(found.st_mode) || found.st_uid != ::geteuid()) {
            return path;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
            return path;
        }
        target.resize(static_cast<std::size_t>(length));
        // A relative target is relative to the folder the link is in.
        if (const std::size_t slash = path.rfind('/'); !target.starts_with('/') && slash != std::string::npos) {
            target.insert(0, path, 0, slash + 1);
        }
        path = std::move(target);
    }
    return path;
}

// A new notebook holds personal notes: it is created for its owner alone, and SQLite gives its
// journal the permissions of the file it journals. When notebook.db is a link of the user's own
// (a notebook kept in a synced folder, say) the file is made where the link leads. The engine is
// then asked to open a file that exists and never creates one itself, so a file is never made with
// the engine's default permissions, readable by everyone. An existing file is left exactly as it is.
void create_private_file_if_missing(const std::string& path) {
    const std::string target = followed_own_links(path);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    // Any failure (it exists, the folder is missing or read-only, a link not followed) is left for
    // the engine to report when it opens the file.
}

// A text value as UTF-8, whatever encoding the file keeps its texts in: the engine converts from a
// UTF-16 file. A value stored as another type (a number or bytes another program wrote) is read as
// the engine gives it as text.
std::string_view text_of(const SQLite::Column& column) {
    // The text first, then its length, in the order the engine asks for.
    const char* text = column.getText();
    return {text, static_cast<std::size_t>(column.getBytes())};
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
        return SQLite::Database(path, SQLite::OPEN_READWRITE, busy_wait_ms);
    });
}

} // namespace

NotebookDatabase::NotebookDatabase(const std::string& path, int busy_wait_ms)
    : db_(open_connection(path, busy_wait_ms)) {}

void NotebookDatabase::create_database() {
    translating_errors([&] { create_notebook_schema(db_); });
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

EditResult NotebookDatabase::update_text(std::int64_t id, const std::string& edited_from, const std::string& note) {
    return writing(db_, [&] {
        // Immediate: no other program writes between the check and the update.
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement current(db_, notebook_statements::note_text);
        current.bind(1, id);
        if (!current.executeStep()) {
            return EditResult::note_gone;
        }
        if (text_of(current.getColumn(0)) != edited_from) {
            return EditResult::note_changed;
        }
        SQLite::Statement statement(db_, notebook_statements::update_text);
        statement.bind(1, note);
        statement.bind(2, id);
        statement.exec();
        transaction.commit();
        return EditResult::written;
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
