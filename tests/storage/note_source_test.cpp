// The ways the notebook reads less than the statements' literal text: reusing the known full list,
// applying its own writes to it. Each answer must be what the plain statement returns; these tests
// also check that the shortcut is really taken.
#include "new_notebook.h"
#include "note_source.h"
#include "statement_order.h"
#include "statements_run.h"
#include "stored_notes.h"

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

} // namespace
