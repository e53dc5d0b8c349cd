#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

// What a new start of the program would find in the file, read through a connection of its own.

// "ok" when both the engine's and the full-text index's own checks pass, else what they reported.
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

// The ids the full-text index finds for one word, as a prefix.
inline std::set<std::int64_t> index_finds(const std::filesystem::path& file, const std::string& word) {
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?");
    query.bind(1, "\"" + word + "\"*");
    std::set<std::int64_t> ids;
    while (query.executeStep()) {
        ids.insert(query.getColumn(0).getInt64());
    }
    return ids;
}

// Writes what a run counted to a file in the folder the build names, for the reliability report.
inline void write_figures(const std::string& file_name, const std::string& text) {
#ifdef NOTEBOOK_FIGURES_DIR
    std::filesystem::create_directories(NOTEBOOK_FIGURES_DIR);
    std::ofstream(std::filesystem::path(NOTEBOOK_FIGURES_DIR) / file_name, std::ios::trunc) << text;
#else
    (void)file_name;
    (void)text;
#endif
}
