#include "sorter_threads.h"

namespace {

// Two helpers measured best on the two-core machines the notebook is tried on; more only contend
// for the same cores. The engine caps the number at its own compiled-in limit.
constexpr const char* sorter_threads_pragma = "PRAGMA threads = 2";

} // namespace

void use_sorter_helper_threads(SQLite::Database& db) {
    db.exec(sorter_threads_pragma);
}
