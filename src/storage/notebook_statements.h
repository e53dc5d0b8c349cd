#pragma once

#include <array>
#include <string>
#include <string_view>

struct NoteRowView;

// The statements the notebook issues, word for word. Kept in one place so that anything measuring
// the engine on its own runs exactly what the program runs.
namespace notebook_statements {

inline constexpr const char* create_table =
    "CREATE TABLE IF NOT EXISTS notes ( id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, note TEXT NOT NULL )";

inline constexpr const char* create_index =
    "CREATE VIRTUAL TABLE IF NOT EXISTS notes_fts USING fts5( note, content='notes', content_rowid='id' )";

// The triggers that keep the index in step with the table, each as its own statement; the schema is
// made with all three as one script, in this order.
inline constexpr const char* create_insert_trigger =
    R"sql(CREATE TRIGGER IF NOT EXISTS notes_insert AFTER INSERT ON notes BEGIN
    INSERT INTO notes_fts(rowid, note) VALUES (new.id, new.note);
END;)sql";
inline constexpr const char* create_update_trigger =
    R"sql(CREATE TRIGGER IF NOT EXISTS notes_update AFTER UPDATE ON notes BEGIN
    INSERT INTO notes_fts(notes_fts, rowid, note) VALUES('delete', old.id, old.note);
    INSERT INTO notes_fts(rowid, note) VALUES (new.id, new.note);
END;)sql";
inline constexpr const char* create_delete_trigger =
    R"sql(CREATE TRIGGER IF NOT EXISTS notes_delete AFTER DELETE ON notes BEGIN
    INSERT INTO notes_fts(notes_fts, rowid, note) VALUES('delete', old.id, old.note);
END;)sql";
inline const std::string create_triggers =
    std::string("\n") + create_insert_trigger + "\n" + create_update_trigger + "\n" + create_delete_trigger + "\n";

// Fills the index anew from the table: one made just now over notes another program stored, or one
// that another program left without some of the notes (notebook_schema.h).
inline constexpr const char* index_existing_notes = "INSERT INTO notes_fts(notes_fts) VALUES('rebuild')";

// The order both reading statements list notes in: the date text, newest first. Nothing orders
// notes of the same date among themselves. The statements' ORDER BY clause is made from these keys,
// and so is listed_before(), which places this program's own insert in a list already read: a key
// added or changed here changes both.
struct SortKey {
    std::string_view column; // "id", "date" or "note"
    bool descending;
};
inline constexpr std::array list_order = {SortKey{"date", true}};

// "ORDER BY date DESC" for the columns of `table_alias` ("n." for "n.date"; empty for none).
std::string order_by(std::string_view table_alias);

// Whether the statements list `first` before `second`; false both ways for notes the order ties.
// Texts compare as the engine compares them by default: byte by byte.
bool listed_before(const NoteRowView& first, const NoteRowView& second);

inline const std::string list_all = "SELECT id, date, note FROM notes " + order_by("");
inline const std::string search = "SELECT n.id, n.date, n.note FROM notes n JOIN notes_fts f ON n.id = f.rowid "
                                  "WHERE notes_fts MATCH ? " +
                                  order_by("n.");
inline constexpr const char* insert = "INSERT INTO notes (date, note) VALUES (?, ?)";
// A write reads back, in the transaction it writes in, what the note holds: an edit to check that it
// still holds the text the edit was made from, every write to confirm what it left.
inline constexpr const char* note_text = "SELECT note FROM notes WHERE id = ?";
inline constexpr const char* note_row = "SELECT date, note FROM notes WHERE id = ?";
inline constexpr const char* update_text = "UPDATE notes SET note = ? WHERE id = ?";
inline constexpr const char* remove = "DELETE FROM notes WHERE id = ?";
// How the statements' order compares a note's stored date with another: the column on the left, so
// that its affinity and collation apply, as they do in ORDER BY.
inline constexpr const char* compare_date = "SELECT (date > ?2) - (date < ?2) FROM notes WHERE id = ?1";
// Changes whenever the schema changes, whoever changed it.
inline constexpr const char* schema_version = "PRAGMA schema_version";
// Changes whenever another connection commits to the file; reading it takes the read lock.
inline constexpr const char* data_version = "PRAGMA data_version";

} // namespace notebook_statements
