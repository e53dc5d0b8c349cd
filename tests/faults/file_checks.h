#pragma once

#include "file_integrity.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

// What a new start of the program would find in the file, read through a connection of its own.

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
