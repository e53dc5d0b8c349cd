// Memory follows what is shown: however often the full list is read again after another program's
// writes, or changed by this program's own, only what the lists alive use stays allocated, and
// dropping a list frees it without walking a history.
#include "heap_in_use.h"
#include "many_notes.h"
#include "new_notebook.h"
#include "note_source.h"
#include "statement_order.h"
#include "statements_run.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {

#if defined(NOTEBOOK_SANITIZED)
// The sanitizers' build is several times slower; the same shapes, smaller.
constexpr std::size_t rewritten_notes = 20'000;
constexpr std::size_t own_writes = 20'000;
#else
constexpr std::size_t rewritten_notes = 200'000;
constexpr std::size_t own_writes = 200'000;
#endif

// The heap a list costs: its entries and the text blocks it holds.
std::size_t heap_of_list(const std::function<NoteRows()>& make) {
    const std::size_t before = heap_in_use();
    const NoteRows rows = make();
    return heap_in_use() - before;
}

TEST(ListMemory, ReadingTheListAgainAfterAnotherProgramRewroteItKeepsOneList) {
    NewNotebook notebook;
    NotebookDatabase& db = notebook.db;
    store_many_notes(db, rewritten_notes);

    NoteSource source(db);
    const std::size_t before = heap_in_use();
    std::shared_ptr<const NoteRows> shown = source.all_notes();
    const std::size_t one_list = heap_in_use() - before;

    for (int round = 1; round <= 5; ++round) {
        // Every note but the newest six changes, so the list read again shares six texts with the
        // one before: those six must not keep the whole earlier list alive.
        rewrite_all_but_newest(notebook.home.notebook().string(), 6, round);
        shown = source.all_notes();
        const std::size_t now = heap_in_use() - std::min(before, heap_in_use());
        EXPECT_LE(static_cast<double>(now), 1.2 * static_cast<double>(one_list))
            << "after rewrite " << round << ": " << now << " bytes, one list " << one_list;
    }
    EXPECT_TRUE(same_rows_in_statement_order(shown->copy(), db.list_all().copy()));
}

// A mix of adds, edits and deletes that keeps the notebook small while a great many writes pass,
// each applied to the kept list in place and followed by the refill the window makes. The lists made
// one from another after each write form no chain: the last one holds about its own texts, and
// dropping everything is flat.
TEST(ListMemory, ManyOwnWritesLeaveOneListAndFreeItWhole) {
    NewNotebook notebook;
    store_many_notes(notebook.db, 100);
    // Opened again, as at the next start: the schema is the notebook's own once more (its triggers
    // made again, its index made whole), so that every write is applied to the kept list in place.
    NotebookDatabase db(notebook.home.notebook().string());
    db.create_database();
    // The lists are what this test is about, not the file: without durable commits and a lock taken
    // for each, a write costs microseconds, not milliseconds.
    db.connection().exec("PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
    const StatementsRun lists_read(db.connection(), notebook_statements::list_all);

    const std::size_t before = heap_in_use();
    std::size_t texts_written = 0;
    {
        NoteSource source(db);
        std::shared_ptr<const NoteRows> shown = source.all_notes();
        std::mt19937 random(7);
        for (std::size_t write = 0; write < own_writes; ++write) {
            const std::string text = many_notes_text(write).substr(0, 20 + write % 160);
            const std::size_t rows = shown->size();
            switch (rows == 0 ? 0 : random() % 3) {
            case 0:
                source.insert(many_notes_date(write % 4096), text);
                texts_written += 19 + text.size();
                break;
            case 1: {
                const std::size_t row = random() % rows;
                source.update_text(shown->id(row), std::string(shown->note(row)), text);
                texts_written += text.size();
                break;
            }
            default:
                source.remove(shown->id(random() % rows));
                break;
            }
            shown = source.all_notes();
        }
        EXPECT_EQ(lists_read.count(), 1U) << "own writes were not applied to the kept list";
        EXPECT_TRUE(same_rows_in_statement_order(shown->copy(), db.list_all().copy()));

        std::size_t live_text = 0;
        for (const NoteRow& row : shown->copy()) {
            live_text += row.date.size() + row.note.size();
        }
        // The store read from: twice the live texts at most, plus the block being filled.
        EXPECT_LE(shown->store_bytes(), 2 * live_text + (std::size_t{2} << 20))
            << shown->store_bytes() << " bytes of texts kept for " << shown->size() << " notes";
        const std::size_t one_list = heap_of_list([&] { return db.list_all(); });
        EXPECT_LE(heap_in_use(), before + one_list + texts_written)
            << "one list " << one_list << ", texts written " << texts_written;
    }
    // The source and its lists are gone (a chain of lists, each keeping the one it was made from,
    // would have overflowed the stack on the way): what may remain is the connection's own cache.
    EXPECT_LT(heap_in_use(), before + (std::size_t{4} << 20));
}

} // namespace
