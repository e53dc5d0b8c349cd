#include "notebook_file.h"

#include "storage_error.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As the engine says it when it cannot open a file.
[[noreturn]] void refuse(const std::string& why) {
    throw StorageError(SQLITE_CANTOPEN, "unable to open database file: " + why);
}

std::string link_target(const std::string& link) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
        refuse("cannot read the link " + link);
    }
    target.resize(static_cast<std::size_t>(length));
    // A relative target is relative to the folder the link is in.
    if (const std::size_t slash = link.rfind('/'); !target.starts_with('/') && slash != std::string::npos) {
        target.insert(0, link, 0, slash + 1);
    }
    return target;
}

// Makes the file for its owner alone; false when something is there after all.
bool made_private_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno != EEXIST;
}

} // namespace

std::string notebook_file(const std::string& path) {
    // As many links as the system itself follows in one path.
    constexpr int most_links = 40;
    std::string at = path;
    for (int step = 0; step <= most_links; ++step) {
        struct stat found {};
        if (::lstat(at.c_str(), &found) != 0) {
            if (errno == ENOENT && !made_private_file(at)) {
                continue; // made by someone else in between: look again
            }
            return at;
        }
        if (found.st_uid != ::geteuid()) {
            refuse(std::string(S_ISLNK(found.st_mode) ? "the link " : "the file ") + at + " belongs to another user");
        }
        if (!S_ISLNK(found.st_mode)) {
            return at;
        }
        at = link_target(at);
    }
    refuse("too many links from " + path);
}

bool is_own_file(const std::string& path) {
    struct stat found {};
    return ::lstat(path.c_str(), &found) == 0 && S_ISREG(found.st_mode) && found.st_uid == ::geteuid();
}
