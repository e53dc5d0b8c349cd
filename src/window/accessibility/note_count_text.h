#pragma once

#include <QString>
#include <cstddef>

// How many notes the list shows, said in Russian: «1 заметка», «3 заметки», «12 заметок»,
// «Заметок нет» for none.
QString note_count_text(std::size_t count);

// What an action did to a note.
enum class NoteChange { Added, Edited, Deleted };

// What an action did, then how many notes the list shows: «Заметка добавлена. 3 заметки»,
// «Заметка удалена. Заметок нет».
QString note_change_text(NoteChange change, std::size_t count);
