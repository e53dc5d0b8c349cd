// Texts of any length another program stored, note or date, around the sizes the list packs its
// texts in: read, searched, read again sharing them, and changed beside by this program's own
// writes, each time whole and exactly as the file holds them (the sanitizers check every byte read).
#include "new_notebook.h"
#include "note_source.h"
#include "stored_notes.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

enum class LongField { note, date };

// `start` followed by ASCII words, cut to exactly `bytes` bytes of valid UTF-8.
std::string text_of_bytes(std::string text, std::size_t bytes) {
    for (std::size_t word = 0; text.size() < bytes; ++word) {
        text += " word" + std::to_string(word);
    }
    text.resize(bytes);
    return text;
}

class LongTexts : public testing::TestWithParam<std::tuple<std::size_t, LongField>>, protected NewNotebook {
protected:
    // Another program's connection adds a note, as a script or a sync tool would.
    std::int64_t other_inserts(const std::string& date, const std::string& note) {
        SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE);
        SQLite::Statement insert(other, "INSERT INTO notes (date, note) VALUES (?, ?)");
        insert.bind(1, date);
        insert.bind(2, note);
        insert.exec();
        return other.getLastInsertRowid();
    }
    void other_changes(std::int64_t id, const std::string& note) {
        SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE);
        SQLite::Statement update(other, "UPDATE notes SET note = ? WHERE id = ?");
        update.bind(1, note);
        update.bind(2, id);
        update.exec();
    }
};

TEST_P(LongTexts, AreReadSearchedSharedAndWrittenBesideWhole) {
    const auto [bytes, field] = GetParam();
    // The long row is the newest, so it is the first text the list packs.
    NoteRow long_row{0, "2024-01-03 10:00:00", "длинная заметка"};
    if (field == LongField::note) {
        long_row.note = text_of_bytes("длинная", bytes);
    } else {
        long_row.date = text_of_bytes("2024-01-03 10:00:00", bytes);
    }
    ASSERT_EQ((field == LongField::note ? long_row.note : long_row.date).size(), bytes);
    const NoteRow older{other_inserts("2024-01-01 10:00:00", "короткая"), "2024-01-01 10:00:00", "короткая"};
    long_row.id = other_inserts(long_row.date, long_row.note);
    const std::vector<NoteRow> written = {long_row, older};
    ASSERT_EQ(stored_notes(home.notebook()), written);

    EXPECT_EQ(db.list_all().copy(), written) << "rows copied from the statement";
    NoteSource source(db);
    EXPECT_EQ(source.all_notes()->copy(), written) << "the full list";
    EXPECT_EQ(source.search("\"длинная\"*")->copy(), std::vector<NoteRow>{long_row}) << "a search";

    // Read again after another program's write.
    other_changes(older.id, "изменена");
    EXPECT_EQ(source.all_notes()->copy(), stored_notes(home.notebook())) << "read again";

    // This program's own writes change the kept list: one beside the long text, one of it.
    source.insert("2024-01-04 10:00:00", "своя");
    EXPECT_EQ(source.update_text(long_row.id, long_row.note, long_row.note + " и ещё"), WriteResult::written);
    source.insert("2024-01-02 10:00:00", text_of_bytes("своя длинная", bytes));
    EXPECT_EQ(source.all_notes()->copy(), stored_notes(home.notebook())) << "after own writes";
}

// Lengths about the first text block (4 KiB with the date of 19 bytes), a block's length itself,
// a larger one, and a text far longer than the largest block.
INSTANTIATE_TEST_SUITE_P(AroundBlockSizes, LongTexts,
                         testing::Combine(testing::Values(4'077, 4'078, 4'096, 65'536, 1'000'000),
                                          testing::Values(LongField::note, LongField::date)),
                         [](const testing::TestParamInfo<LongTexts::ParamType>& param) {
                             return (std::get<1>(param.param) == LongField::note ? "note_" : "date_") +
                                    std::to_string(std::get<0>(param.param)) + "_bytes";
                         });

} // namespace
