// The notebook is killed with SIGKILL at random moments while it adds, edits and deletes notes.
// After every kill the file must be sound (the engine's and the full-text index's own checks) and
// must hold every write whose handler had returned; the one write in flight is either wholly there
// or wholly absent.
#include "file_integrity.h"
#include "output_lines.h"
#include "program_process.h"
#include "stored_notes.h"
#include "temp_home.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Notes = std::map<std::int64_t, std::string>;

struct DriverRun {
    std::string output;
    bool alive_when_killed = false;
    Finished finished;
};

// Starts the driver on the notebook in `home` and kills it `delay` after it has opened the
// notebook (or, with `during_start`, `delay` after it was started); returns all it wrote.
DriverRun run_and_kill(const std::filesystem::path& home, unsigned seed, std::chrono::milliseconds delay,
                       bool during_start) {
    ProgramProcess driver(Launch(QStringLiteral(NOTEBOOK_DRIVER), {"stream", QString::number(seed)})
                              .in_home(home)
                              .with_time_limit(std::chrono::seconds(30)));
    if (!during_start) {
        // However slow the machine is today, the kill lands among the writes, not before them.
        driver.wait_for_output("ready", std::chrono::seconds(20));
    }
    std::this_thread::sleep_for(delay);
    DriverRun run;
    run.alive_when_killed = driver.running();
    driver.kill();
    run.finished = driver.finish();
    run.output = run.finished.output.toStdString();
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
    for (const std::string& line : lines_of(output.substr(0, output.rfind('\n') + 1))) {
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

Notes notes_in(const std::filesystem::path& file) {
    Notes notes;
    for (const NoteRow& row : stored_notes(file)) {
        notes[row.id] = row.note;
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

#if defined(NOTEBOOK_SANITIZED)
// The sanitizers' build starts the driver several times slower; the same kills, fewer of them.
constexpr int kills = 50;
#else
constexpr int kills = 200;
#endif

TEST(CrashSafety, EveryFinishedWriteSurvivesSigkill) {
    const unsigned seed = 20261215;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    TempHome home;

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
        ASSERT_TRUE(run.alive_when_killed) << "the driver ended on its own, status " << run.finished.exit_code << "\n"
                                           << run.output << run.finished.errors.toStdString();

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

        EXPECT_EQ(integrity_of(home.notebook()), "ok");
        const Notes stored = notes_in(home.notebook());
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
