#pragma once

#include <string>
#include <string_view>
#include <vector>

// A search as words: the runs of non-whitespace of the search text, in order, each cleaned of every
// character but letters, numbers, '_' and '-'; a run with nothing left is no word. Nothing the user
// types can reach the query syntax through them. The search statement's expression and the marks
// of what it found are both made from these words.
std::vector<std::string> search_words(std::string_view search_text);

// The FTS5 match expression that asks for every word, each as a word prefix:
// "word1"* AND "word2"* ... Empty when there is no word.
std::string safe_fts_query(const std::vector<std::string>& words);
// The same for free search text.
std::string safe_fts_query(std::string_view search_text);
