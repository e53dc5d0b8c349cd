#include "note_rows.h"
#include "packed_rows.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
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

// Dropped rows lend their blocks to the next ones: rows that are still alive must never share them.
TEST(NoteRows, RowsReadAfterOthersWereDroppedOrReplacedKeepTheirOwnTexts) {
    const std::vector<NoteRow> first = awkward_rows();
    std::vector<NoteRow> second = awkward_rows();
    for (NoteRow& row : second) {
        row.note = "другая " + row.note;
    }
    { const NoteRows dropped = packed_rows(first); }
    NoteRows shown = packed_rows(second);
    const NoteRows kept = packed_rows(first);

    shown = packed_rows(first); // the list's refill: the old rows go, their blocks wait for the next ones
    NoteRows next = packed_rows(second);
    EXPECT_EQ(shown.copy(), first);
    EXPECT_EQ(next.copy(), second);
    EXPECT_EQ(kept.copy(), first);

    NoteRows moved = std::move(next);
    EXPECT_TRUE(next.empty()); // NOLINT(bugprone-use-after-move): a moved-from list is empty and usable
    next.append(1, "2024-01-01 10:00:00", "снова");
    EXPECT_EQ(next.at(0), (NoteRow{1, "2024-01-01 10:00:00", "снова"}));
    EXPECT_EQ(moved.copy(), second);
}

// A list made from another shares its texts while it uses much of the blocks holding them, and
// copies the few texts of blocks it barely uses, so it never keeps the other list's memory alive
// for a handful of rows; either way its values outlive the other list.
TEST(NoteRows, ListsKeepOnlyTheBlocksTheyUseMuchOf) {
    std::vector<NoteRow> values;
    for (std::int64_t id = 0; id < 20'000; ++id) {
        values.push_back({id, "2024-01-01 10:00:00", "заметка " + std::to_string(id) + std::string(100, 'x')});
    }
    auto source = std::make_unique<NoteRows>(packed_rows(values));
    const std::size_t source_bytes = source->text_block_bytes_held();

    NoteRows most = NoteRows::sharing_texts_of(*source);
    most.append_shared(*source, 0, 19'990);
    most.append(-1, "2024-01-02 10:00:00", "своя");
    most.release_sparse_blocks();
    NoteRows few = NoteRows::sharing_texts_of(*source);
    for (const std::size_t row : {5U, 7'000U, 19'999U}) {
        few.append_shared(*source, row);
    }
    few.release_sparse_blocks();

    EXPECT_EQ(most.note(1).data(), source->note(1).data()) << "most of the list: shared";
    EXPECT_NE(few.note(0).data(), source->note(5).data()) << "three rows: copied";
    EXPECT_LT(few.text_block_bytes_held(), source_bytes / 100);
    EXPECT_GE(most.text_block_bytes_held(), source_bytes);

    source.reset(); // the source is gone; both lists' values stay (the sanitizers check the reads)
    std::vector<NoteRow> expected_most(values.begin(), values.begin() + 19'990);
    expected_most.push_back({-1, "2024-01-02 10:00:00", "своя"});
    EXPECT_EQ(most.copy(), expected_most);
    EXPECT_EQ(few.copy(), (std::vector<NoteRow>{values[5], values[7'000], values[19'999]}));
    EXPECT_THROW(NoteRows().append_shared(most, 0), std::logic_error) << "only from the list made sharing with";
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
