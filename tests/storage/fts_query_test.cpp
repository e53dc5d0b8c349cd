#include "fts_query.h"
#include "new_notebook.h"
#include "storage_error.h"

#include <gtest/gtest.h>
#include <random>

namespace {

struct QueryCase {
    const char* input;
    const char* expected;
    // What the case is listed as when its input would make a name that is not valid UTF-8 or holds
    // a control character that XML does not allow (a JUnit report of the run would be unreadable).
    const char* listed_as = nullptr;

    friend void PrintTo(const QueryCase& c, std::ostream* os) {
        if (c.listed_as != nullptr) {
            *os << c.listed_as;
        } else {
            *os << '"' << c.input << '"';
        }
    }
};

class SafeFtsQuery : public testing::TestWithParam<QueryCase> {};

TEST_P(SafeFtsQuery, AsksForEveryWordAsAPrefix) {
    EXPECT_EQ(safe_fts_query(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeFtsQuery,
    testing::Values(
        // The documented examples.
        QueryCase{"Привет", R"("Привет"*)"}, QueryCase{"купить молоко", R"("купить"* AND "молоко"*)"},
        QueryCase{"мир-2! (test)", R"("мир-2"* AND "test"*)"}, QueryCase{"a*b", R"("ab"*)"},
        QueryCase{"NOT x", R"("NOT"* AND "x"*)"}, QueryCase{"?!", ""}, QueryCase{"\"", ""},
        // Whitespace of every kind splits, never leaves empty phrases.
        QueryCase{"", ""}, QueryCase{" \t\n ", ""}, QueryCase{"  один  ", R"("один"*)"},
        QueryCase{"a\u00A0b\u3000c\u2028d", R"("a"* AND "b"* AND "c"* AND "d"*)"},
        // Hyphens and low lines stay, even alone.
        QueryCase{"-", R"("-"*)"}, QueryCase{"___", R"("___"*)"}, QueryCase{"северо-запад", R"("северо-запад"*)"},
        // Letters and numbers of any script stay; marks, symbols and controls go.
        QueryCase{"Ⅻ ²", R"("Ⅻ"* AND "²"*)"}, QueryCase{"e\u0301te", R"("ete"*)"}, QueryCase{"日本語", R"("日本語"*)"},
        QueryCase{"a\u200Bb\u200Fc\u0007", R"("abc"*)", "a, zero-width space, b, right-to-left mark, c, bell"},
        QueryCase{"😀 ok", R"("ok"*)"},
        // Query syntax typed by the user becomes plain words.
        QueryCase{"note: x", R"("note"* AND "x"*)"}, QueryCase{"^start +plus", R"("start"* AND "plus"*)"},
        QueryCase{"a OR b NEAR(c d)", R"("a"* AND "OR"* AND "b"* AND "NEARc"* AND "d"*)"},
        // Broken UTF-8 is dropped rather than passed on.
        QueryCase{"ab\xFF\xFE", R"("ab"*)", "ab and the bytes FF FE, which are not UTF-8"}));

class SafeFtsQueryAgainstTheEngine : public testing::Test, protected NewNotebook {
protected:
    void SetUp() override {
        store({{"2024-01-01 10:00:00", "купить молоко и хлеб"},
               {"2024-01-02 10:00:00", "call mom about NEAR-term plans"},
               {"2024-01-03 10:00:00", "日本語 テキスト ² Ⅻ snake_case"}});
    }

    // The builder's output is empty or an expression the engine runs without complaint.
    void expect_accepted(const std::string& input) {
        const std::string expression = safe_fts_query(input);
        if (expression.empty()) {
            return;
        }
        try {
            db.search(expression);
        } catch (const StorageError& e) {
            ADD_FAILURE() << "input " << testing::PrintToString(input) << " gave " << expression << ": " << e.what();
        }
    }
};

TEST_F(SafeFtsQueryAgainstTheEngine, RandomHostileTextNeverReachesTheQuerySyntax) {
    const std::vector<std::string> alphabet = {"\"",
                                               "'",
                                               "*",
                                               ":",
                                               "^",
                                               "+",
                                               "-",
                                               "_",
                                               "(",
                                               ")",
                                               "{",
                                               "}",
                                               "[",
                                               "]",
                                               ",",
                                               ".",
                                               ";",
                                               "!",
                                               "?",
                                               "\\",
                                               "/",
                                               "AND",
                                               "OR",
                                               "NOT",
                                               "NEAR",
                                               "note:",
                                               "notes_fts",
                                               "rowid",
                                               "\u0301",
                                               "\u0007",
                                               std::string("\0", 1),
                                               "\u200B",
                                               "\u200E",
                                               "\u202E",
                                               "\uFEFF",
                                               "😀",
                                               "👍🏽",
                                               "\xED\xA0\x80" /* a lone surrogate, as broken UTF-8 */,
                                               "\xFF",
                                               "а",
                                               "Я",
                                               "ё",
                                               "мол",
                                               "a",
                                               "Z",
                                               "x",
                                               "0",
                                               "9",
                                               "²",
                                               "Ⅻ",
                                               "日",
                                               "本",
                                               " ",
                                               "\t",
                                               "\n",
                                               "\u00A0",
                                               "\u3000",
                                               "\u2028"};
    const unsigned seed = 20261215;
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(1, 12);
    for (int i = 0; i < 3000; ++i) {
        std::string input;
        for (int n = length(random); n > 0; --n) {
            input += alphabet[pick(random)];
        }
        expect_accepted(input);
        if (HasFailure()) {
            FAIL() << "seed " << seed << ", input #" << i;
        }
    }
}

// How fast a huge paste is searched is measured by the benchmark (`make bench`, case
// search_paste); here, that it becomes exactly one phrase per word, so the expression grows with
// the input and no faster, and that the engine still answers it.
TEST_F(SafeFtsQueryAgainstTheEngine, HugeInputBecomesOnePhrasePerWordAndTheEngineAnswers) {
    std::string pasted_megabyte;
    std::string one_phrase_per_word;
    while (pasted_megabyte.size() < 1'000'000) {
        pasted_megabyte += "молоко\"*( ";
        one_phrase_per_word += one_phrase_per_word.empty() ? R"("молоко"*)" : R"( AND "молоко"*)";
    }
    const std::string expression = safe_fts_query(pasted_megabyte);
    EXPECT_EQ(expression.size(), one_phrase_per_word.size());
    EXPECT_TRUE(expression == one_phrase_per_word);

    // Ten thousand words is more than the search field can hold; the engine still answers, and
    // finds nothing, since no note holds them all.
    std::string ten_thousand_terms;
    for (int i = 0; i < 10'000; ++i) {
        ten_thousand_terms += "w" + std::to_string(i) + " ";
    }
    expect_accepted(ten_thousand_terms);
    EXPECT_TRUE(db.search(safe_fts_query(ten_thousand_terms)).empty());
}

} // namespace
