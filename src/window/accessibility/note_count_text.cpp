#include "accessibility/note_count_text.h"

QString note_count_text(std::size_t count) {
    if (count == 0) {
        return QStringLiteral("Заметок нет");
    }
    // Russian takes the noun's form from the last two digits: 1, 21, 101 take «заметка»; 2 to 4,
    // 22 to 24 take «заметки»; the rest, 11 to 14 among them, take «заметок».
    const std::size_t last_two = count % 100;
    const std::size_t last = count % 10;
    const bool teens = last_two >= 11 && last_two <= 14;
    QString noun = QStringLiteral("заметок");
    if (last == 1 && !teens) {
        noun = QStringLiteral("заметка");
    } else if (last >= 2 && last <= 4 && !teens) {
        noun = QStringLiteral("заметки");
    }
    return QString::number(count) + u' ' + noun;
}

QString note_change_text(NoteChange change, std::size_t count) {
    QString done;
    switch (change) {
    case NoteChange::Added:
        done = QStringLiteral("Заметка добавлена");
        break;
    case NoteChange::Edited:
        done = QStringLiteral("Заметка изменена");
        break;
    case NoteChange::Deleted:
        done = QStringLiteral("Заметка удалена");
        break;
    }
    return done + QStringLiteral(". ") + note_count_text(count);
}
