/*
 * Builds the exception that carries an SQLite failure: the readable message is composed once at
 * construction, and the result code kept beside it later sorts the failure into operational or
 * not.
 */
#include "storage_error.h"

#include <sqlite3.h>

namespace {

std::string describe(int extended_code, const std::string& engine_message) {
    // The low byte is the primary code: 2067 prints as code 19, extended 2067.
    return engine_message + " (SQLite code " + std::to_string(extended_code & 0xFF) + ", extended " +
           std::to_string(extended_code) + ")";
}

} // namespace

StorageError::StorageError(int extended_code, const std::string& engine_message)
    : std::runtime_error(describe(extended_code, engine_message)), extended_code_(extended_code),
      engine_message_(engine_message) {}

bool StorageError::is_operational() const {
    switch (code()) {
    case SQLITE_ERROR:
    case SQLITE_PERM:
    case SQLITE_ABORT:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_EMPTY:
    case SQLITE_SCHEMA:
        return true;
    default:
        return false;
    }
}

StorageError write_not_taken(const std::string& what) {
    // SQLITE_CONSTRAINT is not among the operational codes, so is_operational() answers false for
    // this error.
    return StorageError(SQLITE_CONSTRAINT, "the file's own rules did not let " + what + " in");
}
