#pragma once

#include "notebook_database.h"
#include "notebook_statements.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <cstddef>
#include <cstdio>
#include <string>

// Notebooks of many notes for the memory tests, written straight into the file. The full-text
// index is not what those tests are about: its upkeep is switched off (the triggers are dropped) and
// the index is left behind the notes, so that writing or rewriting a hundred thousand notes takes a
// second instead of half a minute. Nothing may search such a notebook.

inline void stop_index_upkeep(SQLite::Database& db) {
    db.exec("DROP TRIGGER IF EXISTS notes_insert; DROP TRIGGER IF EXISTS notes_update; "
            "DROP TRIGGER IF EXISTS notes_delete");
}

// Each note about as long as an average one (about 180 bytes of mixed Cyrillic and digits), dated a
// second apart, the highest id the newest. The first character is the number of the last rewrite.
inline std::string many_notes_text(std::size_t number) {
    std::string text = "0 заметка " + std::to_string(number) + ": ";
    while (text.size() < 180) {
        text += "купить молоко и хлеб ";
    }
    return text;
}

inline std::string many_notes_date(std::size_t number) {
    char date[32];
    const std::size_t seconds = number % 60;
    const std::size_t minutes = number / 60 % 60;
    const std::size_t hours = number / 3600 % 24;
    const std::size_t days = number / 86400 % 28;
    std::snprintf(date, sizeof date, "2024-02-%02zu %02zu:%02zu:%02zu", days + 1, hours, minutes, seconds);
    return date;
}

// Adds `count` notes in one transaction, through one prepared insert.
inline void store_many_notes(NotebookDatabase& db, std::size_t count) {
    stop_index_upkeep(db.connection());
    db.connection().exec("BEGIN");
    SQLite::Statement insert(db.connection(), notebook_statements::insert);
    for (std::size_t number = 0; number < count; ++number) {
        insert.bind(1, many_notes_date(number));
        insert.bind(2, many_notes_text(number));
        insert.exec();
        insert.reset();
    }
    db.connection().exec("COMMIT");
}

// Another program, on a connection of its own, changes the text of every note but the newest
// `spared` in one statement, as a sync tool or a second copy of the notebook might. Only the first
// character changes, to the digit of `round`, so the texts keep their length.
inline void rewrite_all_but_newest(const std::string& path, int spared, int round) {
    SQLite::Database other(path, SQLite::OPEN_READWRITE);
    stop_index_upkeep(other);
    SQLite::Statement rewrite(other, "UPDATE notes SET note = ? || substr(note, 2) "
                                     "WHERE id <= (SELECT max(id) FROM notes) - ?");
    rewrite.bind(1, std::to_string(round % 10));
    rewrite.bind(2, spared);
    rewrite.exec();
}
