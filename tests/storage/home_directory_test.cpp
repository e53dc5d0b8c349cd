#include "home_directory.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

// Sets or removes HOME for one test and restores it afterwards.
class HomeVariable {
public:
    explicit HomeVariable(const char* value) {
        if (const char* old = std::getenv("HOME")) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv("HOME", value, 1);
        } else {
            unsetenv("HOME");
        }
    }
    ~HomeVariable() {
        if (old_) {
            setenv("HOME", old_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }
    HomeVariable(const HomeVariable&) = delete;
    HomeVariable& operator=(const HomeVariable&) = delete;

private:
    std::optional<std::string> old_;
};

std::string account_home() {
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
