// The built program refuses to start on a notebook it cannot use: one line on the standard error
// stream, a non-zero exit status, and the file's bytes unchanged.
#include "output_lines.h"
#include "program_process.h"
#include "temp_home.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the program in a desktop session whose home is `home`, as an ordinary user.
Finished run_notebook(const fs::path& home, const fs::path& runtime_dir) {
    // A program that starts after all would keep running, so the time limit ends it and `exited`
    // comes back false, which expect_refused reports.
    return run_program(Launch(QStringLiteral(NOTEBOOK_BINARY))
                           .in_home(home)
                           .with_runtime_dir(runtime_dir)
                           .as_ordinary_user()
                           .with_time_limit(std::chrono::seconds(20)));
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Stream-buffer iterators take each byte as it is, whitespace included; a file that cannot be
    // opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test spoils the notebook or its home first, then runs the program and checks the refusal;
// SetUp and TearDown make and remove the runtime folder around it.
class StartFailure : public testing::Test {
protected:
    void SetUp() override {
        // "nobody" must be able to reach the home directory that the test prepares.
        fs::permissions(home.path(), fs::perms(0755));
        fs::create_directory(runtime_dir);
        fs::permissions(runtime_dir, fs::perms(0700));
        // Only root may give a folder away. The program then runs as "nobody" (65534), which could
        // not enter a 0700 folder that root still owned.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(runtime_dir.c_str(), 65534, 65534), 0);
        }
    }
    void TearDown() override { fs::remove_all(runtime_dir); }

    void expect_refused(const char* what) {
        const Finished outcome = run_notebook(home.path(), runtime_dir);
        EXPECT_TRUE(outcome.exited) << what << ": ended by a signal or the time limit";
        EXPECT_NE(outcome.exit_code, 0) << what;
        const std::vector<std::string> lines = lines_of(outcome.errors.toStdString());
        // A failed ASSERT leaves only this helper, so the caller's later checks still run; it also
        // keeps `lines[0]` from being read when there are no lines.
        ASSERT_EQ(lines.size(), 1U) << what << ": " << outcome.errors.toStdString();
        EXPECT_TRUE(lines[0].starts_with("notebook: ")) << lines[0];
        EXPECT_NE(lines[0].find("notebook.db"), std::string::npos) << lines[0];
    }
    TempHome home;
    // The process id keeps test processes running at the same time apart; tests within one process
    // reuse the name, so TearDown must remove the folder.
    fs::path runtime_dir = fs::temp_directory_path() / ("notebook-runtime-" + std::to_string(getpid()));
};

TEST_F(StartFailure, ReadOnlyHome) {
    // 0555 takes write permission from the owner too, which matters when the tests themselves do
    // not run as root.
    fs::permissions(home.path(), fs::perms(0555));
    expect_refused("read-only home");
    EXPECT_FALSE(fs::exists(home.notebook()));
}

TEST_F(StartFailure, NotebookIsADirectory) {
    fs::create_directory(home.notebook());
    expect_refused("a directory named notebook.db");
}

TEST_F(StartFailure, NotebookOfRandomBytesStaysUntouched) {
    std::string garbage;
    for (int i = 0; i < 8192; ++i) {
        // The top byte of a product that wraps at 32 bits: 0, 158, 60 for i = 0, 1, 2, and the
        // same bytes on every run.
        garbage += static_cast<char>((static_cast<unsigned>(i) * 2654435761U) >> 24);
    }
    // The temporary stream is closed at the end of this statement, so all bytes are written before
    // the program starts.
    std::ofstream(home.notebook(), std::ios::binary) << garbage;
    // Writable by everyone, so unchanged bytes cannot be put down to the file's permissions.
    fs::permissions(home.notebook(), fs::perms(0666));
    expect_refused("random bytes");
    EXPECT_EQ(contents(home.notebook()), garbage);
}

TEST_F(StartFailure, TruncatedNotebookStaysUntouched) {
    // A real notebook of a few hundred notes, cut to half its length as a failed copy would leave it.
    const QString create = "CREATE TABLE notes ( id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, "
                           "note TEXT NOT NULL ); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 400) INSERT INTO notes (date, note) SELECT '2024-01-01 10:00:00', "
                           "printf('%0200d', i) FROM n;";
    const Finished made = run_program(Launch("sqlite3", {QString::fromStdString(home.notebook().string()), create}));
    ASSERT_TRUE(made.exited && made.exit_code == 0) << made.errors.toStdString();
    // The first half keeps the database header and the schema, while 400 notes of 200 digits
    // (80,000 bytes) ensure that pages holding notes are lost.
    fs::resize_file(home.notebook(), fs::file_size(home.notebook()) / 2);
    fs::permissions(home.notebook(), fs::perms(0666));
    const std::string before = contents(home.notebook());
    expect_refused("a truncated notebook");
    EXPECT_EQ(contents(home.notebook()), before);
}

TEST_F(StartFailure, MissingHomeDirectory) {
    const fs::path missing = home.path() / "gone";
    // Called directly because expect_refused always uses the fixture's existing home.
    const Finished outcome = run_notebook(missing, runtime_dir);
    EXPECT_NE(outcome.exit_code, 0);
    const std::vector<std::string> lines = lines_of(outcome.errors.toStdString());
    ASSERT_EQ(lines.size(), 1U) << outcome.errors.toStdString();
    EXPECT_TRUE(lines[0].starts_with("notebook: cannot open " + missing.string())) << lines[0];
    EXPECT_FALSE(fs::exists(missing));
}

} // namespace
