#pragma once

#include <SQLiteCpp/Database.h>
#include <cstddef>
#include <sqlite3.h>
#include <string>
#include <utility>

// Counts how often one connection starts running a statement of the given text, as the engine
// reports each statement it runs (sqlite3_trace_v2): what a test asks to see that the program read
// something again, or did not. Statements that triggers run are not counted. One counter a
// connection at a time; it stops counting when it goes.
class StatementsRun {
public:
    StatementsRun(SQLite::Database& db, std::string sql) : db_(db.getHandle()), sql_(std::move(sql)) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementsRun::on_statement, this);
    }
    ~StatementsRun() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    StatementsRun(const StatementsRun&) = delete;
    StatementsRun& operator=(const StatementsRun&) = delete;

    std::size_t count() const { return count_; }

private:
    // `text` is the statement's text as prepared, or a comment naming a trigger it runs.
    static int on_statement(unsigned /*type*/, void* context, void* /*statement*/, void* text) {
        auto* self = static_cast<StatementsRun*>(context);
        const auto* sql = static_cast<const char*>(text);
        if (sql != nullptr && self->sql_ == sql) {
            ++self->count_;
        }
        return 0;
    }

    sqlite3* db_;
    std::string sql_;
    std::size_t count_ = 0;
};
