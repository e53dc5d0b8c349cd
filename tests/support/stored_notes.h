#pragma once

#include "note_row.h"
#include "notebook_database.h"
#include "notebook_statements.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <filesystem>
#include <string>
#include <vector>

// A stored text as UTF-8, whatever encoding the file keeps its texts in.
inline std::string text_of(const SQLite::Column& column) {
    const char* text = column.getText();
    return {text, static_cast<std::size_t>(column.getBytes())};
}

// Every note in a notebook file, in the order the program lists them, read through a connection of
// its own that opens the file as a new start of the program would (and never creates one). The one
// way tests read what is stored.
inline std::vector<NoteRow> stored_notes(const std::filesystem::path& file) {
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE, busy_timeout_ms);
    SQLite::Statement query(db, notebook_statements::list_all);
    std::vector<NoteRow> rows;
    while (query.executeStep()) {
        rows.push_back({query.getColumn(0).getInt64(), text_of(query.getColumn(1)), text_of(query.getColumn(2))});
    }
    return rows;
}
