#include "heap_in_use.h"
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
    NoteRows past_end = NoteRows::sharing_texts_of(most);
    EXPECT_THROW(past_end.append_shared(most, most.size() - 1, most.size() + 1), std::out_of_range);
    EXPECT_TRUE(past_end.empty());
}

// Rows are shared only from the list a list was made sharing the texts of, while that list's blocks
// are still the ones it had then (grown within them at most): never from another list, not even one
// made later in the very same place, whose rows would point at other blocks.
TEST(NoteRows, SharesRowsOnlyFromTheListItWasMadeFrom) {
    struct Case {
        const char* what;
        // Changes the source after the sharing list was made; gives the list to share row 0 from.
        std::function<const NoteRows&(NoteRows& source, NoteRows& elsewhere)> then;
        bool shares;
    };
    const NoteRows larger = packed_rows(awkward_rows());
    const std::vector<Case> cases = {
        {"the same list", [](NoteRows& source, NoteRows&) -> const NoteRows& { return source; }, true},
        {"the same list, grown within its blocks",
         [&larger](NoteRows& source, NoteRows&) -> const NoteRows& {
             source.append_shared(larger, 7);
             return source;
         },
         true},
        {"the same list, moved elsewhere",
         [](NoteRows& source, NoteRows& elsewhere) -> const NoteRows& {
             elsewhere = std::move(source);
             return elsewhere;
         },
         true},
        {"the same list after it took a block",
         [](NoteRows& source, NoteRows&) -> const NoteRows& {
             source.append(7, "2024-01-05 10:00:00", std::string(1'000'000, 'y'));
             return source;
         },
         false},
        {"the same list after it let blocks go",
         [](NoteRows& source, NoteRows&) -> const NoteRows& {
             source.release_sparse_blocks();
             return source;
         },
         false},
        {"a new list in its place, made the same way",
         [&larger](NoteRows& source, NoteRows&) -> const NoteRows& {
             source = NoteRows::sharing_texts_of(larger);
             source.append_shared(larger, 10, 12);
             return source;
         },
         false},
        {"the list it was moved out of",
         [](NoteRows& source, NoteRows& elsewhere) -> const NoteRows& {
             elsewhere = std::move(source);
             source.append(8, "2024-01-06 10:00:00", "в пустом"); // NOLINT(bugprone-use-after-move)
             return source;
         },
         false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // The source shares a few rows of a larger list, so it has blocks it barely uses to let go.
        NoteRows source = NoteRows::sharing_texts_of(larger);
        source.append_shared(larger, 5, 7);
        NoteRows shared = NoteRows::sharing_texts_of(source);
        NoteRows elsewhere;
        const NoteRows& from = each.then(source, elsewhere);
        const std::vector<NoteRow> expected = {from.at(0).copy()};
        if (each.shares) {
            EXPECT_NO_THROW(shared.append_shared(from, 0));
            EXPECT_EQ(shared.copy(), expected);
        } else {
            EXPECT_THROW(shared.append_shared(from, 0), std::logic_error);
            EXPECT_TRUE(shared.empty());
        }
    }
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

// Dropped rows lend their entry blocks to the rows read next, but only while some list is alive
// to be read again: once none is, every block has gone back.
TEST(NoteRows, SpareEntryBlocksGoBackOnceNoListIsLeft) {
    std::vector<NoteRow> many;
    for (std::int64_t id = 0; id < 200'000; ++id) {
        many.push_back({id, "", ""});
    }
    const std::size_t before = heap_in_use();
    {
        NoteRows shown = packed_rows(many);
        shown = packed_rows(many); // a refill: the old rows' blocks wait for the next one
        EXPECT_EQ(shown.size(), many.size());
    }
    // A quarter of one entry block (32,768 rows) at most: what the test's own bookkeeping may cost.
    EXPECT_LE(heap_in_use(), before + (std::size_t{192} << 10));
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
