// How many notes the list shows, as a screen reader says it after a search or a change to a note:
// the noun takes its Russian form from the number's last two digits.
#include "accessibility/note_count_text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(NoteCountText, TheNounAgreesWithTheNumber) {
    // The last digit decides, except that endings from 11 to 14 take "заметок". So 101 and 121 go
    // with 1, while 111 and 1011 go with 11; likewise 104 goes with 4, but 114 does not. Zero has
    // a wording of its own, without a digit.
    const struct {
        std::size_t count;
        const char* said;
    } cases[] = {
        {0, "Заметок нет"},
        {1, "1 заметка"},
        {2, "2 заметки"},
        {3, "3 заметки"},
        {4, "4 заметки"},
        {5, "5 заметок"},
        {10, "10 заметок"},
        {11, "11 заметок"},
        {12, "12 заметок"},
        {14, "14 заметок"},
        {15, "15 заметок"},
        {20, "20 заметок"},
        {21, "21 заметка"},
        {22, "22 заметки"},
        {24, "24 заметки"},
        {25, "25 заметок"},
        {100, "100 заметок"},
        {101, "101 заметка"},
        {104, "104 заметки"},
        {111, "111 заметок"},
        {112, "112 заметок"},
        {114, "114 заметок"},
        {121, "121 заметка"},
        {1011, "1011 заметок"},
        {1000000, "1000000 заметок"},
        {1000001, "1000001 заметка"},
    };
    // The count is added to the message because the expected text alone would not show which
    // number was asked for.
    for (const auto& [count, said] : cases) {
        EXPECT_EQ(note_count_text(count).toStdString(), said) << count;
    }
}

TEST(NoteCountText, AChangeToANoteIsSaidBeforeTheCount) {
    // The sentence about the change comes first and the count follows in the same forms as above,
    // including "Заметок нет" once the last note is deleted.
    const struct {
        NoteChange change;
        std::size_t count;
        const char* said;
    } cases[] = {
        {NoteChange::Added, 1, "Заметка добавлена. 1 заметка"},
        {NoteChange::Added, 22, "Заметка добавлена. 22 заметки"},
        {NoteChange::Edited, 5, "Заметка изменена. 5 заметок"},
        {NoteChange::Edited, 111, "Заметка изменена. 111 заметок"},
        {NoteChange::Deleted, 0, "Заметка удалена. Заметок нет"},
        {NoteChange::Deleted, 3, "Заметка удалена. 3 заметки"},
    };
    for (const auto& [change, count, said] : cases) {
        EXPECT_EQ(note_change_text(change, count).toStdString(), said) << said;
    }
}

} // namespace
