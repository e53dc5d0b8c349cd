// The marks the list draws come from MatchMarker; these tests hold it to the full-text engine
// itself: FTS5's highlight() on the notebook's real table, for tricky cases and generated notes.
#include "fts_query.h"
#include "match_marker.h"
#include "new_notebook.h"
#include "storage_error.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

using Ranges = std::vector<MarkedRange>;

// What the engine marks, read from highlight() over the notebook's own index: rowid → ranges.
// The notes these tests store never hold the two marker characters.
std::map<std::int64_t, Ranges> engine_marks(NotebookDatabase& db, const std::string& expression) {
    SQLite::Statement query(
        db.connection(),
        "SELECT rowid, highlight(notes_fts, 0, char(1), char(2)) FROM notes_fts WHERE notes_fts MATCH ?");
    query.bind(1, expression);
    std::map<std::int64_t, Ranges> marks;
    while (query.executeStep()) {
        const std::string highlighted = query.getColumn(1).getString();
        Ranges ranges;
        std::size_t in_note = 0;
        for (const char c : highlighted) {
            if (c == '\x01') {
                ranges.push_back({in_note, in_note});
            } else if (c == '\x02') {
                ranges.back().end = in_note;
            } else {
                ++in_note;
            }
        }
        marks[query.getColumn(0).getInt64()] = ranges;
    }
    return marks;
}

std::string words_of(std::string_view note, const Ranges& ranges) {
    std::string words;
    for (const MarkedRange& range : ranges) {
        words += (words.empty() ? "" : "|") + std::string(note.substr(range.begin, range.end - range.begin));
    }
    return words;
}

struct TrickyCase {
    const char* note;
    const char* search;
    const char* marked; // the marked stretches, joined by '|'; empty when the note does not match

    friend void PrintTo(const TrickyCase& c, std::ostream* os) { *os << '"' << c.note << "\" / \"" << c.search << '"'; }
};

class MarkedLikeTheEngine : public testing::TestWithParam<TrickyCase> {};

TEST_P(MarkedLikeTheEngine, TrickyCase) {
    const TrickyCase& c = GetParam();
    NewNotebook notebook;
    NotebookDatabase& db = notebook.db;
    db.insert("2024-01-01 10:00:00", c.note);
    const std::vector<std::string> words = search_words(c.search);
    const std::string expression = safe_fts_query(words);
    const std::map<std::int64_t, Ranges> engine = engine_marks(db, expression);

    MatchMarker marker;
    const Ranges marked = marker.marked_ranges(words, c.note);
    EXPECT_EQ(words_of(c.note, marked), c.marked);
    EXPECT_EQ(marked, engine.empty() ? Ranges{} : engine.begin()->second);
    EXPECT_EQ(!marked.empty(), db.search(expression).size() == 1) << "marks exactly the notes the search finds";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkedLikeTheEngine,
    testing::Values(
        // Word prefixes, whole words marked, every occurrence, any case.
        TrickyCase{"Купить молоко и МОЛОТОК", "мол", "молоко|МОЛОТОК"}, TrickyCase{"Купить молоко", "локо", ""},
        TrickyCase{"MILK shake", "milk sh", "MILK|shake"},
        // Latin diacritics fold away; ё and е stay distinct.
        TrickyCase{"Café au lait", "cafe", "Café"}, TrickyCase{"cafe", "café", "cafe"},
        TrickyCase{"ёлка и елка", "ёл", "ёлка"}, TrickyCase{"ёлка и елка", "ел", "елка"},
        // Digits are words; punctuation between them separates.
        TrickyCase{"Встреча в 10:30, комната 2б", "30", "30"}, TrickyCase{"Встреча в 10:30", "10:3", ""},
        TrickyCase{"Встреча в 10:30", "10 3", "10|30"}, TrickyCase{"комната 2б", "2", "2б"},
        // A hyphen or low line separates words; a search with one asks for a phrase.
        TrickyCase{"северо-запад и запад", "запад", "запад|запад"},
        TrickyCase{"северо-запад и запад", "северо-за", "северо-запад"}, TrickyCase{"snake_case", "case", "case"},
        // An apostrophe separates too.
        TrickyCase{"don't stop", "t", "t"}, TrickyCase{"l'amour", "amo", "amour"},
        // ß is its own letter.
        TrickyCase{"Straße", "strasse", ""}, TrickyCase{"Straße", "straß", "Straße"},
        // Turkish dotted İ and dotless ı.
        TrickyCase{"İstanbul", "istanbul", "İstanbul"}, TrickyCase{"İstanbul", "İst", "İstanbul"},
        TrickyCase{"ılık su", "ılı", "ılık"},
        // A combining accent written apart.
        TrickyCase{"Cafe\u0301 ouvert", "cafe", "Cafe\u0301"}, TrickyCase{"Cafe\u0301 ouvert", "ouv", "ouvert"},
        // Emoji and other symbols separate words.
        TrickyCase{"🙂привет🙂мир", "мир", ""}, TrickyCase{"🙂 привет", "прив", "привет"},
        TrickyCase{"👍🏽 ok", "ok", "ok"},
        // CJK runs are single words.
        TrickyCase{"東京タワー 見学", "東京", "東京タワー"}, TrickyCase{"東京タワー 見学", "タワー", ""},
        // Private-use characters belong to words.
        TrickyCase{"\uE000abc def", "def", "def"}, TrickyCase{"\uE000abc def", "abc", ""},
        // Line breaks and tabs separate; the note's other characters are kept exactly.
        TrickyCase{"первая строка\nвторая\tстрока", "стр", "строка|строка"},
        TrickyCase{"<b>жирный</b> &amp;", "жир b amp", "b|жирный|b|amp"}));

// Generated notes and searches: for every stored note, the marker marks exactly what highlight()
// on the notebook's table marks, and nothing in notes the search does not find.
TEST(MatchMarker, AgreesWithTheEngineOnGeneratedNotes) {
    const std::vector<std::string> pieces = {
        "мол",    "МОЛОКО", "ёж", "еж", "Café", "cafe",     "e\u0301", "ß",      "İ",  "ı",   "10", "2б", "-",  "_",
        "'",      " ",      "\n", "\t", "🙂", "👍🏽", "東京",    "\uE000", "&",  "<b>", "a",  "A",  "x9", ".",
        "\u00A0", "\u2028", "ǅ",  "Ⅻ",  "²",    "١٢",       "שלום",    "ﬁ",      "Ａ", "ŉ",   "ǰ",  "Ω"};
    std::mt19937 random(20241215);
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };

    NewNotebook notebook;
    NotebookDatabase& db = notebook.db;
    std::map<std::int64_t, std::string> notes;
    SQLite::Transaction storing(db.connection());
    for (int n = 0; n < 400; ++n) {
        std::string note;
        const std::size_t length = 1 + pick(12);
        for (std::size_t i = 0; i < length; ++i) {
            note += pieces[pick(pieces.size())];
        }
        notes[db.insert("2024-01-01 10:00:00", note).id] = note;
    }
    storing.commit();

    MatchMarker marker;
    int compared = 0;
    for (int s = 0; s < 300; ++s) {
        // A search of one to three pieces, often cut to a prefix of a stored note's words.
        std::string search;
        for (std::size_t words = 1 + pick(3); words > 0; --words) {
            const std::string& piece = pieces[pick(pieces.size())];
            search += piece + (pick(2) == 0 ? pieces[pick(pieces.size())] : "") + " ";
        }
        const std::vector<std::string> words = search_words(search);
        const std::string expression = safe_fts_query(words);
        if (expression.empty()) {
            continue;
        }
        std::map<std::int64_t, Ranges> engine;
        try {
            engine = engine_marks(db, expression);
        } catch (const SQLite::Exception&) {
            // A phrase of no token at all, such as "-"*, finds nothing; the engine may also refuse it.
            continue;
        }
        for (const auto& [id, note] : notes) {
            const auto found = engine.find(id);
            const Ranges expected = found == engine.end() ? Ranges{} : found->second;
            ASSERT_EQ(marker.marked_ranges(words, note), expected)
                << "note \"" << note << "\", search \"" << search << "\" (" << expression << ")";
            compared += found != engine.end() ? 1 : 0;
        }
    }
    EXPECT_GT(compared, 100) << "too few searches found anything to compare";
}

TEST(MatchMarker, ControlCharactersInTheNoteAreKeptInTheOffsets) {
    std::string note = "молоко";
    for (char c = 1; c < 0x20; ++c) {
        note += c;
    }
    note += "молот";
    MatchMarker marker;
    EXPECT_EQ(words_of(note, marker.marked_ranges(search_words("мол"), note)), "молоко|молот");
}

// One marker serves every search the list shows: what it kept of the previous words never leaks
// into the next search's marks.
TEST(MatchMarker, EachSearchIsMarkedByItsOwnWords) {
    MatchMarker marker;
    const std::string note = "купить молоко и хлеб";
    EXPECT_EQ(words_of(note, marker.marked_ranges(search_words("мол"), note)), "молоко");
    EXPECT_EQ(words_of(note, marker.marked_ranges(search_words("хл куп"), note)), "купить|хлеб");
    EXPECT_TRUE(marker.marked_ranges(search_words("мол сыр"), note).empty());
    EXPECT_TRUE(marker.marked_ranges({}, note).empty());
    EXPECT_EQ(words_of(note, marker.marked_ranges(search_words("мол"), note)), "молоко");
}

} // namespace
