/*
 * Turns a search's words and a note into the byte ranges to mark. The constructor opens an
 * in-memory SQLite connection and fetches unicode61 from its FTS5 interface; the same tokenizer
 * then splits both words and notes. A call to marked_ranges first brings the cached phrases up to
 * date through use_words, then compares tokens by position and turns the runs found back into byte
 * offsets. Because that cache changes between calls, even asking for ranges modifies the marker.
 */
#include "match_marker.h"

#include "storage_error.h"

#include <SQLiteCpp/Exception.h>
#include <algorithm>
#include <sqlite3.h>

// The offsets are bytes in the text before folding, so the length of the folded text need not
// equal end - begin.
struct MatchMarker::Token {
    std::string text; // as the tokenizer folded it
    std::size_t begin;
    std::size_t end;
};

// One word of the search as the index's tokenizer splits it; its last token matches as a prefix.
struct MatchMarker::Phrase {
    std::vector<Token> tokens;
};

// The index's tokenizer: FTS5's built-in unicode61 with its default options, as the notebook's
// full-text table is declared without a tokenize option.
class MatchMarker::Tokenizer {
public:
    explicit Tokenizer(sqlite3* db) {
        fts5_api* api = nullptr;
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            // The engine hands out its interface by writing through this bound pointer while the
            // statement steps, so api stays null until then.
            sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
            rc = sqlite3_step(statement);
            rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_OK || api == nullptr) {
            throw StorageError(rc != SQLITE_OK ? rc : SQLITE_ERROR, "cannot reach the full-text engine's interface");
        }
        void* user_data = nullptr;
        rc = api->xFindTokenizer(api, "unicode61", &user_data, &methods_);
        if (rc == SQLITE_OK) {
            rc = methods_.xCreate(user_data, nullptr, 0, &tokenizer_);
        }
        if (rc != SQLITE_OK) {
            throw StorageError(rc, "cannot create the unicode61 tokenizer");
        }
    }
    ~Tokenizer() { methods_.xDelete(tokenizer_); }
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    std::vector<Token> tokens(std::string_view text, int flags) const {
        std::vector<Token> found;
        const int rc = methods_.xTokenize(tokenizer_, &found, flags, text.data(), static_cast<int>(text.size()),
                                          &Tokenizer::collect);
        if (rc != SQLITE_OK) {
            throw StorageError(rc, "the unicode61 tokenizer failed");
        }
        return found;
    }

private:
    // Called by the engine once per token; the token's bytes are copied because the vector
    // outlives the call.
    static int collect(void* context, int token_flags, const char* token, int bytes, int begin, int end) {
        // unicode61 gives one token per position; a colocated one would share the position.
        if ((token_flags & FTS5_TOKEN_COLOCATED) == 0) {
            static_cast<std::vector<Token>*>(context)->push_back({std::string(token, static_cast<std::size_t>(bytes)),
                                                                  static_cast<std::size_t>(begin),
                                                                  static_cast<std::size_t>(end)});
        }
        return SQLITE_OK;
    }

    fts5_tokenizer methods_{};
    Fts5Tokenizer* tokenizer_ = nullptr;
};

namespace {

SQLite::Database open_private_connection() {
    try {
        return SQLite::Database(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    } catch (const SQLite::Exception& e) {
        throw StorageError(e.getErrorCode(), e.what());
    }
}

bool token_matches(const std::string& note_token, const std::string& phrase_token, bool as_prefix) {
    return as_prefix ? note_token.starts_with(phrase_token) : note_token == phrase_token;
}

} // namespace

// The connection is declared before the tokenizer, so it is opened first and closed last, after
// the tokenizer taken from it is deleted.
MatchMarker::MatchMarker() : db_(open_private_connection()), tokenizer_(std::make_unique<Tokenizer>(db_.getHandle())) {}

MatchMarker::~MatchMarker() = default;

void MatchMarker::use_words(const std::vector<std::string>& words) {
    if (words == words_ && phrases_.size() == words.size()) {
        return;
    }
    // Built aside, so a tokenizer failure part way leaves the previous words and phrases in place.
    std::vector<Phrase> phrases;
    phrases.reserve(words.size());
    for (const std::string& word : words) {
        phrases.push_back({tokenizer_->tokens(word, FTS5_TOKENIZE_QUERY | FTS5_TOKENIZE_PREFIX)});
    }
    phrases_ = std::move(phrases);
    words_ = words;
}

std::vector<MarkedRange> MatchMarker::marked_ranges(const std::vector<std::string>& words, std::string_view note) {
    use_words(words);
    if (phrases_.empty()) {
        return {};
    }
    const std::vector<Token> tokens = tokenizer_->tokens(note, FTS5_TOKENIZE_DOCUMENT);

    // Every occurrence of every phrase, as a run of token positions [first, last].
    std::vector<std::pair<std::size_t, std::size_t>> occurrences;
    for (const Phrase& phrase : phrases_) {
        const std::size_t length = phrase.tokens.size();
        bool found = false;
        // Adding the length to start, rather than subtracting it from the note's token count,
        // avoids unsigned wraparound when the note is shorter than the phrase.
        for (std::size_t start = 0; length > 0 && start + length <= tokens.size(); ++start) {
            bool all = true;
            for (std::size_t i = 0; i < length && all; ++i) {
                // For the phrase "new yo", "new" must be equal and "yo" may be a prefix: "new
                // york" matches, "newer york" does not.
                const bool last = i + 1 == length;
                all = token_matches(tokens[start + i].text, phrase.tokens[i].text, last);
            }
            if (all) {
                occurrences.emplace_back(start, start + length - 1);
                found = true;
            }
        }
        // The phrases are joined by AND: one missing, and the note is not a match at all.
        if (!found) {
            return {};
        }
    }
    // Runs were collected phrase by phrase; the merge below needs them by first token, since it
    // compares each only with the latest range.
    std::sort(occurrences.begin(), occurrences.end());

    std::vector<MarkedRange> ranges;
    std::size_t last_token = 0;
    for (const auto& [first, last] : occurrences) {
        // Runs [0, 2], [1, 1] and [3, 3] give two ranges: the second lies inside the first, so the
        // maximum keeps token 2 as the end, and the third shares no token with it, so it starts
        // anew.
        if (!ranges.empty() && first <= last_token) {
            last_token = std::max(last_token, last);
            ranges.back().end = tokens[last_token].end;
        } else {
            last_token = last;
            ranges.push_back({tokens[first].begin, tokens[last].end});
        }
    }
    return ranges;
}
