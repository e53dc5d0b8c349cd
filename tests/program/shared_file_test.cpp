// Two programs on one notebook file: another process's write lock, and two copies adding at once.
#include "failure_report.h"
#include "output_lines.h"
#include "program_process.h"
#include "stored_notes.h"
#include "temp_home.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>
#include <string>

namespace {

// Another program, the sqlite3 shell, takes the write lock and keeps it for `seconds`.
class LockHolder {
public:
    LockHolder(const TempHome& home, int seconds)
        : shell_(Launch("sqlite3", {QString::fromStdString(home.notebook().string())})
                     .with_time_limit(std::chrono::seconds(seconds + 20))) {
        shell_.send_input(
            QStringLiteral("BEGIN IMMEDIATE;\nSELECT 'locked';\n.shell sleep %1\nCOMMIT;\n").arg(seconds).toUtf8());
        // "locked": the lock is held from here on.
        shell_.wait_for_output("locked", std::chrono::seconds(5));
    }
    ~LockHolder() { shell_.finish(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    ProgramProcess shell_;
};

Launch add_notes_driver(const TempHome& home, int count, const QString& prefix, std::chrono::seconds limit) {
    return Launch(QStringLiteral(ADD_NOTES_DRIVER), {QString::number(count), prefix})
        .in_home(home.path())
        .with_time_limit(limit);
}

Finished add_notes(const TempHome& home, int count, const QString& prefix) {
    return run_program(add_notes_driver(home, count, prefix, std::chrono::seconds(60)));
}

// The stored notes' texts in the order they were added.
std::vector<std::string> texts_in_order_added(const TempHome& home) {
    std::vector<NoteRow> rows = stored_notes(home.notebook());
    std::sort(rows.begin(), rows.end(), [](const NoteRow& a, const NoteRow& b) { return a.id < b.id; });
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const NoteRow& row : rows) {
        texts.push_back(row.note);
    }
    return texts;
}

class SharedFile : public testing::Test {
protected:
    void SetUp() override {
        // A first start creates the notebook the lock holder then locks.
        ASSERT_EQ(add_notes(home, 1, "first").exit_code, 0);
    }
    TempHome home;
};

TEST_F(SharedFile, AnAddWaitsForAShortLockThenSucceeds) {
    LockHolder lock(home, 2);
    const Finished run = add_notes(home, 1, "after a short lock");
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
    EXPECT_GT(run.took.count(), 1.0) << "the add should have waited for the lock";
    EXPECT_EQ(texts_in_order_added(home), (std::vector<std::string>{"first 0", "after a short lock 0"}));
}

// The program waits five seconds for another program's lock, then gives up. The window's tests
// shorten that wait; this one holds the program to its own.
constexpr int program_wait_seconds = 5;

TEST_F(SharedFile, AnAddGivesUpOnALongLockAndTheNextOneWorks) {
    {
        // Held two seconds past the program's wait.
        LockHolder lock(home, program_wait_seconds + 2);
        const Finished run = add_notes(home, 1, "during a long lock");
        EXPECT_EQ(run.exit_code, 1) << "the driver sees the input keep its text";
        const std::vector<std::string> lines = lines_of(run.errors.toStdString());
        ASSERT_EQ(lines.size(), 2U) << run.errors.toStdString();
        EXPECT_TRUE(reports_failure(lines[0] + "\n", "add_note", SQLITE_BUSY));
        EXPECT_EQ(lines[1], "note 0 was not added");
        EXPECT_GT(run.took.count(), 0.9 * program_wait_seconds) << "the add gave up before five seconds";
    }
    const Finished after = add_notes(home, 1, "after the lock");
    EXPECT_EQ(after.exit_code, 0) << after.errors.toStdString();
    EXPECT_EQ(texts_in_order_added(home), (std::vector<std::string>{"first 0", "after the lock 0"}));
}

TEST_F(SharedFile, TwoCopiesAddingAtOnceLoseNothing) {
    constexpr int per_copy = 150;
    ProgramProcess first(add_notes_driver(home, per_copy, "A", std::chrono::seconds(120)));
    ProgramProcess second(add_notes_driver(home, per_copy, "B", std::chrono::seconds(120)));
    for (ProgramProcess* driver : {&first, &second}) {
        const Finished run = driver->finish();
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    }
    const std::vector<std::string> notes = texts_in_order_added(home);
    const std::set<std::string> distinct(notes.begin(), notes.end());
    EXPECT_EQ(notes.size(), 1U + 2 * per_copy);
    EXPECT_EQ(distinct.size(), notes.size());
    for (int i = 0; i < per_copy; ++i) {
        EXPECT_TRUE(distinct.count("A " + std::to_string(i)) && distinct.count("B " + std::to_string(i))) << i;
    }
}

} // namespace
