// A write that the file system refuses: a notebook the user may not write, and a disk with no room
// left. The failed add, edit or delete leaves the file's bytes as they were, is reported in one line
// on the standard error stream, and the program goes on: its next read of the list works.
#include "failure_report.h"
#include "notebook_database.h"
#include "output_lines.h"
#include "program_process.h"
#include "temp_home.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs one action of the driver on the notebook in `home`; as root and with `as_nobody`, as "nobody",
// so that file permissions apply to it as to any user.
Finished run_driver(const fs::path& home, const fs::path& runtime_dir, const char* action, bool as_nobody) {
    Launch driver(QStringLiteral(NOTEBOOK_DRIVER), {"once", action});
    driver.in_home(home).with_runtime_dir(runtime_dir);
    if (as_nobody) {
        driver.as_ordinary_user();
    }
    return run_program(driver);
}

// Runs a system tool as root; true when it succeeded.
bool run_tool(const QString& program, const QStringList& arguments) {
    const Finished run = run_program(Launch(program, arguments));
    return run.exited && run.exit_code == 0;
}

void store_three_notes(const fs::path& file) {
    NotebookDatabase db(file.string());
    db.create_database();
    db.insert("2026-01-01 10:00:00", "первая заметка");
    db.insert("2026-01-02 10:00:00", "вторая заметка");
    db.insert("2026-01-03 10:00:00", "третья заметка");
}

// Fills the file system that holds `folder` until not one more byte fits, then gives back
// `free_pages` pages of 4 KiB: with a few pages free the engine fails later in its write, after its
// journal has begun, rather than at the journal's first byte.
void fill_up(const fs::path& folder, int free_pages) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    EXPECT_EQ(errno, ENOSPC);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ASSERT_EQ(::ftruncate(fd, std::max<off_t>(0, size - free_pages * off_t{4096})), 0);
    ::close(fd);
}

enum class Fault { ReadOnlyFile, ReadOnlyFolder, DiskFull };

// Where the write fails: the fault, and on the full disk how many pages are left free.
struct Setting {
    Fault fault;
    int free_pages = 0;
};

// What the user did: the driver's action and the handler that reports the failure.
struct Action {
    const char* action;
    const char* handler;
};

struct Case {
    Setting setting;
    Action action;
};

// Every action in every setting.
std::vector<Case> all_cases() {
    const Setting settings[] = {{Fault::ReadOnlyFile},
                                {Fault::ReadOnlyFolder},
                                {Fault::DiskFull, 0},
                                {Fault::DiskFull, 2},
                                {Fault::DiskFull, 4}};
    const Action actions[] = {{"add", "add_note"}, {"edit", "edit_selected_note"}, {"delete", "delete_selected_note"}};
    std::vector<Case> cases;
    for (const Setting& setting : settings) {
        for (const Action& action : actions) {
            cases.push_back({setting, action});
        }
    }
    return cases;
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
    const Setting& setting = info.param.setting;
    const char* fault = setting.fault == Fault::ReadOnlyFile     ? "ReadOnlyFile"
                        : setting.fault == Fault::ReadOnlyFolder ? "ReadOnlyFolder"
                                                                 : "DiskFull";
    std::string name = std::string(fault) + "_" + info.param.action.action;
    if (setting.fault == Fault::DiskFull) {
        name += "_" + std::to_string(setting.free_pages) + "_pages_free";
    }
    return name;
}

class FailedWrite : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        fs::permissions(home.path(), fs::perms(0755));
        fs::create_directory(runtime_dir);
        fs::permissions(runtime_dir, fs::perms(0700));
    }
    void TearDown() override {
        if (mounted) {
            EXPECT_TRUE(run_tool("umount", {QString::fromStdString(notebook_home.string())}));
        }
        fs::remove_all(runtime_dir);
    }

    // Prepares the notebook in the fault's setting; returns false with a reason when it cannot be made.
    std::string prepare(const Case& c) {
        const Fault fault = c.setting.fault;
        if (fault == Fault::DiskFull) {
            if (geteuid() != 0) {
                return "mounting a small file system needs root";
            }
            notebook_home = home.path() / "small-disk";
            fs::create_directory(notebook_home);
            const QStringList mount = {
                "-t", "tmpfs", "-o", "size=256k,mode=0755", "tmpfs", QString::fromStdString(notebook_home.string())};
            if (!run_tool("mount", mount)) {
                return "cannot mount a tmpfs here: mount " + mount.join(' ').toStdString();
            }
            mounted = true;
            store_three_notes(notebook_home / "notebook.db");
            fill_up(notebook_home, c.setting.free_pages);
            return {};
        }
        if (geteuid() != 0) {
            return "the notebook must be prepared as root and run as another user";
        }
        // Qt wants the runtime folder to belong to the user who runs the program.
        EXPECT_EQ(chown(runtime_dir.c_str(), nobody, nogroup), 0);
        store_three_notes(home.notebook());
        if (fault == Fault::ReadOnlyFile) {
            // The user's own folder and file, but the file without write permission.
            EXPECT_EQ(chown(home.path().c_str(), nobody, nogroup), 0);
            EXPECT_EQ(chown(home.notebook().c_str(), nobody, nogroup), 0);
            fs::permissions(home.notebook(), fs::perms(0444));
        } else {
            // The user's own file in a folder only root may write: the engine opens the file for
            // writing, but cannot create the journal a write needs beside it.
            EXPECT_EQ(chown(home.notebook().c_str(), nobody, nogroup), 0);
        }
        return {};
    }

    TempHome home;
    fs::path notebook_home = home.path();
    fs::path runtime_dir = fs::temp_directory_path() / ("notebook-runtime-" + std::to_string(getpid()));
    bool mounted = false;
};

TEST_P(FailedWrite, LeavesTheFileAsItWasAndTheProgramRunning) {
    const Case& c = GetParam();
    const std::string reason = prepare(c);
    if (!reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const fs::path file = notebook_home / "notebook.db";
    const std::string before = contents(file);

    const Finished outcome =
        run_driver(notebook_home, runtime_dir, c.action.action, c.setting.fault != Fault::DiskFull);
    const std::string errors = outcome.errors.toStdString();

    EXPECT_EQ(outcome.exit_code, 0) << errors;
    EXPECT_TRUE(contents(file) == before) << "the failed write changed the file";
    EXPECT_FALSE(fs::exists(notebook_home / "notebook.db-journal")) << "a journal was left behind";
    EXPECT_TRUE(reports_failure(errors, c.action.handler));
    // What the user typed is kept in the note input: the new note, and the text of a failed edit.
    const std::string action = c.action.action;
    const std::vector<std::string> expected_output =
        action == "add"    ? std::vector<std::string>{"before 3", "input новая заметка, которой некуда лечь", "after 3"}
        : action == "edit" ? std::vector<std::string>{"before 3", "input исправленный текст", "after 3"}
                           : std::vector<std::string>{"before 3", "after 3"};
    EXPECT_EQ(lines_of(outcome.output.toStdString()), expected_output) << "the program stopped or lost its input";
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedWrite, testing::ValuesIn(all_cases()), case_name);

} // namespace
