// Two programs on one notebook file: another process's write lock, and two copies adding at once.
#include "program_process.h"
#include "temp_home.h"

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>
#include <string>

namespace {

using std::chrono::steady_clock;

// A desktop session's environment: its own home and runtime folder.
QProcessEnvironment environment_with_home(const TempHome& home) {
    const std::filesystem::path runtime = home.path() / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    return desktop_session_environment(home.path(), runtime);
}

// Another program, the sqlite3 shell, takes the write lock and keeps it for `seconds`.
class LockHolder {
public:
    LockHolder(const TempHome& home, int seconds) {
        process_.setProgram("sqlite3");
        process_.setArguments({QString::fromStdString(home.notebook().string())});
        process_.start();
        process_.waitForStarted();
        process_.write(
            QStringLiteral("BEGIN IMMEDIATE;\nSELECT 'locked';\n.shell sleep %1\nCOMMIT;\n").arg(seconds).toUtf8());
        process_.closeWriteChannel();
        process_.waitForReadyRead(5000); // "locked": the lock is held from here on
    }
    ~LockHolder() { process_.waitForFinished(20000); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    QProcess process_;
};

struct DriverRun {
    int exit_code;
    QString errors;
    double seconds;
};

DriverRun add_notes(const TempHome& home, int count, const QString& prefix) {
    QProcess driver;
    driver.setProcessEnvironment(environment_with_home(home));
    const auto started = steady_clock::now();
    driver.start(QStringLiteral(ADD_NOTES_DRIVER), {QString::number(count), prefix});
    EXPECT_TRUE(driver.waitForFinished(60000));
    const std::chrono::duration<double> took = steady_clock::now() - started;
    return {driver.exitCode(), QString::fromUtf8(driver.readAllStandardError()), took.count()};
}

std::vector<std::string> stored_notes(const TempHome& home) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(home.notebook().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT note FROM notes ORDER BY id", -1, &statement, nullptr);
    std::vector<std::string> notes;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        notes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return notes;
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
    const DriverRun run = add_notes(home, 1, "after a short lock");
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
    EXPECT_GT(run.seconds, 1.0) << "the add should have waited for the lock";
    EXPECT_EQ(stored_notes(home), (std::vector<std::string>{"first 0", "after a short lock 0"}));
}

TEST_F(SharedFile, AnAddGivesUpOnALongLockAndTheNextOneWorks) {
    {
        LockHolder lock(home, 7);
        const DriverRun run = add_notes(home, 1, "during a long lock");
        EXPECT_EQ(run.exit_code, 1) << "the driver sees the input keep its text";
        const QStringList lines = run.errors.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2) << run.errors.toStdString();
        EXPECT_TRUE(lines[0].startsWith("notebook: add_note failed: database is locked")) << lines[0].toStdString();
        EXPECT_EQ(lines[1], "note 0 was not added");
        EXPECT_GT(run.seconds, 4.5);
    }
    const DriverRun after = add_notes(home, 1, "after the lock");
    EXPECT_EQ(after.exit_code, 0) << after.errors.toStdString();
    EXPECT_EQ(stored_notes(home), (std::vector<std::string>{"first 0", "after the lock 0"}));
}

TEST_F(SharedFile, TwoCopiesAddingAtOnceLoseNothing) {
    constexpr int per_copy = 150;
    QProcess first;
    QProcess second;
    for (auto [driver, prefix] : {std::pair{&first, "A"}, std::pair{&second, "B"}}) {
        driver->setProcessEnvironment(environment_with_home(home));
        driver->start(QStringLiteral(ADD_NOTES_DRIVER), {QString::number(per_copy), prefix});
    }
    for (QProcess* driver : {&first, &second}) {
        ASSERT_TRUE(driver->waitForFinished(120000));
        EXPECT_EQ(driver->exitCode(), 0) << driver->readAllStandardError().toStdString();
    }
    const std::vector<std::string> notes = stored_notes(home);
    const std::set<std::string> distinct(notes.begin(), notes.end());
    EXPECT_EQ(notes.size(), 1U + 2 * per_copy);
    EXPECT_EQ(distinct.size(), notes.size());
    for (int i = 0; i < per_copy; ++i) {
        EXPECT_TRUE(distinct.count("A " + std::to_string(i)) && distinct.count("B " + std::to_string(i))) << i;
    }
}

} // namespace
