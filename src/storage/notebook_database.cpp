#include "notebook_database.h"

#include "notebook_file.h"
#include "notebook_schema.h"
#include "notebook_statements.h"
#include "storage_error.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <optional>
#include <sqlite3.h>
#include <string_view>
#include <utility>

namespace {

// SQLiteCpp reports its own misuse errors with the code -1; those keep it as they are.
int extended_code_of(const SQLite::Exception& e) {
    return e.getExtendedErrorCode() >= 0 ? e.getExtendedErrorCode() : e.getErrorCode();
}

StorageError to_storage_error(const SQLite::Exception& e) {
    return StorageError(extended_code_of(e), e.what());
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

// A write's own transaction: an immediate one, or where the caller has a transaction open (tests and
// tools that store many notes at once), a savepoint inside it, which the caller's commit makes
// durable. Rolled back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(SQLite::Database& db) : db_(db), nested_(sqlite3_get_autocommit(db.getHandle()) == 0) {
        db_.exec(nested_ ? "SAVEPOINT own_write" : "BEGIN IMMEDIATE");
    }
    ~WriteTransaction() {
        if (!committed_) {
            try {
                db_.exec(nested_ ? "ROLLBACK TO own_write; RELEASE own_write" : "ROLLBACK");
            } catch (...) {
                // A failed rollback leaves the transaction to the engine, which ends it on the next
                // statement (release_after_failed_write).
            }
        }
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit() {
        db_.exec(nested_ ? "RELEASE own_write" : "COMMIT");
        committed_ = true;
    }

private:
    SQLite::Database& db_;
    bool nested_;
    bool committed_ = false;
};

// The file notebook_file() checked, opened by the engine without following a link, and checked
// again once open. The engine never creates it (notebook_file() did, for its owner alone).
SQLite::Database open_connection(const std::string& path, int busy_wait_ms) {
    const std::string file = notebook_file(path);
    SQLite::Database db = translating_errors(
        [&] { return SQLite::Database(file, SQLite::OPEN_READWRITE | SQLite::OPEN_NOFOLLOW, busy_wait_ms); });
    if (!is_own_file(file)) {
        throw StorageError(SQLITE_CANTOPEN, "unable to open database file: " + file + " changed while it was opened");
    }
    return db;
}

} // namespace

NotebookDatabase::NotebookDatabase(const std::string& path, int busy_wait_ms)
    : db_(open_connection(path, busy_wait_ms)) {}

NotebookDatabase::Prepared::~Prepared() {
    // A statement left stepped would keep its read lock, and another program waiting.
    statement_.tryReset();
    try {
        statement_.clearBindings();
    } catch (...) {
        // Clearing values never fails in the engine; the next bind replaces them anyway.
    }
}

NotebookDatabase::Prepared NotebookDatabase::prepared(const char* sql) {
    std::unique_ptr<SQLite::Statement>& statement = statements_[sql];
    if (!statement) {
        statement = std::make_unique<SQLite::Statement>(db_, sql);
    }
    return Prepared(*statement);
}

// The data version as this connection sees it; see data_version().
std::int64_t NotebookDatabase::read_data_version() {
    const Prepared statement = prepared(notebook_statements::data_version);
    statement->executeStep();
    return statement->getColumn(0).getInt64();
}

bool NotebookDatabase::note_exists(std::int64_t id) {
    const Prepared statement = prepared(notebook_statements::note_text);
    statement->bind(1, id);
    return statement->executeStep();
}

bool NotebookDatabase::note_holds(std::int64_t id, const std::string* date, const std::string& note) {
    const Prepared statement = prepared(notebook_statements::note_row);
    statement->bind(1, id);
    return statement->executeStep() && (date == nullptr || text_of(statement->getColumn(0)) == *date) &&
           text_of(statement->getColumn(1)) == note;
}

void NotebookDatabase::create_database() {
    try {
        plain_schema_ = translating_errors([&] { return create_notebook_schema(db_); });
        checked_schema_version_ = db_.execAndGet(notebook_statements::schema_version).getInt64();
        index_to_check_ = true;
    } catch (...) {
        // A file refused is not written to at all: when this connection closes, the engine would
        // otherwise fold another program's write-ahead log into it.
        sqlite3_db_config(db_.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        throw;
    }
}

bool NotebookDatabase::schema_plain() {
    if (!plain_schema_) {
        return false;
    }
    const Prepared statement = prepared(notebook_statements::schema_version);
    statement->executeStep();
    return statement->getColumn(0).getInt64() == checked_schema_version_;
}

void NotebookDatabase::list_all(const RowTaker& take_row) {
    translating_errors([&] {
        std::int64_t listed = 0;
        {
            SQLite::Statement statement(db_, notebook_statements::list_all);
            if (statement.executeStep()) {
                take_rows(statement, index_to_check_ ? RowTaker([&](const NoteRowView& row) {
                              ++listed;
                              take_row(row);
                          })
                                                     : take_row);
            }
        }
        // After the statement is done: filling the index takes the write lock.
        if (std::exchange(index_to_check_, false)) {
            index_all_notes_if_lacking(db_, listed);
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

// Each write runs in an immediate transaction: no other program writes between its checks, the write
// and the reading back. What the file did not take is rolled back, whatever the file's own rules did
// on the way, and only a write that left exactly what it wrote is committed as done.

OwnWrite NotebookDatabase::insert(const std::string& date, const std::string& note, const Neighbours& around) {
    return writing(db_, [&] {
        WriteTransaction transaction(db_);
        OwnWrite written;
        written.data_version = read_data_version();
        const bool plain = schema_plain();
        {
            const Prepared statement = prepared(notebook_statements::insert);
            statement->bind(1, date);
            statement->bind(2, note);
            if (statement->exec() != 1) {
                return written; // ignored by the file's own rules
            }
        }
        written.id = db_.getLastInsertRowid();
        if (!note_exists(written.id)) {
            return written; // removed again by the file's own rules
        }
        written.exact = plain && note_holds(written.id, &date, note) && listed_between(around, date);
        transaction.commit();
        written.result = WriteResult::written;
        return written;
    });
}

OwnWrite NotebookDatabase::update_text(std::int64_t id, const std::string& edited_from, const std::string& note) {
    return writing(db_, [&] {
        WriteTransaction transaction(db_);
        OwnWrite written;
        written.id = id;
        written.data_version = read_data_version();
        {
            const Prepared current = prepared(notebook_statements::note_text);
            current->bind(1, id);
            if (!current->executeStep()) {
                written.result = WriteResult::note_gone;
                return written;
            }
            if (text_of(current->getColumn(0)) != edited_from) {
                written.result = WriteResult::note_changed;
                return written;
            }
        }
        const bool plain = schema_plain();
        {
            const Prepared statement = prepared(notebook_statements::update_text);
            statement->bind(1, note);
            statement->bind(2, id);
            if (statement->exec() != 1) {
                return written; // ignored by the file's own rules
            }
        }
        if (!note_exists(id)) {
            return written; // undone by the file's own rules
        }
        written.exact = plain && note_holds(id, nullptr, note);
        transaction.commit();
        written.result = WriteResult::written;
        return written;
    });
}

OwnWrite NotebookDatabase::remove(std::int64_t id) {
    return writing(db_, [&] {
        WriteTransaction transaction(db_);
        OwnWrite written;
        written.id = id;
        written.data_version = read_data_version();
        if (!note_exists(id)) {
            written.result = WriteResult::note_gone;
            return written;
        }
        const bool plain = schema_plain();
        {
            const Prepared statement = prepared(notebook_statements::remove);
            statement->bind(1, id);
            if (statement->exec() != 1) {
                return written; // ignored by the file's own rules
            }
        }
        if (note_exists(id)) {
            return written; // put back by the file's own rules
        }
        written.exact = plain;
        transaction.commit();
        written.result = WriteResult::written;
        return written;
    });
}

bool NotebookDatabase::listed_between(const Neighbours& around, const std::string& date) {
    // The stored date against `date`: positive when it sorts above, zero for a tie, negative below.
    const auto compared = [&](std::int64_t id) -> std::optional<int> {
        const Prepared statement = prepared(notebook_statements::compare_date);
        statement->bind(1, id);
        statement->bind(2, date);
        return statement->executeStep() ? std::optional(statement->getColumn(0).getInt()) : std::nullopt;
    };
    const std::optional<int> above = around.above ? compared(*around.above) : 1;
    const std::optional<int> below = around.below ? compared(*around.below) : -1;
    return above && *above >= 0 && below && *below <= 0;
}

std::int64_t NotebookDatabase::data_version() {
    return translating_errors([&] { return read_data_version(); });
}
