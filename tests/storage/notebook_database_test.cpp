/*
 * Checks the notebook's storage class against real SQLite files in a temporary home: the schema it
 * makes, file modes, listing and search order, the full-text index, and how failures are reported.
 * The tests reach the file through the fixture's open(), which connects and then runs
 * create_database(); those that must see the file without that step construct NotebookDatabase
 * directly. What the class returns is compared with literal rows, with the engine's own messages,
 * or with the bytes and mode of the file on disk. Ids in the expectations follow from insertion
 * order, since a new file numbers its notes from 1.
 */
#include "file_integrity.h"
#include "notebook_database.h"
#include "notebook_statements.h"
#include "storage_error.h"
#include "temp_home.h"

#include <SQLiteCpp/Statement.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// What the engine itself says when the full-text index is asked to match an empty expression.
std::string engine_message_for_empty_match(const std::string& path) {
    // The failure may come at prepare or only at the first step, so both are tried; a row returned
    // leaves the message empty. The text belongs to the connection and is copied before finalize
    // and close. Finalizing a statement that was never prepared does nothing, so one cleanup path
    // serves both cases.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string message;
    if (sqlite3_prepare_v2(db, "SELECT rowid FROM notes_fts WHERE notes_fts MATCH ''", -1, &statement, nullptr) !=
            SQLITE_OK ||
        sqlite3_step(statement) != SQLITE_ROW) {
        message = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return message;
}

// The test framework builds a new fixture for each test, so no notes carry over. A test's
// databases are locals of its body and close before the home is destroyed.
class NotebookDatabaseTest : public testing::Test {
protected:
    // Calling this again within one test acts as a restart: a new connection runs
    // create_database() on the file already there.
    NotebookDatabase open() {
        NotebookDatabase db(home.notebook().string());
        db.create_database();
        return db;
    }

    // FTS5 keeps its data in shadow tables such as notes_fts_data, which the pattern leaves out.
    // In GLOB an underscore is an ordinary character, so notes_fts itself, with nothing after it,
    // stays in the list.
    static std::vector<std::string> schema_objects(NotebookDatabase& db) {
        SQLite::Statement query(db.connection(), "SELECT type || ' ' || name FROM sqlite_master "
                                                 "WHERE name NOT GLOB 'notes_fts_*' ORDER BY name");
        std::vector<std::string> objects;
        while (query.executeStep()) {
            objects.push_back(query.getColumn(0).getString());
        }
        return objects;
    }

    // Keeps the order of the rows, so comparing the result checks the listing order as well as
    // which notes were found.
    static std::vector<std::int64_t> ids(const NoteRows& rows) {
        std::vector<std::int64_t> out;
        for (const NoteRow& row : rows.copy()) {
            out.push_back(row.id);
        }
        return out;
    }

    TempHome home;
};

TEST_F(NotebookDatabaseTest, FirstStartCreatesThePrivateFileWithTheSchema) {
    ASSERT_FALSE(fs::exists(home.notebook()));
    NotebookDatabase db = open();

    // Sorted by name, not by type. The engine adds sqlite_sequence itself for a table with
    // AUTOINCREMENT.
    EXPECT_EQ(schema_objects(db),
              (std::vector<std::string>{"table notes", "trigger notes_delete", "table notes_fts",
                                        "trigger notes_insert", "trigger notes_update", "table sqlite_sequence"}));
    struct stat info {};
    ASSERT_EQ(stat(home.notebook().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    // The journal that holds a write's old pages while it runs is as private as the notebook.
    db.connection().exec("BEGIN");
    // Inside the open transaction the journal stays on disk long enough to be examined; an insert
    // committing by itself would have removed it before stat.
    db.insert("2024-01-01 10:00:00", "тайна");
    const std::string journal = home.notebook().string() + "-journal";
    ASSERT_EQ(stat(journal.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    db.connection().exec("COMMIT");
    EXPECT_FALSE(fs::exists(journal));
}

TEST_F(NotebookDatabaseTest, RestartKeepsNotesAndTheModeOfAnExistingFile) {
    {
        NotebookDatabase db = open();
        db.insert("2024-01-01 10:00:00", "первая");
        db.insert("2024-01-02 10:00:00", "вторая");
    }
    // Differs from the 0600 a new file gets, so a restart that set the mode again would be
    // noticed.
    fs::permissions(home.notebook(), fs::perms(0640));
    // Read without create_database(), so this is the list as it stood before the second start
    // touched the schema.
    const auto before = [&] {
        NotebookDatabase db(home.notebook().string());
        return db.list_all();
    }();

    NotebookDatabase db = open();
    EXPECT_EQ(db.list_all(), before);
    EXPECT_EQ(before.size(), 2U);
    EXPECT_EQ(fs::status(home.notebook()).permissions(), fs::perms(0640));
}

TEST_F(NotebookDatabaseTest, ListsNewestFirstByDate) {
    NotebookDatabase db = open();
    // Inserted neither in rising nor falling date order: the expected ids 2, 1, 3 can come only
    // from sorting by date.
    db.insert("2023-05-01 09:00:00", "middle");
    db.insert("2025-01-01 00:00:00", "newest");
    db.insert("2019-12-31 23:59:59", "oldest");

    const auto rows = db.list_all();
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0], (NoteRow{2, "2025-01-01 00:00:00", "newest"}));
    EXPECT_EQ(rows[1], (NoteRow{1, "2023-05-01 09:00:00", "middle"}));
    EXPECT_EQ(rows[2], (NoteRow{3, "2019-12-31 23:59:59", "oldest"}));
}

// The order both reading statements list notes in is defined once, and the statements' text is made
// from it: the statements read word for word as they always have, and what the engine returns
// agrees with listed_before(), which places this program's own inserts, for dates that compare in
// awkward ways: prefixes of one another, empty, letters above ASCII, the same date twice.
TEST_F(NotebookDatabaseTest, TheStatementsListNotesInTheOrderOwnInsertsArePlacedBy) {
    EXPECT_EQ(notebook_statements::list_all, "SELECT id, date, note FROM notes ORDER BY date DESC");
    EXPECT_EQ(notebook_statements::search, "SELECT n.id, n.date, n.note FROM notes n JOIN notes_fts f ON "
                                           "n.id = f.rowid WHERE notes_fts MATCH ? ORDER BY n.date DESC");

    NotebookDatabase db = open();
    for (const char* date : {"2024-01-01 10:00:00", "2024-01-01", "", "2024-01-01 10:00:00", "Ёлка", "Елка",
                             "2024-01-01 10:00:00 ", "2023-12-31 23:59:59", "z", "2024-01-01 09:59:59"}) {
        // The common first word lets the search below return all ten notes, so both statements are
        // checked on the same rows.
        db.insert(date, std::string("молоко ") + date);
    }
    for (const NoteRows& rows : {db.list_all(), db.search("\"молоко\"*")}) {
        ASSERT_EQ(rows.size(), 10U);
        // Compares every pair, not only neighbours: 45 pairs for ten rows. Only a contradiction
        // fails, since notes with equal dates may come in either order.
        for (std::size_t earlier = 0; earlier < rows.size(); ++earlier) {
            for (std::size_t later = earlier + 1; later < rows.size(); ++later) {
                EXPECT_FALSE(notebook_statements::listed_before(rows[later], rows[earlier]))
                    << "\"" << rows[later].date << "\" is listed after \"" << rows[earlier].date << "\"";
            }
        }
        // Byte order: «Е» (D0 95) before «Ё» (D0 81), both before Latin and digits. The two notes of
        // one date are tied both ways.
        EXPECT_EQ(rows[0].date, "Елка");
        EXPECT_TRUE(notebook_statements::listed_before(rows[0], rows[1]));
        // After the two Cyrillic dates come "z" at 2 and the date with a trailing space at 3,
        // which sorts above its own prefix. The repeated date therefore takes places 4 and 5.
        EXPECT_EQ(rows[4].date, rows[5].date);
        EXPECT_FALSE(notebook_statements::listed_before(rows[4], rows[5]) ||
                     notebook_statements::listed_before(rows[5], rows[4]));
    }
}

TEST_F(NotebookDatabaseTest, TriggersKeepTheIndexInStep) {
    NotebookDatabase db = open();
    db.insert("2024-01-01 10:00:00", "купить молоко");
    db.insert("2024-01-02 10:00:00", "позвонить маме");
    EXPECT_EQ(ids(db.search("\"молоко\"*")), (std::vector<std::int64_t>{1}));

    // The old text is passed along with the new one. The old word must stop matching and the new
    // one start, which shows the update trigger both removed and added index entries.
    db.update_text(1, "купить молоко", "купить хлеб");
    EXPECT_TRUE(db.search("\"молоко\"*").empty());
    const auto found = db.search("\"хлеб\"*");
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0], (NoteRow{1, "2024-01-01 10:00:00", "купить хлеб"}));

    db.remove(1);
    EXPECT_TRUE(db.search("\"хлеб\"*").empty());
    EXPECT_EQ(ids(db.list_all()), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(integrity_of(home.notebook()), "ok");
}

TEST_F(NotebookDatabaseTest, SearchMatchesCapitalsAndKeepsDateOrder) {
    NotebookDatabase db = open();
    db.insert("2024-01-01 10:00:00", "Молоко и хлеб");
    db.insert("2024-03-01 10:00:00", "молочный коктейль");
    db.insert("2024-02-01 10:00:00", "MILK shake");
    // A capital prefix finds both "Молоко" and "молочный", and the March note precedes the January
    // one although neither id nor insertion order is what sorts them.
    EXPECT_EQ(ids(db.search("\"МОЛ\"*")), (std::vector<std::int64_t>{2, 1}));
    EXPECT_EQ(ids(db.search("\"milk\"*")), (std::vector<std::int64_t>{3}));
}

TEST_F(NotebookDatabaseTest, IdsAreNeverReusedAfterDeletingTheHighest) {
    NotebookDatabase db = open();
    db.insert("2024-01-01 10:00:00", "a");
    db.insert("2024-01-01 10:00:01", "b");
    // Without AUTOINCREMENT the engine would take the highest remaining id plus one, giving "c"
    // the id 2 again. The expected 3 shows that the number of a deleted note is not handed to
    // another.
    db.remove(2);
    db.insert("2024-01-01 10:00:02", "c");
    EXPECT_EQ(ids(db.list_all()), (std::vector<std::int64_t>{3, 1}));
}

TEST_F(NotebookDatabaseTest, StoresAwkwardTextExactly) {
    // The last text needs its length given: 3 letters, the NUL and 6 more make 10 bytes, where a
    // plain literal would end at "nul".
    const std::vector<std::string> texts = {"it's \"quoted\"; really", "'); DROP TABLE notes; --",
                                            "строка 1\nстрока 2\r\nстрока 3", "  spaced  ",
                                            std::string("nul\0inside", 10)};
    NotebookDatabase db = open();
    for (const std::string& text : texts) {
        db.insert("2024-01-01 10:00:00", text);
    }
    const auto rows = db.list_all();
    ASSERT_EQ(rows.size(), texts.size());
    // All dates are equal, so the listing order is not fixed; each row is matched to its text by
    // id, where id 1 is texts[0].
    for (const NoteRow& row : rows.copy()) {
        EXPECT_EQ(row.note, texts.at(static_cast<std::size_t>(row.id - 1)));
    }
}

TEST_F(NotebookDatabaseTest, FailuresCarryTheEngineCodeAndMessage) {
    NotebookDatabase db = open();
    try {
        db.search("");
        FAIL() << "an empty match expression must be rejected";
    } catch (const SearchStartError& e) {
        EXPECT_EQ(e.code(), SQLITE_ERROR);
        EXPECT_TRUE(e.is_operational());
        // Compared with what the engine says on a separate connection, not with a fixed wording.
        EXPECT_EQ(e.engine_message(), engine_message_for_empty_match(home.notebook().string()));
    }

    // Another connection holds the write lock: the write waits, then reports SQLITE_BUSY.
    NotebookDatabase other(home.notebook().string());
    // IMMEDIATE takes the write lock at once, without waiting for a first write.
    other.connection().exec("BEGIN IMMEDIATE");
    // With no busy timeout the engine gives up on the lock immediately, which keeps the test
    // quick.
    db.connection().setBusyTimeout(0);
    try {
        db.insert("2024-01-01 10:00:00", "x");
        FAIL() << "the insert must fail while the file is locked";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.code(), SQLITE_BUSY);
        EXPECT_EQ(e.engine_message(), sqlite3_errstr(SQLITE_BUSY));
    }
    other.connection().exec("ROLLBACK");
    // The same connection must work again once the lock is gone, and the single note shows that
    // the refused insert stored nothing.
    db.insert("2024-01-01 10:00:00", "x");
    EXPECT_EQ(db.list_all().size(), 1U);
}

TEST_F(NotebookDatabaseTest, AFileThatIsNotADatabaseIsRefusedAndLeftUntouched) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i) {
        // The bytes are computed, so they are the same on every run; the first is 13, the second
        // 7932 % 251 = 151, which already differs from the text an SQLite file begins with.
        garbage += static_cast<char>((i * 7919 + 13) % 251);
    }
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the notebook opens it.
    std::ofstream(home.notebook(), std::ios::binary) << garbage;

    try {
        // Opening and schema creation are both inside the try, so the refusal may come from
        // either. The connection is closed by the time the file is read back.
        NotebookDatabase db(home.notebook().string());
        db.create_database();
        FAIL() << "a file of random bytes must not be taken for a notebook";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.code(), SQLITE_NOTADB);
        EXPECT_FALSE(e.is_operational());
    }
    std::ifstream in(home.notebook(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

// An interrupted first start can leave an empty file behind (the file exists before the schema is
// written), so an empty file is a new notebook, not a damaged one.
TEST_F(NotebookDatabaseTest, AnEmptyFileIsANewNotebook) {
    std::ofstream(home.notebook()).close();
    ASSERT_EQ(fs::file_size(home.notebook()), 0U);
    NotebookDatabase db = open();
    db.insert("2024-01-01 10:00:00", "первая");
    EXPECT_EQ(db.list_all().size(), 1U);
}

} // namespace
