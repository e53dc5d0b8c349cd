/*
 * Gives a test a new empty directory as its home and deletes it with its contents afterwards.
 */
#pragma once

#include "home_variable.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// A fresh home directory for one test: HOME points at it while the object lives.
class TempHome {
public:
    TempHome() : path_(make_directory()), home_(path_.c_str()) {}
    ~TempHome() {
        std::error_code ignored;
        // A test may have taken rights away from the directory; without them its entries could not
        // be removed. Errors are ignored because a destructor must not throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path notebook() const { return path_ / "notebook.db"; }

private:
    static std::filesystem::path make_directory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "notebook-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so afterwards the string holds the real name.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        return pattern;
    }

    // Declared before home_, which is initialised from this path.
    std::filesystem::path path_;
    HomeVariable home_;
};
