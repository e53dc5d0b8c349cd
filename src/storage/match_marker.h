#pragma once

#include <SQLiteCpp/Database.h>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A stretch of a note's UTF-8 text, in bytes: [begin, end).
struct MarkedRange {
    std::size_t begin;
    std::size_t end;
    friend bool operator==(const MarkedRange&, const MarkedRange&) = default;
};

// Finds what a search matched in one note, as the full-text index sees it. The search comes as its
// words (search_words), the very words its match expression quotes, each a phrase whose last token
// matches as a prefix. The tokens are the engine's own: the note and each word go through the very
// tokenizer the index uses (FTS5's unicode61, taken from a private in-memory connection, never the
// notebook's), so word splitting, case folding and diacritics cannot differ from the search. On
// those tokens the marker does what FTS5's highlight() does for such an expression: a note matches
// when every phrase occurs in it; each occurrence, from its first token's start to its last token's
// end, is marked, overlapping ones merged. A test holds it to highlight() on the notebook's real
// table.
class MatchMarker {
public:
    MatchMarker();
    ~MatchMarker();
    MatchMarker(const MatchMarker&) = delete;
    MatchMarker& operator=(const MatchMarker&) = delete;

    // The stretches of `note` that the search for `words` matched, in order and not overlapping;
    // empty when the note does not match. Throws StorageError when the engine's tokenizer fails.
    std::vector<MarkedRange> marked_ranges(const std::vector<std::string>& words, std::string_view note);

private:
    struct Phrase;
    struct Token;
    class Tokenizer;

    void use_words(const std::vector<std::string>& words);

    SQLite::Database db_;
    std::unique_ptr<Tokenizer> tokenizer_;
    // The words last asked for, and their phrases as tokens.
    std::vector<std::string> words_;
    std::vector<Phrase> phrases_;
};
