#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <filesystem>
#include <string>

// Whether a notebook file is sound, as a new start of the program would find it, read through a
// connection of its own: "ok" when both the engine's and the full-text index's own checks pass, else
// what they reported. The one integrity check of the tests.
inline std::string integrity_of(const std::filesystem::path& file) {
    try {
        SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
        const std::string engine = db.execAndGet("PRAGMA integrity_check").getString();
        if (engine != "ok") {
            return "integrity_check: " + engine;
        }
        // With rank 1 the index is also compared with the table whose text it indexes.
        db.exec("INSERT INTO notes_fts(notes_fts, rank) VALUES('integrity-check', 1)");
        return "ok";
    } catch (const SQLite::Exception& e) {
        return std::string("check failed: ") + e.what();
    }
}
