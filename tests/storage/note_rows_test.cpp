#include "note_rows.h"
#include "packed_rows.h"
#include "storage_error.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <vector>

namespace {

// Rows as they come from the engine: empty texts, Cyrillic, line breaks, a text longer than a
// storage block, and enough rows that the texts fill several blocks.
std::vector<NoteRow> awkward_rows() {
    std::vector<NoteRow> rows = {
        {1, "2024-01-01 10:00:00", ""},
        {2, "", "без даты"},
        {3, "2024-01-02 10:00:00", "строка 1\nстрока 2"},
        {4, "2024-01-03 10:00:00", std::string(3'000'000, 'x') + "конец"},
        {-5, "2024-01-04 10:00:00", std::string(1, '\0') + "после нуля"},
    };
    for (std::int64_t id = 100; id < 20'100; ++id) {
        rows.push_back({id, "2023-12-31 23:59:59", "заметка номер " + std::to_string(id) + std::string(90, 'z')});
    }
    return rows;
}

TEST(NoteRows, GivesBackEveryValueExactlyAsAppended) {
    const std::vector<NoteRow> rows = awkward_rows();
    const NoteRows packed = packed_rows(rows);

    ASSERT_EQ(packed.size(), rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        ASSERT_EQ(packed[row], rows[row]) << "row " << row;
        ASSERT_EQ(packed.id(row), rows[row].id);
        ASSERT_EQ(packed.date(row), rows[row].date);
        ASSERT_EQ(packed.note(row), rows[row].note);
    }
    EXPECT_EQ(packed.copy(), rows);
}

TEST(NoteRows, TextsStayInPlaceWhileRowsAreAdded) {
    NoteRows rows;
    rows.append(1, "2024-01-01 10:00:00", "первая");
    const std::string_view first_note = rows.note(0);
    for (std::int64_t id = 2; id < 50'000; ++id) {
        rows.append(id, "2024-01-01 10:00:00", std::string(100, 'a'));
    }
    EXPECT_EQ(rows.note(0).data(), first_note.data());
    EXPECT_EQ(first_note, "первая");
}

// A copy shares its source's texts; either may then be changed (the program changes a copy of the
// kept list after each of its own writes while the list shown still reads the source) and each
// keeps reading exactly its own rows, also once the other is gone.
TEST(NoteRows, ACopyAndItsSourceChangeApartAndOutliveEachOther) {
    const std::vector<NoteRow> values = awkward_rows();
    auto source = std::make_unique<NoteRows>(packed_rows(values));
    NoteRows copy = *source;
    EXPECT_EQ(copy.note(3).data(), source->note(3).data()) << "the texts are shared, not copied";

    std::vector<NoteRow> expected_copy = values;
    copy.insert(1, 7, "2024-02-02 10:00:00", "вставлена");
    expected_copy.insert(expected_copy.begin() + 1, NoteRow{7, "2024-02-02 10:00:00", "вставлена"});
    copy.set_note(0, "изменена");
    expected_copy[0].note = "изменена";
    copy.erase(4);
    expected_copy.erase(expected_copy.begin() + 4);
    copy.append(8, "", "в конце");
    expected_copy.push_back({8, "", "в конце"});
    std::vector<NoteRow> expected_source = values;
    source->set_note(2, "своя правка");
    expected_source[2].note = "своя правка";

    EXPECT_EQ(source->copy(), expected_source);
    EXPECT_EQ(copy.copy(), expected_copy);
    source.reset();
    EXPECT_EQ(copy.copy(), expected_copy) << "the copy outlives its source (ASan checks the reads)";

    // Past the end nothing changes.
    EXPECT_THROW(copy.insert(copy.size() + 1, 9, "", ""), std::out_of_range);
    EXPECT_THROW(copy.erase(copy.size()), std::out_of_range);
    EXPECT_THROW(copy.set_note(copy.size(), ""), std::out_of_range);
    EXPECT_EQ(copy.copy(), expected_copy);
}

// A list made of rows of another (a search's rows found in the kept list) points at the other's
// texts instead of copying them, and keeps them as long as it lives, whatever becomes of the other.
TEST(NoteRows, RowsTakenFromAnotherListShareItsTextsAndOutliveIt) {
    const std::vector<NoteRow> values = awkward_rows();
    auto source = std::make_unique<NoteRows>(packed_rows(values));
    NoteRows found = NoteRows::sharing_texts_of(*source);
    for (const std::size_t row : {3U, 1U, 3U, 20'000U}) {
        found.append_row_of(*source, row);
    }
    found.append(9, "2024-03-03 10:00:00", "своя");
    EXPECT_EQ(found.note(0).data(), source->note(3).data()) << "the text is shared, not copied";
    EXPECT_THROW(found.append_row_of(*source, source->size()), std::out_of_range);

    source->set_note(3, "изменена после");
    source.reset();
    EXPECT_EQ(found.copy(), (std::vector<NoteRow>{
                                values[3], values[1], values[3], values[20'000], {9, "2024-03-03 10:00:00", "своя"}}));
    // A list that does not read the other's stores copies what it takes, and keeps it once the other
    // is gone.
    auto other = std::make_unique<NoteRows>(packed_rows({{5, "2024-01-01 10:00:00", "чужая"}}));
    found.append_row_of(*other, 0);
    EXPECT_NE(found.note(5).data(), other->note(0).data()) << "a text pointed at in a store the list does not keep";
    other.reset();
    EXPECT_EQ(found.at(5), (NoteRow{5, "2024-01-01 10:00:00", "чужая"}));
}

// However many changes a list goes through, the store it reads from stays within about twice the
// texts its rows use, and a list made from another lets go of the other's store once it uses little
// of it.
TEST(NoteRows, MemoryFollowsTheTextsTheRowsUse) {
    std::vector<NoteRow> values;
    for (std::int64_t id = 0; id < 20'000; ++id) {
        values.push_back({id, "2024-01-01 10:00:00", "заметка " + std::to_string(id) + std::string(100, 'x')});
    }
    const NoteRows source = packed_rows(values);
    const std::size_t source_bytes = source.store_bytes();

    NoteRows few = source;
    while (few.size() > 10) {
        few.erase(few.size() - 1);
    }
    few.set_note(0, "правка");
    EXPECT_LT(few.store_bytes(), source_bytes / 100) << "ten rows keep the store of twenty thousand";

    NoteRows changed = source;
    for (int round = 0; round < 50'000; ++round) {
        const auto row = static_cast<std::size_t>(round) % changed.size();
        changed.set_note(row, "правка номер " + std::to_string(round) +
                                  std::string(static_cast<std::size_t>(round % 200), 'y'));
    }
    std::size_t used = 0;
    for (const NoteRow& row : changed.copy()) {
        used += row.date.size() + row.note.size();
    }
    EXPECT_LE(changed.store_bytes(), 2 * used + (std::size_t{2} << 20));
    EXPECT_EQ(source.copy(), values) << "the source kept its own texts";
}

// A row holds texts as long as the engine keeps; a longer one is refused before a byte of it is
// read (the texts here are address space nobody may read), and the list stays as it was.
TEST(NoteRows, RefusesATextLongerThanARowHolds) {
    const std::size_t too_long = NoteRows::max_text_bytes + 1;
    void* reserved = mmap(nullptr, too_long, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(reserved, MAP_FAILED);
    const std::string_view unreadable(static_cast<const char*>(reserved), too_long);
    for (const bool in_date : {false, true}) {
        SCOPED_TRACE(in_date ? "date" : "note");
        NoteRows rows = packed_rows({{1, "2024-01-01 10:00:00", "первая"}});
        try {
            rows.append(2, in_date ? unreadable : "2024-01-02 10:00:00", in_date ? "вторая" : unreadable);
            ADD_FAILURE() << "a text of " << too_long << " bytes was taken";
        } catch (const StorageError& e) {
            EXPECT_EQ(e.code(), SQLITE_TOOBIG);
        }
        rows.append(3, "2024-01-03 10:00:00", "третья");
        EXPECT_EQ(rows.copy(),
                  (std::vector<NoteRow>{{1, "2024-01-01 10:00:00", "первая"}, {3, "2024-01-03 10:00:00", "третья"}}));
    }
    munmap(reserved, too_long);
}

TEST(NoteRows, ComparesByValuesAndChecksBounds) {
    EXPECT_TRUE(packed_rows(awkward_rows()) == packed_rows(awkward_rows()));
    EXPECT_TRUE(NoteRows() == NoteRows());

    std::vector<NoteRow> changed = awkward_rows();
    changed.back().note += "!";
    EXPECT_FALSE(packed_rows(changed) == packed_rows(awkward_rows()));
    changed.pop_back();
    EXPECT_FALSE(packed_rows(changed) == packed_rows(awkward_rows()));
    // The same bytes split differently between date and note are different rows.
    EXPECT_FALSE(packed_rows({{1, "ab", "c"}}) == packed_rows({{1, "a", "bc"}}));

    const NoteRows rows = packed_rows({{7, "2024-01-01 10:00:00", "одна"}});
    EXPECT_EQ(rows.at(0), (NoteRow{7, "2024-01-01 10:00:00", "одна"}));
    EXPECT_THROW(rows.at(1), std::out_of_range);
    EXPECT_TRUE(NoteRows().empty());
}

} // namespace
