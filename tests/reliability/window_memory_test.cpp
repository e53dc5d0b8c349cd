// The window's memory follows the list it shows: going back to all notes after another program
// rewrote them leaves the window holding one list, however often it happens, and what the lists
// before it used goes back, to the allocator and from there to the system.
#include "app/free_memory.h"
#include "heap_in_use.h"
#include "many_notes.h"
#include "notebook_fixture.h"
#include "process_memory.h"

#include <vector>

namespace {

#if defined(NOTEBOOK_SANITIZED)
constexpr std::size_t stored_notes = 20'000;
#else
constexpr std::size_t stored_notes = 100'000;
#endif

class WindowMemory : public NotebookFixture {};

TEST_F(WindowMemory, GoingBackToAllNotesAfterRewritesByAnotherProgramKeepsOneList) {
    {
        NotebookDatabase db(home.notebook().string());
        db.create_database();
        store_many_notes(db, stored_notes);
    }
    start();

    struct Memory {
        double heap;
        double resident;
    };
    std::vector<Memory> after;
    for (int round = 1; round <= 6; ++round) {
        // Another program changes every note but the newest six; the user then clears the search,
        // and the list shows all notes again, read anew.
        rewrite_all_but_newest(home.notebook().string(), 6, round);
        button("clear_button")->click();
        // The user pauses: the window hands the memory let go of back to the system then, which
        // here is done at once instead of after the pause (the window's own timer is checked in
        // MainWindow.MemoryGoesBackOnceTheUserPauses).
        ASSERT_TRUE(app->memory_return_pending());
        return_free_memory();
        ASSERT_EQ(tree()->model()->rowCount(), static_cast<int>(stored_notes));
        ASSERT_EQ(cell(static_cast<int>(stored_notes) - 1, NoteListModel::NoteColumn).front(), QChar(u'0' + round));
        after.push_back({static_cast<double>(heap_in_use()), static_cast<double>(process_memory::resident_bytes())});
    }
    // Each refill held two lists for a moment, the one shown and the one read; after it, one is
    // left, on the heap and in the pages the system lends: within 15% of after the first, and no
    // longer growing over the last three rewrites. (The sanitizers keep freed memory on purpose,
    // so there only the heap tells.)
    for (std::size_t round = 1; round < after.size(); ++round) {
        SCOPED_TRACE("after rewrite " + std::to_string(round + 1));
        EXPECT_LE(after[round].heap, 1.15 * after[0].heap) << "heap after the first: " << after[0].heap;
#if !defined(NOTEBOOK_SANITIZED)
        EXPECT_LE(after[round].resident, 1.15 * after[0].resident) << "resident after the first: " << after[0].resident;
#endif
    }
#if !defined(NOTEBOOK_SANITIZED)
    EXPECT_LE(after[5].resident, 1.05 * after[2].resident) << "resident after the third rewrite: " << after[2].resident;
#endif
    for (std::size_t round = 0; round < after.size(); ++round) {
        RecordProperty("heap_after_rewrite_" + std::to_string(round + 1),
                       std::to_string(static_cast<long long>(after[round].heap)));
        RecordProperty("resident_after_rewrite_" + std::to_string(round + 1),
                       std::to_string(static_cast<long long>(after[round].resident)));
    }
}

} // namespace
