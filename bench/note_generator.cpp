/*
 * Makes up notes from a seed and stores them in a notebook. fill_notebook takes them from one
 * generator, which draws a date and then a text for each note. The draws follow one another, so
 * adding, dropping or reordering one changes the notes that come after it. The benchmark's cached
 * notebooks are named by note count and seed alone, so a change here does not replace those
 * already written.
 */
#include "note_generator.h"

#include "local_time.h"
#include "notebook_database.h"
#include "text_rules.h"
#include "utf8_cursor.h"

#include <array>
#include <ctime>
#include <string_view>

namespace {

// Words of everyday notes. Several share a prefix («мол», «кот», «book»), so that prefix searches
// of one, three and two-word queries narrow the list as they do in a real notebook.
constexpr std::array<std::string_view, 96> russian_words = {
    "молоко",   "молоток", "молодой", "мост",    "машина",    "мама",      "море",      "музыка",    "кот",
    "котлеты",  "который", "книга",   "купить",  "кофе",      "квартира",  "ключи",     "хлеб",      "сыр",
    "яйца",     "масло",   "сахар",   "чай",     "вода",      "сок",       "позвонить", "встреча",   "врач",
    "вторник",  "среда",   "четверг", "пятница", "суббота",   "работа",    "отчёт",     "проект",    "письмо",
    "договор",  "счёт",    "оплата",  "банк",    "день",      "рождения",  "подарок",   "праздник",  "гости",
    "ужин",     "обед",    "завтрак", "аптека",  "лекарство", "таблетки",  "зарядка",   "бег",       "спорт",
    "зал",      "бассейн", "поезд",   "билеты",  "вокзал",    "самолёт",   "отпуск",    "гостиница", "паспорт",
    "виза",     "дом",     "дача",    "огород",  "цветы",     "полить",    "починить",  "кран",      "лампа",
    "идея",     "заметка", "список",  "план",    "цель",      "неделя",    "месяц",     "год",       "сказать",
    "спросить", "забрать", "отнести", "сдать",   "принести",  "прочитать", "написать",  "школа",     "уроки",
    "собрание", "учитель", "оценки",  "тетради", "ручки",     "рюкзак",
};

// The size must match the list: with a larger one the remaining entries would be empty views,
// which random_text could pick as words.
constexpr std::array<std::string_view, 64> english_words = {
    "book",   "booking", "bookmark", "meeting", "milk",     "market",   "monday", "money",   "call",  "cat",
    "car",    "coffee",  "code",     "review",  "release",  "report",   "email",  "invoice", "tax",   "bank",
    "flight", "hotel",   "train",    "ticket",  "doctor",   "dentist",  "gym",    "run",     "swim",  "yoga",
    "lunch",  "dinner",  "buy",      "bread",   "cheese",   "eggs",     "butter", "tea",     "juice", "water",
    "fix",    "bug",     "deploy",   "server",  "backup",   "password", "update", "test",    "idea",  "plan",
    "goal",   "week",    "month",    "year",    "birthday", "gift",     "read",   "write",   "send",  "pick",
    "return", "renew",   "passport", "visa",
};

// The first `count` code points of `utf8`.
std::string_view first_code_points(std::string_view utf8, std::size_t count) {
    // Advancing by whole code points never cuts a letter in half: two code points of «молоко» are
    // «мо», four bytes. A shorter text comes back whole. The result points into `utf8` and must
    // not outlive it.
    Utf8Cursor cursor(utf8);
    for (std::size_t seen = 0; seen < count && !cursor.at_end(); ++seen) {
        cursor.advance();
    }
    return utf8.substr(0, cursor.offset());
}

} // namespace

NoteGenerator::Note NoteGenerator::next() {
    std::string date = random_date();
    return {std::move(date), random_text()};
}

std::string NoteGenerator::random_date() {
    // 2015-01-01 00:00:00 up to the end of 2025, so notes added during a run are the newest.
    constexpr long long first_day = 16436;
    // Eleven years of 365 days plus the leap days of 2016, 2020 and 2024: 4015 + 3 = 4018. The
    // last day drawn is 16436 + 4017 = 20453, which is 2025-12-31.
    constexpr long long day_count = 4018;
    const long long days = first_day + static_cast<long long>(below(day_count));
    const auto second_of_day = static_cast<int>(below(86400));
    const auto seconds = static_cast<std::time_t>(days * 86400 + second_of_day);
    // Converted as UTC, so the same draws give the same date whatever the machine's time zone.
    std::tm date{};
    gmtime_r(&seconds, &date);
    return format_timestamp(date);
}

std::string NoteGenerator::random_text() {
    // A target of at least 1 keeps every note from being empty, and it does not exceed
    // max_note_length.
    const std::size_t target = 1 + below(text_rules::max_note_length);
    const bool multi_line = below(8) == 0;
    std::string text;
    std::size_t length = 0;
    while (length < target) {
        std::string word;
        // Out of 100 draws, 0 to 59 give a Russian word, 60 to 91 an English one and 92 to 99 a
        // number below 1000.
        const std::size_t pick = below(100);
        if (pick < 60) {
            word = russian_words[below(russian_words.size())];
        } else if (pick < 92) {
            word = english_words[below(english_words.size())];
        } else {
            word = std::to_string(below(1000));
        }
        // About one word in ten gets a comma or a full stop. It is added before the word is
        // measured, so it counts towards the target.
        if (below(10) == 0) {
            word += below(2) == 0 ? "," : ".";
        }
        const std::size_t separator = text.empty() ? 0 : 1;
        const std::size_t word_length = text_rules::length(word);
        // A word that does not fit ends the note, which may stay shorter than its target: with
        // target 10, «молоко» takes «кот» (6 + 1 + 3 = 10) but not «хлеб» (11). Only a first word
        // is cut: with target 3, «молоко» becomes «мол».
        if (length + separator + word_length > target) {
            if (text.empty()) {
                text = first_code_points(word, target);
                length = target;
            }
            break;
        }
        if (separator != 0) {
            // About one gap in four becomes a line break, in multi-line notes only; in other notes
            // the draw is not even made.
            text += multi_line && below(4) == 0 ? '\n' : ' ';
        }
        text += word;
        length += separator + word_length;
    }
    return text;
}

void fill_notebook(NotebookDatabase& db, std::size_t count, std::uint64_t seed) {
    NoteGenerator generator(seed);
    // One transaction around all the inserts; otherwise each would be committed on its own, which
    // would make a large notebook very slow to write.
    db.connection().exec("BEGIN");
    for (std::size_t i = 0; i < count; ++i) {
        const NoteGenerator::Note note = generator.next();
        db.insert(note.date, note.text);
    }
    db.connection().exec("COMMIT");
}
