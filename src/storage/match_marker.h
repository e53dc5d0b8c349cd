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

// Finds what a search matched in one note, as the full-text index sees it. The words are the
// engine's own: the note and the search's phrases go through the very tokenizer the index uses
// (FTS5's unicode61, taken from a private in-memory connection, never the notebook's), so word
// splitting, case folding and diacritics cannot differ from the search. On those tokens the
// marker does what FTS5's highlight() does for a match expression of quoted prefix phrases joined
// by AND: a note matches when every phrase occurs in it; each occurrence, from its first token's
// start to its last token's end, is marked, overlapping ones merged. A test holds it to highlight()
// on the notebook's real table.
class MatchMarker {
public:
    MatchMarker();
    ~MatchMarker();
    MatchMarker(const MatchMarker&) = delete;
    MatchMarker& operator=(const MatchMarker&) = delete;

    // The stretches of `note` that `match_expression` (as safe_fts_query builds it) matched, in
    // order and not overlapping; empty when the note does not match. Throws std::invalid_argument
    // for an expression of another form, StorageError when the engine's tokenizer fails.
    std::vector<MarkedRange> marked_ranges(const std::string& match_expression, std::string_view note);

private:
    struct Phrase;
    struct Token;
    class Tokenizer;

    void use_expression(const std::string& match_expression);

    SQLite::Database db_;
    std::unique_ptr<Tokenizer> tokenizer_;
    std::string expression_;
    std::vector<Phrase> phrases_;
};
