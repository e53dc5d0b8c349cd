// The notebook's list against the file, on files whose schema another program made: a table of notes
// with its own column types, constraints and extra columns, the notebook's index and triggers or
// none or others, and triggers of that program's own that ignore, abort, change, delete or put back
// rows. Whatever the input makes, either the notebook refuses the file at start and leaves its bytes
// as they were, or after every action the list it would show is what the list-all statement returns
// on a connection of its own: a write the file did not take, or took otherwise, is never shown, and
// a write that failed leaves the file as it was.
//
// The input: a byte for each choice of the schema (table, index and triggers, foreign triggers and
// their bodies, stored notes), then a program of actions, a byte for the action and the bytes it
// needs (see act()).
#include "fuzz_check.h"
#include "note_source.h"
#include "notebook_schema.h"
#include "storage_error.h"
#include "stored_notes.h"

#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ == size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <typename T, std::size_t N> const T& pick(const std::array<T, N>& choices) { return choices[byte() % N]; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The parts another program's table of notes is made of.
constexpr std::array ids = {"id INTEGER PRIMARY KEY AUTOINCREMENT",
                            "id INTEGER PRIMARY KEY",
                            "id integer primary key",
                            "id INTEGER",
                            "id INT PRIMARY KEY",
                            "id INTEGER PRIMARY KEY DESC",
                            "id INTEGER PRIMARY KEY ON CONFLICT REPLACE",
                            "id INTEGER NOT NULL PRIMARY KEY"};
constexpr std::array dates = {"date TEXT NOT NULL",
                              "date TEXT",
                              "date",
                              "date TEXT UNIQUE ON CONFLICT IGNORE",
                              "date TEXT UNIQUE ON CONFLICT REPLACE",
                              "date TEXT CHECK (length(date) >= 10)",
                              "date INTEGER",
                              "date TEXT NOT NULL ON CONFLICT REPLACE DEFAULT '1970-01-01 00:00:00'",
                              "date TEXT COLLATE NOCASE",
                              "date TEXT COLLATE RTRIM"};
constexpr std::array notes = {"note TEXT NOT NULL",
                              "note TEXT",
                              "note TEXT UNIQUE ON CONFLICT IGNORE",
                              "note TEXT COLLATE NOCASE UNIQUE ON CONFLICT REPLACE",
                              "note TEXT UNIQUE",
                              "note TEXT CHECK (note NOT LIKE '%!%')",
                              "note REAL",
                              "note TEXT NOT NULL ON CONFLICT IGNORE"};
constexpr std::array extras = {"",
                               "",
                               ", tags TEXT",
                               ", owner TEXT NOT NULL",
                               ", n INTEGER NOT NULL DEFAULT 0",
                               ", loud TEXT GENERATED ALWAYS AS (upper(note))",
                               ", UNIQUE (date, note) ON CONFLICT IGNORE",
                               ", CHECK (id < 40)"};
constexpr std::array table_endings = {"", "", "", " WITHOUT ROWID"};

// The notebook's index and triggers: its own, written otherwise, another tokenizer, or none yet.
constexpr std::array notebook_objects = {
    "",
    "CREATE VIRTUAL TABLE notes_fts USING fts5(note, content='notes', content_rowid='id');"
    "CREATE TRIGGER notes_insert AFTER INSERT ON notes BEGIN INSERT INTO notes_fts(rowid, note) VALUES "
    "(new.id, new.note); END;"
    "CREATE TRIGGER notes_update AFTER UPDATE ON notes BEGIN INSERT INTO notes_fts(notes_fts, rowid, note) "
    "VALUES('delete', old.id, old.note); INSERT INTO notes_fts(rowid, note) VALUES (new.id, new.note); END;"
    "CREATE TRIGGER notes_delete AFTER DELETE ON notes BEGIN INSERT INTO notes_fts(notes_fts, rowid, note) "
    "VALUES('delete', old.id, old.note); END;",
    "CREATE VIRTUAL TABLE notes_fts USING fts5(note, content=notes, content_rowid=id, tokenize='unicode61');"
    "CREATE TRIGGER notes_insert AFTER INSERT ON notes FOR EACH ROW BEGIN INSERT INTO notes_fts(rowid, note) "
    "VALUES (new.id, new.note); END;",
    "CREATE VIRTUAL TABLE notes_fts USING fts5(note, content='notes', content_rowid='id', tokenize='porter');",
    "CREATE TRIGGER notes_delete AFTER DELETE ON notes BEGIN SELECT 1; END;",
};

// Another program's own triggers: when they fire, on what condition, and what they do.
constexpr std::array timings = {"BEFORE INSERT",        "AFTER INSERT",  "BEFORE UPDATE",
                                "AFTER UPDATE OF note", "BEFORE DELETE", "AFTER DELETE"};
constexpr std::array conditions = {"", "", " WHEN new.note LIKE 'с%'", " WHEN old.id % 2 = 0",
                                   " WHEN (SELECT count(*) FROM notes) > 4"};
constexpr std::array bodies = {
    "SELECT RAISE(IGNORE);",
    "SELECT RAISE(ABORT, 'не здесь');",
    "DELETE FROM notes WHERE id NOT IN (SELECT id FROM notes ORDER BY date DESC LIMIT 3);",
    "UPDATE notes SET note = upper(note) || '.' WHERE id = (SELECT max(id) FROM notes);",
    "INSERT INTO notes (date, note) VALUES ('2020-01-01 00:00:00', 'эхо');",
    "INSERT INTO journal VALUES ('запись');",
    "DELETE FROM notes WHERE id = (SELECT min(id) FROM notes);",
    "UPDATE notes SET date = '1999-01-01 00:00:00' WHERE id = (SELECT min(id) FROM notes);",
};

constexpr std::array texts = {"купить молоко",
                              "сыр",
                              "Сыр",
                              "снег идёт",
                              "молния!",
                              "",
                              "  пробелы  ",
                              "1.50",
                              "42",
                              "эхо",
                              "длинная "
                              "заметка о главном"};
constexpr std::array stored_dates = {"2024-01-01 10:00:00",
                                     "2024-01-02 10:00:00",
                                     "2024-01-02 10:00:00",
                                     "2023-12-31 23:59:59",
                                     "2025",
                                     "",
                                     "Ёлка",
                                     "ёлка",
                                     "2024-01-01 10:00:00 "};

std::string schema_of(Input& input) {
    std::string sql = std::string("CREATE TABLE notes (") + input.pick(ids) + ", " + input.pick(dates) + ", " +
                      input.pick(notes) + input.pick(extras) + ")" + input.pick(table_endings) + ";";
    sql += "CREATE TABLE journal (what TEXT);";
    sql += input.pick(notebook_objects);
    for (int trigger = input.byte() % 4; trigger > 0; --trigger) {
        sql += "CREATE TRIGGER other_" + std::to_string(trigger) + " " + input.pick(timings) + " ON notes" +
               input.pick(conditions) + " BEGIN " + input.pick(bodies) + " END;";
    }
    for (int note = input.byte() % 6; note > 0; --note) {
        sql += std::string("INSERT INTO notes (date, note) VALUES ('") + input.pick(stored_dates) + "', '" +
               input.pick(texts) + "');";
    }
    return sql;
}

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whether the statements' order ties two stored notes: the engine compares their dates by the
// column's type and collation, under which different bytes may tie.
bool tied(SQLite::Database& db, std::int64_t first, std::int64_t second) {
    SQLite::Statement compare(db, "SELECT a.date = b.date FROM notes a, notes b WHERE a.id = ? AND b.id = ?");
    compare.bind(1, first);
    compare.bind(2, second);
    return compare.executeStep() && compare.getColumn(0).getInt() == 1;
}

// Whether `shown` holds exactly the rows the list-all statement returns now, in its order: rows may
// differ in place only within a run the statement's order ties, which it orders no way in particular.
bool same_as_the_file(std::vector<NoteRow> shown, const fs::path& file) {
    std::vector<NoteRow> returned = stored_notes(file);
    if (shown.size() != returned.size()) {
        return false;
    }
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    const auto by_id = [](const NoteRow& left, const NoteRow& right) { return left.id < right.id; };
    for (std::size_t first = 0; first < returned.size();) {
        std::size_t end = first + 1;
        while (end < returned.size() && tied(db, returned[first].id, returned[end].id)) {
            ++end;
        }
        const auto from = static_cast<std::ptrdiff_t>(first);
        const auto to = static_cast<std::ptrdiff_t>(end);
        std::sort(shown.begin() + from, shown.begin() + to, by_id);
        std::sort(returned.begin() + from, returned.begin() + to, by_id);
        first = end;
    }
    return shown == returned;
}

// The folder the inputs' files are made in: a memory file system where there is one.
fs::path work_folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                              ("notebook-rules-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(pattern);
        return fs::path(pattern);
    }();
    return folder;
}

void remove_files(const fs::path& file) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        fs::remove(file.string() + suffix);
    }
}

// One action through the notebook's storage, as the window makes it: a write on a note the list
// shows (an edit made from the text shown), or a search. What became of a write.
std::optional<WriteResult> act(Input& input, NoteSource& source, const std::vector<NoteRow>& shown) {
    const std::uint8_t what = input.byte() % 4;
    const std::size_t row = shown.empty() ? 0 : input.byte() % shown.size();
    const std::string text = input.pick(texts);
    switch (what) {
    case 0:
        return source.insert(input.pick(stored_dates), text);
    case 1:
        return shown.empty() ? std::nullopt : std::optional(source.update_text(shown[row].id, shown[row].note, text));
    case 2:
        return shown.empty() ? std::nullopt : std::optional(source.remove(shown[row].id));
    default:
        try {
            source.search("\"" + text.substr(0, 2) + "\"*");
        } catch (const SearchStartError&) {
            // An expression the file's index refuses: the window shows it in a box.
        }
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const fs::path file = work_folder() / "notebook.db";
    remove_files(file);
    try {
        SQLite::Database other(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec(schema_of(input));
    } catch (const SQLite::Exception&) {
        return 0; // a schema the engine itself refuses: no file for the notebook to meet
    }

    const std::string before = bytes_of(file);
    NotebookDatabase db(file.string());
    try {
        db.create_database();
    } catch (const ForeignSchemaError&) {
        FUZZ_CHECK(bytes_of(file) == before);
        return 0;
    } catch (const StorageError&) {
        // The engine refused to make what is missing (another program's constraint on the index's
        // filling, say): rolled back, the file as it was.
        FUZZ_CHECK(bytes_of(file) == before);
        return 0;
    }
    NoteSource source(db);
    std::vector<NoteRow> shown;
    try {
        shown = source.all_notes()->copy();
    } catch (const StorageError&) {
        return 0; // the first list could not be read, nor the index filled: the start fails
    }
    FUZZ_CHECK(same_as_the_file(shown, file));
    for (int actions = 0; actions < 12 && !input.empty(); ++actions) {
        try {
            // A write the file did not take changed nothing: the list shown before is still the file's.
            if (act(input, source, shown) == WriteResult::not_taken) {
                FUZZ_CHECK(same_as_the_file(shown, file));
            }
        } catch (const StorageError&) {
            // A write the engine refused (a constraint, a trigger that aborts) changed nothing either.
            FUZZ_CHECK(same_as_the_file(shown, file));
        }
        shown = source.all_notes()->copy();
        FUZZ_CHECK(same_as_the_file(shown, file));
    }
    return 0;
}
