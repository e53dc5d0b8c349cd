// The ways the notebook reads less than the statements' literal text: reusing the known full list,
// applying its own writes to it. Each answer must be what the plain statement returns; these tests
// also check that the shortcut is really taken.
#include "new_notebook.h"
#include "note_source.h"
#include "statement_order.h"
#include "statements_run.h"
#include "stored_notes.h"
#include "temp_home.h"

#include <SQLiteCpp/Database.h>
#include <functional>
#include <gtest/gtest.h>

namespace {

std::vector<NoteRow> plain(const NoteRows& rows) {
    return rows.copy();
}

class WithNotebook : public testing::Test, protected NewNotebook {
protected:
    void SetUp() override {
        // Several notes share a date, so their order is the engine's to choose.
        std::vector<std::pair<std::string, std::string>> notes;
        notes.reserve(300);
        for (int i = 0; i < 300; ++i) {
            notes.emplace_back("2024-01-" + std::to_string(10 + i % 7) + " 10:00:00", "молоко " + std::to_string(i));
        }
        store(notes);
    }
    // Another program's connection to the same file.
    void other_writes(const char* sql) {
        SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE);
        other.exec(sql);
    }
    std::vector<NoteRow> returned_by_list_all() const { return stored_notes(home.notebook()); }
};

// Rows read from a statement share the kept list's texts where it holds the very same row: a search's
// rows, and the list read again after another program changed a note, whose new text is never the
// old one shared.
TEST_F(WithNotebook, ReadRowsShareOnlyTextsThatAreExactlyTheSame) {
    NoteSource source(db);
    const std::shared_ptr<const NoteRows> known = source.all_notes();
    other_writes("UPDATE notes SET note = 'молоко изменено' WHERE id = 150");
    const std::shared_ptr<const NoteRows> found = source.search("\"молоко\"*");
    const std::shared_ptr<const NoteRows> all = source.all_notes();

    // The changed note never shares the old text. Every other row of the list read again shares its
    // text; a search copies the few rows it reads first (finding them costs more than copying).
    for (const NoteRows* rows : {found.get(), all.get()}) {
        ASSERT_EQ(rows->size(), 300U);
        std::size_t shared_rows = 0;
        for (std::size_t row = 0; row < rows->size(); ++row) {
            bool shared = false;
            for (std::size_t kept = 0; kept < known->size(); ++kept) {
                shared = shared || known->note(kept).data() == rows->note(row).data();
            }
            EXPECT_FALSE(shared && rows->id(row) == 150) << "the changed note shares the old text";
            shared_rows += shared ? 1 : 0;
        }
        if (rows == all.get()) {
            EXPECT_EQ(shared_rows, 299U);
        } else {
            EXPECT_GE(shared_rows, 290U);
        }
    }
    EXPECT_TRUE(same_rows_in_statement_order(plain(*all), returned_by_list_all()));
    EXPECT_TRUE(same_rows_in_statement_order(plain(*found), plain(db.search("\"молоко\"*"))));
}

TEST_F(WithNotebook, TheKnownListIsReusedOnlyWhileNoOtherProgramHasWritten) {
    NoteSource source(db);
    const std::shared_ptr<const NoteRows> first = source.all_notes();
    EXPECT_EQ(source.all_notes(), first) << "nothing written: the same list, not read again";
    source.search("\"мол\"*");
    EXPECT_EQ(source.all_notes(), first);

    other_writes("INSERT INTO notes (date, note) VALUES ('2024-01-12 10:00:00', 'извне')");
    const std::shared_ptr<const NoteRows> after_other = source.all_notes();
    EXPECT_NE(after_other, first);
    EXPECT_TRUE(same_rows_in_statement_order(plain(*after_other), returned_by_list_all()));
    EXPECT_EQ(source.all_notes(), after_other);
}

TEST_F(WithNotebook, OwnWritesAreAppliedToTheKnownListUnlessAnotherProgramAlsoWrote) {
    NoteSource source(db);
    source.all_notes();
    // An edit is made from the text the note holds.
    const auto stored_text = [&](std::int64_t id) {
        SQLite::Statement query(db.connection(), "SELECT note FROM notes WHERE id = ?");
        query.bind(1, id);
        return query.executeStep() ? query.getColumn(0).getString() : std::string();
    };
    const StatementsRun lists_read(db.connection(), notebook_statements::list_all);
    struct Step {
        const char* what;
        std::function<void()> write;
        const char* other_sql;      // another program's write right after, or none
        std::size_t lists_read_for; // list-all statements the refill after it runs: 0 when the write is applied
    };
    const std::vector<Step> steps = {
        {"insert, newest", [&] { source.insert("2030-01-01 00:00:00", "новая"); }, nullptr, 0},
        {"insert among equal dates", [&] { source.insert("2024-01-12 10:00:00", "в середине"); }, nullptr, 0},
        {"insert, oldest", [&] { source.insert("2000-01-01 00:00:00", "старая"); }, nullptr, 0},
        {"edit", [&] { source.update_text(5, stored_text(5), "правка"); }, nullptr, 0},
        {"delete", [&] { source.remove(6); }, nullptr, 0},
        // A write that changed no note: the list was not the file's content, and is read again.
        {"delete of a missing note", [&] { source.remove(100000); }, nullptr, 1},
        {"edit of a missing note", [&] { source.update_text(100000, "", "нет такой"); }, nullptr, 1},
        // Dates the statements' order compares byte by byte: a prefix of another date, none at all,
        // letters above ASCII.
        {"insert, a date that is a prefix of others", [&] { source.insert("2024-01-12", "короткая дата"); }, nullptr,
         0},
        {"insert, an empty date", [&] { source.insert("", "без даты"); }, nullptr, 0},
        {"insert, a date in letters", [&] { source.insert("Ёлка 2024", "буквы"); }, nullptr, 0},
        {"edit, then another program's edit", [&] { source.update_text(8, stored_text(8), "своя правка"); },
         "UPDATE notes SET note = 'чужая правка' WHERE id = 9", 1},
        {"insert, then another program's delete", [&] { source.insert("2031-01-01 00:00:00", "ещё"); },
         "DELETE FROM notes WHERE id = 10", 1},
        {"two writes before one refill",
         [&] {
             source.insert("2032-01-01 00:00:00", "раз");
             source.remove(11);
         },
         nullptr, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::size_t read_before = lists_read.count();
        step.write();
        if (step.other_sql != nullptr) {
            other_writes(step.other_sql);
        }
        const std::shared_ptr<const NoteRows> after = source.all_notes();
        EXPECT_EQ(lists_read.count() - read_before, step.lists_read_for);
        EXPECT_TRUE(same_rows_in_statement_order(plain(*after), returned_by_list_all()));
    }
}

// Another program's rules in the file change what the notebook's own writes leave: a constraint that
// ignores or replaces rows, a trigger that removes, changes or puts back notes. Whatever they do, the
// list after each write is what the list-all statement returns, and a write the file did not take is
// reported so and never shown.
struct ForeignRulesCase {
    const char* name;
    const char* rules; // run on the notebook's file before the notebook opens it
    struct Step {
        const char* what;
        std::function<WriteResult(NoteSource&)> write;
        WriteResult result;
    };
    std::vector<Step> steps;
};

class ForeignRules : public testing::TestWithParam<ForeignRulesCase> {};

TEST_P(ForeignRules, TheListAfterEachWriteIsWhatTheFileHolds) {
    const TempHome home;
    {
        SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec(GetParam().rules);
        other.exec("INSERT INTO notes (date, note) VALUES ('2024-01-01 10:00:00', 'первая'), "
                   "('2024-01-02 10:00:00', 'вторая'), ('2024-01-03 10:00:00', 'третья')");
    }
    NotebookDatabase db(home.notebook().string());
    db.create_database();
    NoteSource source(db);
    source.all_notes();
    for (const ForeignRulesCase::Step& step : GetParam().steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.write(source), step.result);
        EXPECT_TRUE(same_rows_in_statement_order(source.all_notes()->copy(), stored_notes(home.notebook())));
    }
}

using Step = ForeignRulesCase::Step;
const std::string notebook_objects =
    std::string(notebook_statements::create_index) + ";" + notebook_statements::create_triggers;
WriteResult add(NoteSource& source, const char* note) {
    return source.insert("2024-02-01 10:00:00", note);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ForeignRules,
    testing::Values(
        ForeignRulesCase{
            "unique_ignoring_a_repeat",
            "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, "
            "note TEXT NOT NULL UNIQUE ON CONFLICT IGNORE);",
            {Step{"a repeated text", [](NoteSource& s) { return add(s, "вторая"); }, WriteResult::not_taken},
             Step{"a new text", [](NoteSource& s) { return add(s, "четвёртая"); }, WriteResult::written},
             Step{"an edit to a repeated text", [](NoteSource& s) { return s.update_text(1, "первая", "третья"); },
                  WriteResult::not_taken}}},
        ForeignRulesCase{
            "unique_replacing_a_repeat",
            "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, "
            "note TEXT NOT NULL UNIQUE ON CONFLICT REPLACE);",
            {Step{"a repeated text takes the older one's place", [](NoteSource& s) { return add(s, "вторая"); },
                  WriteResult::written},
             Step{"an edit to a repeated text", [](NoteSource& s) { return s.update_text(1, "первая", "третья"); },
                  WriteResult::written}}},
        ForeignRulesCase{
            "trigger_keeping_the_newest_three",
            "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, "
            "note TEXT NOT NULL);"
            "CREATE TRIGGER keep_three AFTER INSERT ON notes BEGIN DELETE FROM notes WHERE id NOT IN "
            "(SELECT id FROM notes ORDER BY date DESC LIMIT 3); END;",
            {Step{"the oldest goes", [](NoteSource& s) { return add(s, "четвёртая"); }, WriteResult::written},
             Step{"the new one goes itself, being oldest",
                  [](NoteSource& s) { return s.insert("2000-01-01 10:00:00", "старая"); }, WriteResult::not_taken}}},
        ForeignRulesCase{
            "trigger_ignoring_some_notes",
            "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, "
            "note TEXT NOT NULL);"
            "CREATE TRIGGER no_secrets BEFORE INSERT ON notes WHEN new.note LIKE 'секрет%' BEGIN "
            "SELECT RAISE(IGNORE); END;"
            "CREATE TRIGGER no_changes BEFORE UPDATE ON notes WHEN old.id = 2 BEGIN "
            "SELECT RAISE(IGNORE); END;"
            "CREATE TRIGGER kept BEFORE DELETE ON notes WHEN old.id = 3 BEGIN SELECT RAISE(IGNORE); END;",
            {Step{"an ignored add", [](NoteSource& s) { return add(s, "секретная"); }, WriteResult::not_taken},
             Step{"an ignored edit", [](NoteSource& s) { return s.update_text(2, "вторая", "правка"); },
                  WriteResult::not_taken},
             Step{"an ignored delete", [](NoteSource& s) { return s.remove(3); }, WriteResult::not_taken},
             Step{"an add", [](NoteSource& s) { return add(s, "открытая"); }, WriteResult::written},
             Step{"an edit", [](NoteSource& s) { return s.update_text(1, "первая", "правка"); },
                  WriteResult::written}}},
        ForeignRulesCase{
            "triggers_changing_and_putting_back",
            "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, "
            "note TEXT NOT NULL);"
            "CREATE TRIGGER shout AFTER INSERT ON notes BEGIN "
            "UPDATE notes SET note = upper(note) || '!' WHERE id = new.id; END;"
            "CREATE TRIGGER put_back AFTER DELETE ON notes WHEN old.id = 1 BEGIN "
            "INSERT INTO notes (id, date, note) VALUES (old.id, old.date, old.note); END;",
            {Step{"an add stored otherwise", [](NoteSource& s) { return add(s, "тихо"); }, WriteResult::written},
             Step{"a delete undone", [](NoteSource& s) { return s.remove(1); }, WriteResult::not_taken},
             Step{"a delete", [](NoteSource& s) { return s.remove(2); }, WriteResult::written}}},
        // The notebook's own schema: every write is applied in place, and the list is still the file's.
        ForeignRulesCase{
            "none",
            notebook_statements::create_table,
            {Step{"an add", [](NoteSource& s) { return add(s, "четвёртая"); }, WriteResult::written},
             Step{"an edit", [](NoteSource& s) { return s.update_text(1, "первая", "правка"); }, WriteResult::written},
             Step{"a delete", [](NoteSource& s) { return s.remove(2); }, WriteResult::written},
             Step{"a delete of a note gone", [](NoteSource& s) { return s.remove(2); }, WriteResult::note_gone}}}),
    [](const testing::TestParamInfo<ForeignRulesCase>& param_info) { return std::string(param_info.param.name); });

} // namespace
