#include "note_generator.h"

#include "notebook_database.h"

#include <array>
#include <cstdio>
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

constexpr std::array<std::string_view, 64> english_words = {
    "book",   "booking", "bookmark", "meeting", "milk",     "market",   "monday", "money",   "call",  "cat",
    "car",    "coffee",  "code",     "review",  "release",  "report",   "email",  "invoice", "tax",   "bank",
    "flight", "hotel",   "train",    "ticket",  "doctor",   "dentist",  "gym",    "run",     "swim",  "yoga",
    "lunch",  "dinner",  "buy",      "bread",   "cheese",   "eggs",     "butter", "tea",     "juice", "water",
    "fix",    "bug",     "deploy",   "server",  "backup",   "password", "update", "test",    "idea",  "plan",
    "goal",   "week",    "month",    "year",    "birthday", "gift",     "read",   "write",   "send",  "pick",
    "return", "renew",   "passport", "visa",
};

constexpr std::size_t max_length = 255;

std::size_t code_points(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        count += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    }
    return count;
}

// The first `count` code points of `utf8`.
std::string_view first_code_points(std::string_view utf8, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < utf8.size(); ++end) {
        if ((static_cast<unsigned char>(utf8[end]) & 0xC0U) != 0x80U && seen++ == count) {
            break;
        }
    }
    return utf8.substr(0, end);
}

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm, proleptic Gregorian).
void civil_from_days(long long days, int& year, int& month, int& day) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long day_of_era = days - era * 146097;
    const long long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long long month_index = (5 * day_of_year + 2) / 153;
    day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
    year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
}

} // namespace

NoteGenerator::Note NoteGenerator::next() {
    std::string date = random_date();
    return {std::move(date), random_text()};
}

std::string NoteGenerator::random_date() {
    // 2015-01-01 00:00:00 up to the end of 2025, so notes added during a run are the newest.
    constexpr long long first_day = 16436;
    constexpr long long day_count = 4018;
    const long long days = first_day + static_cast<long long>(below(day_count));
    const auto second_of_day = static_cast<int>(below(86400));
    int year = 0;
    int month = 0;
    int day = 0;
    civil_from_days(days, year, month, day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, second_of_day / 3600,
                  second_of_day / 60 % 60, second_of_day % 60);
    return text;
}

std::string NoteGenerator::random_text() {
    const std::size_t target = 1 + below(max_length);
    const bool multi_line = below(8) == 0;
    std::string text;
    std::size_t length = 0;
    while (length < target) {
        std::string word;
        const std::size_t pick = below(100);
        if (pick < 60) {
            word = russian_words[below(russian_words.size())];
        } else if (pick < 92) {
            word = english_words[below(english_words.size())];
        } else {
            word = std::to_string(below(1000));
        }
        if (below(10) == 0) {
            word += below(2) == 0 ? "," : ".";
        }
        const std::size_t separator = text.empty() ? 0 : 1;
        const std::size_t word_length = code_points(word);
        if (length + separator + word_length > target) {
            if (text.empty()) {
                text = first_code_points(word, target);
                length = target;
            }
            break;
        }
        if (separator != 0) {
            text += multi_line && below(4) == 0 ? '\n' : ' ';
        }
        text += word;
        length += separator + word_length;
    }
    return text;
}

void fill_notebook(NotebookDatabase& db, std::size_t count, std::uint64_t seed) {
    NoteGenerator generator(seed);
    db.connection().exec("BEGIN");
    for (std::size_t i = 0; i < count; ++i) {
        const NoteGenerator::Note note = generator.next();
        db.insert(note.date, note.text);
    }
    db.connection().exec("COMMIT");
}
