#pragma once

#include <stdexcept>
#include <string>

// A failure reported by the database engine, with its result codes and its own message.
class StorageError : public std::runtime_error {
public:
    StorageError(int extended_code, const std::string& engine_message);

    // The primary result code (SQLITE_BUSY, SQLITE_ERROR, ...), the low byte of the extended one.
    int code() const { return extended_code_ < 0 ? extended_code_ : extended_code_ & 0xFF; }
    const std::string& engine_message() const { return engine_message_; }

    // A failure of the statement at hand (a rejected query, a lock, a read-only or full file, an
    // I/O error), as opposed to a damaged file, a missing resource or a fault in the program.
    bool is_operational() const;

private:
    int extended_code_;
    std::string engine_message_;
};

// The search statement failed while it was prepared, bound or run up to its first row.
class SearchStartError : public StorageError {
public:
    using StorageError::StorageError;
};

// A write that the file's own rules (a trigger, a constraint) kept out without a failure of the
// engine's: reported as the engine reports a constraint, naming what was kept out.
StorageError write_not_taken(const std::string& what);
