/*
 * Checks that home_directory() returns an absolute home path as given, and the account's own
 * directory when the value is null, empty or relative.
 */
#include "home_directory.h"
#include "home_variable.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

std::string account_home() {
    // The passwd entry of the real user ID does not depend on HOME, so the expected value holds
    // whatever a case sets.
    return getpwuid(getuid())->pw_dir;
}

TEST(HomeDirectory, PrefersHomeAndFallsBackToTheAccount) {
    struct Case {
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/someone", "/srv/someone"},
        {nullptr, account_home()},
        {"", account_home()},
        {"relative/dir", account_home()},
    };
    for (const Case& c : cases) {
        HomeVariable home(c.home);
        EXPECT_EQ(home_directory(), c.expected) << (c.home ? c.home : "(unset)");
    }
}

} // namespace
