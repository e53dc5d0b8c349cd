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
    for (const NoteRowView row : rows) {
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
                    "table notes_fts is not the notebook's full-text index"},
        ForeignCase{"index_of_its_own_texts",
                    std::string(notebook_statements::create_table) +
                        "; CREATE VIRTUAL TABLE notes_fts USING fts5(note);",
                    "table notes_fts is not the notebook's full-text index"},
        ForeignCase{"trigger_doing_something_else",
                    notebook_schema() + "DROP TRIGGER notes_update; CREATE TABLE log (x);"
                                        "CREATE TRIGGER notes_update AFTER UPDATE ON notes BEGIN "
                                        "INSERT INTO log VALUES (new.id); END;",
                    "trigger notes_update is not the notebook's trigger"}),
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
    EXPECT_EQ(db.update_text(1, "Купить молоко", "Купить кефир"), EditResult::written);
    EXPECT_EQ(db.remove(2), 1);
    EXPECT_EQ(notes_of(db.search(R"("кефир"*)")), (std::vector<std::string>{"Купить кефир"}));
    EXPECT_TRUE(db.search(R"("маме"*)").empty());
    EXPECT_EQ(integrity_of(home.notebook()), "ok");
}

// An index that exists is never rebuilt, even one that lacks notes: that is another program's doing,
// and the notebook does not touch it.
TEST(OtherProgramsNotes, AnIndexThatExistsStaysAsItIs) {
    const TempHome home;
    made_by_another_program(home.notebook(), std::string(notebook_statements::create_table) + ";" +
                                                 notebook_statements::create_index +
                                                 "; INSERT INTO notes (date, note) VALUES ('2024-01-01 10:00:00', "
                                                 "'не в индексе');" +
                                                 notebook_statements::create_triggers);
    NotebookDatabase db(home.notebook().string());
    db.create_database();
    EXPECT_TRUE(db.search(R"("индексе"*)").empty());
    EXPECT_EQ(notes_of(db.list_all()), (std::vector<std::string>{"не в индексе"}));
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
    EXPECT_EQ(db.update_text(1, "Купить молоко", "Купить кефир"), EditResult::written);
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
    EditResult result;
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
    EXPECT_EQ(db.update_text(1, "Купить молоко", "Купить кефир"), GetParam().result);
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
    testing::Values(EditCase{"unchanged", "", EditResult::written, "Купить кефир"},
                    EditCase{"changed", "UPDATE notes SET note = 'Купить хлеб' WHERE id = 1", EditResult::note_changed,
                             "Купить хлеб"},
                    EditCase{"deleted", "DELETE FROM notes WHERE id = 1", EditResult::note_gone, nullptr}),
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
