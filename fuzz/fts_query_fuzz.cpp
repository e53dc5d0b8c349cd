// The search expression builder on any text: it never fails, what it builds is only quoted prefix
// phrases joined by AND, and the search statement runs with it on a real full-text index. The one
// failure the rules allow is the empty expression, which the engine rejects.
#include "fts_query.h"
#include "fuzz_check.h"
#include "notebook_database.h"
#include "storage_error.h"
#include "text_rules.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Phrases of characters other than quotes and spaces, each quoted and starred, joined by " AND ".
bool is_prefix_phrases(std::string_view expression) {
    std::size_t at = 0;
    while (true) {
        if (at >= expression.size() || expression[at] != '"') {
            return false;
        }
        const std::size_t close = expression.find('"', at + 1);
        if (close == std::string_view::npos || close == at + 1 ||
            expression.substr(at + 1, close - at - 1).find(' ') != std::string_view::npos) {
            return false;
        }
        if (close + 1 >= expression.size() || expression[close + 1] != '*') {
            return false;
        }
        at = close + 2;
        if (at == expression.size()) {
            return true;
        }
        if (expression.substr(at, 5) != " AND ") {
            return false;
        }
        at += 5;
    }
}

// A notebook file of its own in the temporary folder, made afresh for each fuzzing process and
// removed when it ends.
struct TemporaryFile {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fts_query_fuzz-" + std::to_string(getpid()) + ".db");
    TemporaryFile() { std::filesystem::remove(path); }
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

NotebookDatabase& notebook() {
    static const TemporaryFile file;
    static const std::unique_ptr<NotebookDatabase> db = [] {
        auto made = std::make_unique<NotebookDatabase>(file.path.string());
        made->create_database();
        made->insert("2026-01-01 10:00:00", "Купить молоко");
        made->insert("2026-01-02 10:00:00", "NEAR and NOT, \"quoted\" words * - _");
        made->insert("2026-01-03 10:00:00", "emoji 😀 и ё ² Ⅻ");
        return made;
    }();
    return *db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string expression = safe_fts_query(text);
    FUZZ_CHECK(safe_fts_query(text_rules::trim(text)) == expression);
    if (expression.empty()) {
        try {
            notebook().search(expression);
            const bool engine_took_an_empty_expression = true;
            FUZZ_CHECK(!engine_took_an_empty_expression);
        } catch (const SearchStartError& e) {
            FUZZ_CHECK(e.code() == SQLITE_ERROR);
        }
        return 0;
    }
    FUZZ_CHECK(is_prefix_phrases(expression));
    try {
        notebook().search(expression);
    } catch (const StorageError& e) {
        std::fprintf(stderr, "expression %s: %s\n", expression.c_str(), e.what());
        const bool search_failed = true;
        FUZZ_CHECK(!search_failed);
    }
    return 0;
}
