#pragma once

// The statements the notebook issues, word for word. Kept in one place so that anything measuring
// the engine on its own runs exactly what the program runs.
namespace notebook_statements {

inline constexpr const char* create_table =
    "CREATE TABLE IF NOT EXISTS notes ( id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, note TEXT NOT NULL )";

inline constexpr const char* create_index =
    "CREATE VIRTUAL TABLE IF NOT EXISTS notes_fts USING fts5( note, content='notes', content_rowid='id' )";

inline constexpr const char* create_triggers = R"sql(
CREATE TRIGGER IF NOT EXISTS notes_insert AFTER INSERT ON notes BEGIN
    INSERT INTO notes_fts(rowid, note) VALUES (new.id, new.note);
END;
CREATE TRIGGER IF NOT EXISTS notes_update AFTER UPDATE ON notes BEGIN
    INSERT INTO notes_fts(notes_fts, rowid, note) VALUES('delete', old.id, old.note);
    INSERT INTO notes_fts(rowid, note) VALUES (new.id, new.note);
END;
CREATE TRIGGER IF NOT EXISTS notes_delete AFTER DELETE ON notes BEGIN
    INSERT INTO notes_fts(notes_fts, rowid, note) VALUES('delete', old.id, old.note);
END;
)sql";

inline constexpr const char* list_all = "SELECT id, date, note FROM notes ORDER BY date DESC";
inline constexpr const char* search = "SELECT n.id, n.date, n.note FROM notes n JOIN notes_fts f ON n.id = f.rowid "
                                      "WHERE notes_fts MATCH ? ORDER BY n.date DESC";
inline constexpr const char* insert = "INSERT INTO notes (date, note) VALUES (?, ?)";
inline constexpr const char* update_text = "UPDATE notes SET note = ? WHERE id = ?";
inline constexpr const char* remove = "DELETE FROM notes WHERE id = ?";
// Changes whenever another connection commits to the file; reading it takes the read lock.
inline constexpr const char* data_version = "PRAGMA data_version";

} // namespace notebook_statements
