#pragma once

#include <string>

// The file the engine is to open for the notebook at `path`: `path` itself, or where the user's own
// symbolic links lead from it, resolved here once. A link another user owns is not followed, and a
// file another user owns is not taken: no note is written where another user reads it. Both are
// refused with the engine's own "unable to open" failure (StorageError, SQLITE_CANTOPEN). Where no
// file is yet, one is made for its owner alone, so that the engine never makes it with the umask's
// permissions; any other failure to make it is left for the engine to report when it opens the file.
std::string notebook_file(const std::string& path);

// Whether the file at `path` (no link) is the one notebook_file() checked: a regular file the user
// owns. Asked again once the engine has opened it, in case it was replaced in between.
bool is_own_file(const std::string& path);
