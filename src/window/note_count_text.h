#pragma once

#include <QString>
#include <cstddef>

// How many notes the list shows, said in Russian: «1 заметка», «3 заметки», «12 заметок»,
// «Заметок нет» for none.
QString note_count_text(std::size_t count);
