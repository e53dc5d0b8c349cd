// The window's memory follows the list it shows: going back to all notes after another program
// rewrote them leaves the window holding one list, however often it happens.
#include "heap_in_use.h"
#include "many_notes.h"
#include "notebook_fixture.h"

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

    std::size_t after_first = 0;
    for (int round = 1; round <= 6; ++round) {
        // Another program changes every note but the newest six; the user then clears the search,
        // and the list shows all notes again, read anew.
        rewrite_all_but_newest(home.notebook().string(), 6, round);
        button("clear_button")->click();
        ASSERT_EQ(tree()->model()->rowCount(), static_cast<int>(stored_notes));
        ASSERT_EQ(cell(static_cast<int>(stored_notes) - 1, NoteListModel::NoteColumn).front(), QChar(u'0' + round));
        const std::size_t heap = heap_in_use();
        if (round == 1) {
            after_first = heap;
        }
        EXPECT_LE(static_cast<double>(heap), 1.15 * static_cast<double>(after_first))
            << "after rewrite " << round << ": " << heap << " bytes, after the first " << after_first;
    }
}

} // namespace
