// The notebook is killed with SIGKILL at random moments while it adds, edits and deletes notes.
// After every kill the file must be sound (the engine's and the full-text index's own checks) and
// must hold every write whose handler had returned; the one write in flight is either wholly there
// or wholly absent.
#include "temp_home.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Notes = std::map<std::int64_t, std::string>;

struct DriverRun {
    std::string output;
    bool alive_when_killed = false;
    int status = 0;
};

// Reads what the driver writes until `marker` has arrived or `deadline` has passed.
void read_until(int fd, std::string& output, std::string_view marker, std::chrono::steady_clock::time_point deadline) {
    while (output.find(marker) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            return;
        }
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        output.append(buffer, static_cast<std::size_t>(got));
    }
}

// Starts the driver on the notebook in `home` and kills it `delay` after it has opened the
// notebook (or, with `during_start`, `delay` after it was started); returns all it wrote.
DriverRun run_and_kill(const std::filesystem::path& home, unsigned seed, std::chrono::milliseconds delay,
                       bool during_start) {
    int out[2];
    if (pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string seed_text = std::to_string(seed);
        execl(NOTEBOOK_DRIVER, NOTEBOOK_DRIVER, "stream", seed_text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    DriverRun run;
    if (!during_start) {
        // However slow the machine is today, the kill lands among the writes, not before them.
        read_until(out[0], run.output, "ready", std::chrono::steady_clock::now() + std::chrono::seconds(20));
    }
    std::this_thread::sleep_for(delay);
    run.alive_when_killed = waitpid(pid, &run.status, WNOHANG) == 0;
    if (run.alive_when_killed) {
        kill(pid, SIGKILL);
        waitpid(pid, &run.status, 0);
    }
    char buffer[4096];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        if (got > 0) {
            run.output.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(out[0]);
    return run;
}

// A write the driver announced; `done` once it reported that the handler returned.
struct Write {
    std::string kind;
    std::int64_t id = 0;
    std::string text;
};

// Reads "will <kind> ..." / "<kind> ..." lines; only complete lines count.
std::vector<std::pair<bool, Write>> parse(const std::string& output) {
    std::vector<std::pair<bool, Write>> writes;
    std::istringstream lines(output.substr(0, output.rfind('\n') + 1));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        const bool announced = first == "will";
        Write write;
        if (announced) {
            words >> write.kind;
        } else {
            write.kind = first;
        }
        if (write.kind == "ready") {
            continue;
        }
        if (write.kind != "add" || !announced) {
            words >> write.id;
        }
        std::getline(words >> std::ws, write.text);
        writes.emplace_back(!announced, write);
    }
    return writes;
}

Notes stored_notes(SQLite::Database& db) {
    Notes notes;
    SQLite::Statement rows(db, "SELECT id, note FROM notes");
    while (rows.executeStep()) {
        notes[rows.getColumn(0).getInt64()] = rows.getColumn(1).getString();
    }
    return notes;
}

void apply_write(Notes& notes, const Write& write) {
    if (write.kind == "delete") {
        notes.erase(write.id);
    } else {
        notes[write.id] = write.text;
    }
}

// The ids at which the file and the finished writes disagree, leaving out the write in flight.
std::vector<std::int64_t> differing_ids(const Notes& stored, const Notes& expected,
                                        const std::optional<Write>& pending) {
    std::vector<std::int64_t> ids;
    auto compare = [&](const Notes& one, const Notes& other) {
        for (const auto& [id, text] : one) {
            const auto found = other.find(id);
            const bool same = found != other.end() && found->second == text;
            const bool in_flight = pending && pending->id == id;
            if (!same && !in_flight && std::find(ids.begin(), ids.end(), id) == ids.end()) {
                ids.push_back(id);
            }
        }
    };
    compare(stored, expected);
    compare(expected, stored);
    return ids;
}

TEST(CrashSafety, EveryFinishedWriteSurvivesSigkill) {
    const unsigned seed = 20261215;
    constexpr int kills = 200;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    TempHome home;
    std::filesystem::create_directory(home.path() / "runtime");
    std::filesystem::permissions(home.path() / "runtime", std::filesystem::perms::owner_all);

    Notes expected;
    std::int64_t highest_id = 0;
    int in_flight = 0;
    int in_flight_applied = 0;
    int finished_writes = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        // One kill in ten falls anywhere from the start on, while the notebook is still being opened.
        const bool during_start = random() % 10 == 0;
        const auto delay = std::chrono::milliseconds(random() % (during_start ? 250 : 150));
        const DriverRun run = run_and_kill(home.path(), seed + static_cast<unsigned>(k), delay, during_start);
        ASSERT_TRUE(run.alive_when_killed) << "the driver ended on its own, status " << run.status << "\n"
                                           << run.output;

        std::optional<Write> pending;
        for (const auto& [done, write] : parse(run.output)) {
            if (!done) {
                pending = write;
                continue;
            }
            ASSERT_TRUE(pending && pending->kind == write.kind) << run.output;
            if (write.kind == "add") {
                ASSERT_GT(write.id, highest_id) << "an id was given out again";
                highest_id = write.id;
            }
            apply_write(expected, write);
            pending.reset();
            ++finished_writes;
        }

        SQLite::Database db(home.notebook().string(), SQLite::OPEN_READWRITE);
        EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
        EXPECT_NO_THROW(db.exec("INSERT INTO notes_fts(notes_fts) VALUES('integrity-check')"));
        const Notes stored = stored_notes(db);
        if (stored == expected) {
            if (pending) {
                ++in_flight;
            }
            continue;
        }
        // Only the write in flight may differ, and only as a whole.
        if (pending && pending->kind == "add" && !stored.empty() && stored.rbegin()->first > highest_id) {
            pending->id = stored.rbegin()->first;
        }
        const std::vector<std::int64_t> finished_but_different = differing_ids(stored, expected, pending);
        ASSERT_TRUE(finished_but_different.empty())
            << "finished writes missing from the file, or changes nobody made, at ids "
            << testing::PrintToString(finished_but_different);
        ASSERT_TRUE(pending);
        if (pending->kind == "add") {
            highest_id = pending->id;
        }
        Notes with_pending = expected;
        apply_write(with_pending, *pending);
        ASSERT_EQ(stored, with_pending) << "the write in flight (" << pending->kind << " " << pending->id
                                        << ") left the file in a third state";
        expected = with_pending;
        ++in_flight;
        ++in_flight_applied;
    }
    std::cout << kills << " kills survived; " << finished_writes << " finished writes all kept; " << in_flight
              << " kills with a write in flight, " << in_flight_applied << " of them found committed; "
              << expected.size() << " notes at the end\n";
    EXPECT_GE(finished_writes, kills) << "too few writes to prove anything";
    EXPECT_GT(in_flight, kills / 4) << "too few kills landed during a write";
}

} // namespace
