/*
 * Tries HOME first and asks the user database only when that is unset, empty or relative.
 */
#include "home_directory.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

bool is_absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::optional<std::string> home_from_user_database() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles and the lookup repeats; any other
    // failure, or no such user, leaves found null.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr || !is_absolute(found->pw_dir)) {
        return std::nullopt;
    }
    // pw_dir points into buffer, so the path is copied before that is freed.
    return std::string(found->pw_dir);
}

} // namespace

std::optional<std::string> home_directory() {
    // An empty or relative HOME would put the notebook wherever the program happened to be started.
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        if (is_absolute(home)) {
            return std::string(home);
        }
    }
    return home_from_user_database();
}
