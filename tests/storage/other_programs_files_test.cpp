// Notebook files that another program made or changed: another program's table of the same name, a
// table of notes with no index yet, a file whose texts are kept in UTF-16, a notebook reached
// through a symbolic link, and a note changed or deleted while this program was editing it.
#include "file_bytes.h"
#include "file_integrity.h"
#include "notebook_database.h"
#include "notebook_schema.h"
#include "notebook_statements.h"
#include "storage_error.h"
#include "stored_notes.h"
#include "temp_home.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The notebook's own schema, as a script another program could run.
std::string notebook_schema() {
    return std::string(notebook_statements::create_table) + ";" + notebook_statements::create_index + ";" +
           notebook_statements::create_triggers;
}

// Runs `script` on the file through a connection of another program's, creating the file.
void made_by_another_program(const fs::path& file, const std::string& script) {
    SQLite::Database other(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    other.exec(script);
}

mode_t permissions_of(const fs::path& file) {
    struct stat found {};
    EXPECT_EQ(::stat(file.c_str(), &found), 0) << file;
    return found.st_mode & 07777;
}

std::vector<std::string> notes_of(const NoteRows& rows) {
    std::vector<std::string> notes;
    for (const NoteRow& row : rows.copy()) {
        notes.emplace_back(row.note);
    }
    return notes;
}

// A file holding, under one of the notebook's names, something that is not the notebook's.
struct ForeignCase {
    const char* name;
    std::string script;
    const char* named_in_error;

    friend void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }
};

class ForeignSchema : public testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignSchema, IsRefusedBeforeAnythingIsWritten) {
    const TempHome home;
    made_by_another_program(home.notebook(), GetParam().script);
    const std::string before = file_bytes(home.notebook());

    try {
        NotebookDatabase db(home.notebook().string());
        db.create_database();
        ADD_FAILURE() << "the file was taken for a notebook";
    } catch (const ForeignSchemaError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().named_in_error), std::string::npos) << e.what();
    }
    EXPECT_TRUE(file_bytes(home.notebook()) == before) << "the file changed";
    EXPECT_FALSE(fs::exists(home.path() / "notebook.db-journal"));
}

INSTANTIATE_TEST_SUITE_P(
    OtherPrograms, ForeignSchema,
    testing::Values(
        ForeignCase{"notes_of_other_columns",
                    "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, body TEXT);"
                    "INSERT INTO notes (title, body) VALUES ('список', 'молоко');",
                    "table notes has no column date, note (it has: id, title, body)"},
        ForeignCase{"notes_a_view",
                    "CREATE TABLE things (x); CREATE VIEW notes AS SELECT x AS id, x AS date, x AS note FROM things;",
                    "notes is a view"},
        ForeignCase{"index_a_plain_table",
                    std::string(notebook_statements::create_table) + "; CREATE TABLE notes_fts (note TEXT);",
                    "table notes_fts does not do what the notebook's full-text index does"},
        ForeignCase{"index_of_its_own_texts",
                    std::string(notebook_statements::create_table) +
                        "; CREATE VIRTUAL TABLE notes_fts USING fts5(note);",
                    "table notes_fts does not do what the notebook's full-text index does"},
        // Tables in which an id does not name exactly one note: no primary key (two notes share an id,
        // and an edit of one changes both), a primary key that is not the row id (INT, DESC, WITHOUT
        // ROWID: the engine does not assign it, and a new note's id is NULL).
        ForeignCase{
            "id_without_primary_key",
            "CREATE TABLE notes (id INTEGER, date TEXT, note TEXT);"
            "INSERT INTO notes VALUES (7, '2024-01-01 10:00:00', 'первая'), (7, '2024-01-02 10:00:00', 'вторая');",
            "does not have its id as the row id"},
        ForeignCase{"id_int_primary_key",
                    "CREATE TABLE notes (id INT PRIMARY KEY, date TEXT, note TEXT);"
                    "INSERT INTO notes VALUES (0, '2024-01-01 10:00:00', 'нулевая');",
                    "does not have its id as the row id"},
        ForeignCase{"id_primary_key_descending",
                    "CREATE TABLE notes (id INTEGER PRIMARY KEY DESC, date TEXT, note TEXT);",
                    "does not have its id as the row id"},
        ForeignCase{"without_rowid", "CREATE TABLE notes (id INTEGER PRIMARY KEY, date TEXT, note TEXT) WITHOUT ROWID;",
                    "does not have its id as the row id"},
        ForeignCase{"key_of_two_columns",
                    "CREATE TABLE notes (id INTEGER, date TEXT, note TEXT, PRIMARY KEY (id, date));",
                    "does not have its id as the row id"},
        // A column the notebook's insert gives no value for, which the engine then refuses.
        ForeignCase{"column_needing_a_value",
                    "CREATE TABLE notes (id INTEGER PRIMARY KEY, date TEXT, note TEXT, owner TEXT NOT NULL);",
                    "column owner that needs a value the notebook does not give"},
        ForeignCase{"index_of_another_tokenizer",
                    std::string(notebook_statements::create_table) +
                        "; CREATE VIRTUAL TABLE notes_fts USING fts5(note, content='notes', content_rowid='id', "
                        "tokenize='porter unicode61');",
                    "table notes_fts does not do what the notebook's full-text index does"},
        ForeignCase{"index_keeping_hyphens",
                    std::string(notebook_statements::create_table) +
                        "; CREATE VIRTUAL TABLE notes_fts USING fts5(note, content='notes', content_rowid='id', "
                        "tokenize=\"unicode61 tokenchars '-'\");",
                    "table notes_fts does not do what the notebook's full-text index does"},
        ForeignCase{"index_without_positions",
                    std::string(notebook_statements::create_table) +
                        "; CREATE VIRTUAL TABLE notes_fts USING fts5(note, content='notes', content_rowid='id', "
                        "detail=none);",
                    "table notes_fts does not do what the notebook's full-text index does"},
        ForeignCase{"trigger_before_the_insert",
                    notebook_schema() + "DROP TRIGGER notes_insert;"
                                        "CREATE TRIGGER notes_insert BEFORE INSERT ON notes BEGIN "
                                        "INSERT INTO notes_fts(rowid, note) VALUES (new.id, new.note); END;",
                    "trigger notes_insert does not do what the notebook's trigger does"},
        ForeignCase{"trigger_looping_for_ever",
                    notebook_schema() + "DROP TRIGGER notes_delete;"
                                        "CREATE TRIGGER notes_delete AFTER DELETE ON notes BEGIN "
                                        "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                        "SELECT x + 1 FROM c) SELECT x FROM c); END;",
                    "trigger notes_delete does not do what the notebook's trigger does"},
        ForeignCase{"trigger_doing_something_else",
                    notebook_schema() + "DROP TRIGGER notes_update; CREATE TABLE log (x);"
                                        "CREATE TRIGGER notes_update AFTER UPDATE ON notes BEGIN "
                                        "INSERT INTO log VALUES (new.id); END;",
                    "trigger notes_update does not do what the notebook's trigger does"}),
    [](const testing::TestParamInfo<ForeignCase>& param_info) { return std::string(param_info.param.name); });

// The same schema written another way, with a column a later version might add, and notes stored
// before any index existed: the notebook takes it, and indexes those notes in the transaction that
// makes the index.
TEST(OtherProgramsNotes, AreIndexedWhenTheIndexIsMadeForThem) {
    const TempHome home;
    made_by_another_program(home.notebook(),
                            "create table notes(id integer primary key autoincrement, date text not null,"
                            " note text not null, tags text);"
                            "insert into notes(date, note) values ('2024-01-01 10:00:00', 'Купить молоко'),"
                            " ('2024-01-02 10:00:00', 'Позвонить маме'), ('2024-01-03 10:00:00', 'молоко и хлеб');");
    NotebookDatabase db(home.notebook().string());
    db.create_database();

    EXPECT_EQ(notes_of(db.search(R"("молоко"*)")), (std::vector<std::string>{"молоко и хлеб", "Купить молоко"}));
    EXPECT_EQ(db.update_text(1, "Купить молоко", "Купить кефир").result, WriteResult::written);
    EXPECT_EQ(db.remove(2).result, WriteResult::written);
    EXPECT_EQ(notes_of(db.search(R"("кефир"*)")), (std::vector<std::string>{"Купить кефир"}));
    EXPECT_TRUE(db.search(R"("маме"*)").empty());
    EXPECT_EQ(integrity_of(home.notebook()), "ok");
}

// Notes another program stored under an index that exists, without indexing them (a script that
// made the notebook's schema in another order): the index is filled at start, once the notes are
// listed, in one transaction, and the notes are found, changed and deleted like any other. An index
// that counts every note is left as it is.
TEST(OtherProgramsNotes, NotesTheIndexLacksAreIndexedAtStart) {
    const TempHome home;
    made_by_another_program(home.notebook(), std::string(notebook_statements::create_table) + ";" +
                                                 notebook_statements::create_index +
                                                 "; INSERT INTO notes (date, note) VALUES ('2024-01-01 10:00:00', "
                                                 "'не в индексе'), ('2024-01-02 10:00:00', 'тоже не в индексе');" +
                                                 notebook_statements::create_triggers);
    {
        NotebookDatabase db(home.notebook().string());
        db.create_database();
        EXPECT_TRUE(db.search(R"("индексе"*)").empty()) << "indexed before the start listed the notes";
        EXPECT_EQ(db.list_all().size(), 2U);
        EXPECT_EQ(notes_of(db.search(R"("индексе"*)")),
                  (std::vector<std::string>{"тоже не в индексе", "не в индексе"}));
        EXPECT_EQ(db.update_text(1, "не в индексе", "правка").result, WriteResult::written);
        EXPECT_EQ(db.remove(2).result, WriteResult::written);
        EXPECT_EQ(notes_of(db.search(R"("правка"*)")), (std::vector<std::string>{"правка"}));
        EXPECT_TRUE(db.search(R"("индексе"*)").empty());
    }
    EXPECT_EQ(integrity_of(home.notebook()), "ok");
    const std::string indexed = file_bytes(home.notebook());
    NotebookDatabase again(home.notebook().string());
    again.create_database();
    again.list_all();
    EXPECT_TRUE(file_bytes(home.notebook()) == indexed) << "an index that counts every note was written again";
}

// The notebook's index and triggers written otherwise, doing the same: FTS5's options without quotes
// or with the default tokenizer named, and triggers that say FOR EACH ROW or name the column they
// watch. The file is the user's: it opens, and search, edit and delete work.
class SameBehaviour : public testing::TestWithParam<std::pair<const char*, std::string>> {};

TEST_P(SameBehaviour, IsTakenForTheNotebooks) {
    const TempHome home;
    made_by_another_program(home.notebook(), std::string(notebook_statements::create_table) + ";" + GetParam().second +
                                                 "; INSERT INTO notes (date, note) VALUES "
                                                 "('2024-01-01 10:00:00', 'Купить молоко');");
    NotebookDatabase db(home.notebook().string());
    ASSERT_NO_THROW(db.create_database());
    EXPECT_EQ(notes_of(db.search(R"("мол"*)")), (std::vector<std::string>{"Купить молоко"}));
    EXPECT_EQ(db.update_text(1, "Купить молоко", "Купить кефир").result, WriteResult::written);
    EXPECT_EQ(notes_of(db.search(R"("кеф"*)")), (std::vector<std::string>{"Купить кефир"}));
    EXPECT_EQ(db.remove(1).result, WriteResult::written);
    EXPECT_TRUE(db.search(R"("кеф"*)").empty());
    EXPECT_EQ(integrity_of(home.notebook()), "ok");
}

const std::string own_triggers = notebook_statements::create_triggers;

INSTANTIATE_TEST_SUITE_P(
    Spellings, SameBehaviour,
    testing::Values(
        std::pair{"options_without_quotes",
                  "CREATE VIRTUAL TABLE notes_fts USING fts5(note, content=notes, content_rowid=id);" + own_triggers},
        std::pair{"default_tokenizer_named",
                  "CREATE VIRTUAL TABLE notes_fts USING fts5(note, content='notes', content_rowid='id', "
                  "tokenize='unicode61');" +
                      own_triggers},
        std::pair{"default_options_named",
                  "CREATE VIRTUAL TABLE notes_fts USING fts5(note, content = \"notes\", content_rowid = \"id\", "
                  "tokenize = \"unicode61 remove_diacritics 1\");" +
                      own_triggers},
        std::pair{"triggers_for_each_row",
                  std::string(notebook_statements::create_index) +
                      ";CREATE TRIGGER notes_insert AFTER INSERT ON notes FOR EACH ROW BEGIN "
                      "INSERT INTO notes_fts(rowid, note) VALUES (new.id, new.note); END;"
                      "CREATE TRIGGER notes_update AFTER UPDATE OF note ON notes FOR EACH ROW BEGIN "
                      "INSERT INTO notes_fts(notes_fts, rowid, note) VALUES ('delete', old.id, old.note); "
                      "INSERT INTO notes_fts(rowid, note) VALUES (new.id, new.note); END;"
                      "create trigger \"notes_delete\" after delete on \"notes\" for each row begin "
                      "insert into notes_fts(notes_fts, rowid, note) values ('delete', old.id, old.note); end"}),
    [](const auto& param_info) { return std::string(param_info.param.first); });

// Another program holds a write lock while the notebook starts on a file whose index and triggers
// are still to be made: the start waits for the lock, as every statement does, and succeeds.
TEST(OtherProgramsLock, IsWaitedForWhenTheSchemaIsMade) {
    const TempHome home;
    made_by_another_program(home.notebook(), std::string(notebook_statements::create_table) +
                                                 "; INSERT INTO notes (date, note) VALUES "
                                                 "('2024-01-01 10:00:00', 'до индекса');");
    SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE; INSERT INTO notes (date, note) VALUES ('2024-01-02 10:00:00', 'под замком')");
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        other.exec("COMMIT");
    });
    NotebookDatabase db(home.notebook().string());
    EXPECT_NO_THROW(db.create_database());
    holder.join();
    EXPECT_EQ(notes_of(db.search(R"("замком"*)")), (std::vector<std::string>{"под замком"}));
}

// Another program's file in write-ahead-log mode, refused at start with a commit still in its log:
// closing the connection must not fold that log into the file, nor delete it.
TEST(OtherProgramsLog, IsLeftAsItWasWhenTheFileIsRefused) {
    const TempHome home;
    const fs::path log = home.path() / "notebook.db-wal";
    {
        // The other program ends without folding its log into the file, as one that was killed would.
        SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                   "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT); INSERT INTO notes (title) VALUES ('x')");
        sqlite3_db_config(other.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    ASSERT_TRUE(fs::exists(log));
    const std::string file_before = file_bytes(home.notebook());
    const std::string log_before = file_bytes(log);
    {
        NotebookDatabase db(home.notebook().string());
        EXPECT_THROW(db.create_database(), ForeignSchemaError);
    }
    EXPECT_TRUE(file_bytes(home.notebook()) == file_before) << "the file changed";
    EXPECT_TRUE(fs::exists(log) && file_bytes(log) == log_before) << "the other program's log changed";
}

// A notebook made by a tool that keeps texts in UTF-16: read, searched and written as text.
TEST(OtherProgramsNotes, AUtf16NotebookIsReadAndWrittenAsText) {
    const TempHome home;
    made_by_another_program(home.notebook(), "PRAGMA encoding = 'UTF-16le';" + notebook_schema() +
                                                 "INSERT INTO notes (date, note) VALUES "
                                                 "('2024-01-01 10:00:00', 'Купить молоко'), "
                                                 "('2024-01-02 10:00:00', 'Позвонить маме 😀');");
    NotebookDatabase db(home.notebook().string());
    db.create_database();
    const NoteRows all = db.list_all();
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(all[0], (NoteRow{2, "2024-01-02 10:00:00", "Позвонить маме 😀"}));
    EXPECT_EQ(all[1], (NoteRow{1, "2024-01-01 10:00:00", "Купить молоко"}));
    EXPECT_EQ(notes_of(db.search(R"("мол"*)")), (std::vector<std::string>{"Купить молоко"}));

    db.insert("2024-01-03 10:00:00", "Новая заметка");
    EXPECT_EQ(db.update_text(1, "Купить молоко", "Купить кефир").result, WriteResult::written);
    EXPECT_EQ(notes_of(db.search(R"("кеф"*)")), (std::vector<std::string>{"Купить кефир"}));
    EXPECT_EQ(stored_notes(home.notebook()), (std::vector<NoteRow>{{3, "2024-01-03 10:00:00", "Новая заметка"},
                                                                   {2, "2024-01-02 10:00:00", "Позвонить маме 😀"},
                                                                   {1, "2024-01-01 10:00:00", "Купить кефир"}}));
    EXPECT_EQ(db.connection().execAndGet("PRAGMA encoding").getString(), "UTF-16le");
    EXPECT_EQ(integrity_of(home.notebook()), "ok");
}

// An edit writes only over the text it was made from.
struct EditCase {
    const char* name;
    const char* other_program; // what another program does after the note was read, if anything
    WriteResult result;
    const char* stored_after; // nullptr: the note is gone

    friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
};

class EditAgainstAnotherProgram : public testing::TestWithParam<EditCase> {};

TEST_P(EditAgainstAnotherProgram, WritesOnlyOverTheTextItWasMadeFrom) {
    const TempHome home;
    NotebookDatabase db(home.notebook().string());
    db.create_database();
    db.insert("2024-01-01 10:00:00", "Купить молоко");
    if (*GetParam().other_program != '\0') {
        SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE);
        other.exec(GetParam().other_program);
    }
    EXPECT_EQ(db.update_text(1, "Купить молоко", "Купить кефир").result, GetParam().result);
    const std::vector<NoteRow> stored = stored_notes(home.notebook());
    if (GetParam().stored_after == nullptr) {
        EXPECT_TRUE(stored.empty());
    } else {
        ASSERT_EQ(stored.size(), 1U);
        EXPECT_EQ(stored[0].note, GetParam().stored_after);
    }
    EXPECT_EQ(integrity_of(home.notebook()), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditAgainstAnotherProgram,
    testing::Values(EditCase{"unchanged", "", WriteResult::written, "Купить кефир"},
                    EditCase{"changed", "UPDATE notes SET note = 'Купить хлеб' WHERE id = 1", WriteResult::note_changed,
                             "Купить хлеб"},
                    EditCase{"deleted", "DELETE FROM notes WHERE id = 1", WriteResult::note_gone, nullptr}),
    [](const testing::TestParamInfo<EditCase>& param_info) { return std::string(param_info.param.name); });

// notebook.db as a symbolic link into another folder (a synced one, say) whose file does not exist
// yet: the file is made where the link leads, readable by its owner only, and so is its journal.
struct LinkCase {
    const char* name;
    // {link in the home, what it points to}; "~/" starts a path from the home, made absolute.
    std::vector<std::pair<std::string, std::string>> links;
    std::string target; // in the home

    friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class NotebookThroughALink : public testing::TestWithParam<LinkCase> {};

TEST_P(NotebookThroughALink, IsCreatedForItsOwnerOnly) {
    const TempHome home;
    fs::create_directory(home.path() / "sync");
    for (const auto& [link, target] : GetParam().links) {
        fs::create_symlink(target.starts_with("~/") ? home.path() / target.substr(2) : fs::path(target),
                           home.path() / link);
    }
    const fs::path target = home.path() / GetParam().target;
    {
        NotebookDatabase db(home.notebook().string());
        db.create_database();
        SQLite::Transaction writing(db.connection());
        db.insert("2024-01-01 10:00:00", "личное");
        const fs::path journal = target.string() + "-journal";
        ASSERT_TRUE(fs::exists(journal)) << "no journal beside " << target;
        EXPECT_EQ(permissions_of(journal), 0600U);
        writing.commit();
    }
    EXPECT_TRUE(fs::is_symlink(home.notebook()));
    EXPECT_EQ(permissions_of(target), 0600U);
    EXPECT_EQ(stored_notes(target).size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Links, NotebookThroughALink,
    testing::Values(LinkCase{"absolute", {{"notebook.db", "~/sync/notebook.db"}}, "sync/notebook.db"},
                    LinkCase{"relative", {{"notebook.db", "sync/notebook.db"}}, "sync/notebook.db"},
                    LinkCase{
                        "two_links", {{"notebook.db", "sync/link.db"}, {"sync/link.db", "real.db"}}, "sync/real.db"}),
    [](const testing::TestParamInfo<LinkCase>& param_info) { return std::string(param_info.param.name); });

// Another user's link and another user's file: the user's own link into a shared folder where another
// user's link leads to that user's file, which anyone may write. Neither the program nor the engine
// follows it: nothing is written there, and the start fails as for a file that cannot be opened.
TEST(NotebookThroughAnotherUsersLink, IsNeverWrittenTo) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a link to another user";
    }
    const TempHome home;
    const fs::path shared = home.path() / "shared";
    fs::create_directory(shared);
    made_by_another_program(shared / "theirs.db", notebook_schema());
    ASSERT_EQ(::chown((shared / "theirs.db").c_str(), 65534, 65534), 0);
    fs::permissions(shared / "theirs.db", fs::perms(0666));
    fs::create_symlink(shared / "theirs.db", shared / "link.db");
    ASSERT_EQ(::lchown((shared / "link.db").c_str(), 65534, 65534), 0);
    fs::create_symlink(shared / "link.db", home.notebook());
    const std::string theirs = file_bytes(shared / "theirs.db");

    EXPECT_THROW(NotebookDatabase(home.notebook().string()), StorageError);
    // Their file itself as the target of the user's own link: refused too.
    fs::remove(home.notebook());
    fs::create_symlink(shared / "theirs.db", home.notebook());
    try {
        NotebookDatabase db(home.notebook().string());
        ADD_FAILURE() << "another user's file was opened";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.code(), SQLITE_CANTOPEN) << e.what();
    }
    EXPECT_TRUE(file_bytes(shared / "theirs.db") == theirs);
}

// A link that another user owns is not followed to make a file: nothing is created, and the engine
// reports that it cannot open the notebook.
TEST(NotebookThroughAnotherUsersLink, IsNotCreated) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a link to another user";
    }
    const TempHome home;
    fs::create_directory(home.path() / "sync");
    fs::create_symlink(home.path() / "sync" / "notebook.db", home.notebook());
    ASSERT_EQ(::lchown(home.notebook().c_str(), 65534, 65534), 0);
    try {
        NotebookDatabase db(home.notebook().string());
        ADD_FAILURE() << "the notebook was opened";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.code(), SQLITE_CANTOPEN) << e.what();
    }
    EXPECT_FALSE(fs::exists(home.path() / "sync" / "notebook.db"));
}

} // namespace
