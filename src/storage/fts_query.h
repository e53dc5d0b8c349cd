#pragma once

#include <string>
#include <string_view>

// Turns free search text into an FTS5 match expression that can only ask for every word, each as a
// word prefix: "word1"* AND "word2"* ... Characters other than letters, numbers, '_' and '-' are
// dropped, so nothing the user types can reach the query syntax. Empty when no word keeps a character.
std::string safe_fts_query(std::string_view search_text);
