// The list after writes by another program on the same file, and after this program's own writes:
// every refill shows what the reading statement returns at that moment, whatever the window keeps
// from earlier refills.
#include "failure_report.h"
#include "notebook_fixture.h"
#include "statement_order.h"
#include "stderr_capture.h"
#include "text_rules.h"
#include "typing.h"

#include <QSignalSpy>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <thread>

namespace {

using std::chrono::steady_clock;

class OtherWriters : public NotebookFixture {
public:
    // The controls, for the table of steps below.
    using NotebookFixture::button;
    using NotebookFixture::dialogs;
    using NotebookFixture::note_input;
    using NotebookFixture::search_field;
    using NotebookFixture::select_rows;

protected:
    void SetUp() override {
        store({{"2024-01-01 10:00:00", "Купить молоко"},
               {"2024-02-01 10:00:00", "Мокрый снег"},
               {"2024-02-01 10:00:00", "молния над морем"},
               {"2024-04-01 10:00:00", "MILK shake"},
               {"2024-05-01 10:00:00", "позвонить маме"}});
        start();
        refills = std::make_unique<QSignalSpy>(tree()->model(), &QAbstractItemModel::modelReset);
    }

    // What the statement for the search field's text returns now, through a connection of its own;
    // after an add, edit or delete the list shows all notes whatever the field holds.
    std::vector<NoteRow> returned_now(bool after_a_write) const {
        const std::string text = text_rules::trim(search_field()->text().toStdString());
        if (after_a_write || text.empty()) {
            return stored_rows();
        }
        NotebookDatabase plain(home.notebook().string());
        return plain.search(NotebookApp::safe_fts_query(text)).copy();
    }

    testing::AssertionResult shows_what_the_statement_returns(bool after_a_write = false) const {
        if (!tree()->selectionModel()->selectedRows().isEmpty()) {
            return testing::AssertionFailure() << "a row is selected after the refill";
        }
        return same_rows_in_statement_order(shown_rows(), returned_now(after_a_write));
    }

    std::unique_ptr<QSignalSpy> refills;
};

// Another program's write, and what the window does next that refills the list.
struct OtherWrite {
    const char* name;
    const char* sql;
};
constexpr OtherWrite other_writes[] = {
    {"add", "INSERT INTO notes (date, note) VALUES ('2030-01-01 00:00:00', 'молоко с улицы')"},
    {"edit", "UPDATE notes SET note = 'молоко, исправленное извне' WHERE note = 'Купить молоко'"},
    {"delete", "DELETE FROM notes WHERE note = 'Купить молоко'"},
};

struct NextRefill {
    const char* name;
    std::function<void(OtherWriters&)> before; // the list's state when the other program writes
    std::function<void(OtherWriters&)> refill;
    bool own_write = false;
};

void PrintTo(const OtherWrite& write, std::ostream* out) {
    *out << write.name;
}
void PrintTo(const NextRefill& next, std::ostream* out) {
    *out << next.name;
}

class AnotherProgramsWrite : public OtherWriters,
                             public testing::WithParamInterface<std::tuple<OtherWrite, NextRefill>> {};

TEST_P(AnotherProgramsWrite, ShowsInTheNextRefill) {
    const auto& [write, next] = GetParam();
    next.before(*this);
    ASSERT_TRUE(shows_what_the_statement_returns());
    const std::vector<NoteRow> before = shown_rows();
    {
        SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE);
        ASSERT_EQ(other.exec(write.sql), 1);
    }
    const qsizetype refills_before = refills->count();
    next.refill(*this);
    EXPECT_EQ(refills->count(), refills_before + 1);
    EXPECT_TRUE(shows_what_the_statement_returns(next.own_write));
    EXPECT_EQ(dialogs->shown_of({Kind::Warning, Kind::Error}), ShownDialogs{});
    EXPECT_NE(shown_rows(), before);
}

const NextRefill next_refills[] = {
    {"all_notes_then_clear", [](OtherWriters&) {}, [](OtherWriters& t) { t.button("clear_button")->click(); }},
    {"all_notes_then_a_search", [](OtherWriters&) {}, [](OtherWriters& t) { t.search_field()->setText("мол"); }},
    {"search_then_next_letter", [](OtherWriters& t) { t.search_field()->setText("мол"); },
     [](OtherWriters& t) { type_text(t.search_field(), "о"); }},
    {"search_then_backspace_to_all_notes", [](OtherWriters& t) { type_text(t.search_field(), "м"); },
     [](OtherWriters& t) { QTest::keyClick(t.search_field(), Qt::Key_Backspace); }},
    {"all_notes_then_an_add_of_its_own", [](OtherWriters&) {},
     [](OtherWriters& t) {
         t.note_input()->setPlainText("своя заметка");
         t.button("add_button")->click();
     },
     true},
    {"all_notes_then_an_edit_of_its_own", [](OtherWriters&) {},
     [](OtherWriters& t) {
         t.select_rows({0});
         t.dialogs->text_answers.emplace_back("своя правка");
         t.button("edit_button")->click();
     },
     true},
    {"all_notes_then_a_delete_of_its_own", [](OtherWriters&) {},
     [](OtherWriters& t) {
         t.select_rows({1});
         t.dialogs->yes_no_answers.push_back(true);
         t.button("delete_button")->click();
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(EachWriteEachState, AnotherProgramsWrite,
                         testing::Combine(testing::ValuesIn(other_writes), testing::ValuesIn(next_refills)),
                         [](const auto& param_info) {
                             return std::string(std::get<0>(param_info.param).name) + "_" +
                                    std::get<1>(param_info.param).name;
                         });

// Another program holds the exclusive lock (it is committing) while the window returns to all
// notes: the read waits for it as any read does, then either shows the committed notes or, after
// the busy wait, reports the lock and keeps the list, whether or not nothing had changed before.
// The wait is shortened here (the program's own five seconds are waited out by the program tests).
class LockedFile : public OtherWriters, public testing::WithParamInterface<bool> {
protected:
    static constexpr int wait_ms = 1500;
    LockedFile() { busy_wait_ms = wait_ms; }
};

TEST_P(LockedFile, ReturningToAllNotesWaitsThenReportsTheLockAndKeepsTheList) {
    const bool changed_before = GetParam();
    type_text(search_field(), "м");
    const std::vector<NoteRow> searched = shown_rows();
    SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE);
    if (changed_before) {
        other.exec("INSERT INTO notes (date, note) VALUES ('2030-01-01 00:00:00', 'до блокировки')");
    }
    other.exec("BEGIN EXCLUSIVE");
    StderrCapture errors;
    const auto started = steady_clock::now();
    QTest::keyClick(search_field(), Qt::Key_Backspace);
    const std::chrono::duration<double> waited = steady_clock::now() - started;
    const std::string text = errors.text();
    other.exec("COMMIT");

    EXPECT_GT(waited.count(), 0.9 * wait_ms / 1000.0) << "the Backspace should wait for the lock";
    EXPECT_TRUE(reports_failure(text, "search_notes", SQLITE_BUSY, SQLITE_BUSY));
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(search_field()->text(), "");
    EXPECT_EQ(shown_rows(), searched) << "the list keeps the last search's rows";

    button("clear_button")->click();
    EXPECT_TRUE(shows_what_the_statement_returns());
}

TEST_P(LockedFile, ReturningToAllNotesWaitsOutAShortLockAndShowsWhatWasCommitted) {
    const bool changed_before = GetParam();
    type_text(search_field(), "м");
    if (changed_before) {
        SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE);
        other.exec("INSERT INTO notes (date, note) VALUES ('2030-01-01 00:00:00', 'до блокировки')");
    }
    std::promise<void> locked;
    std::thread holder([path = home.notebook().string(), &locked] {
        SQLite::Database other(path, SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        other.exec("INSERT INTO notes (date, note) VALUES ('2031-01-01 00:00:00', 'во время блокировки')");
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms / 4));
        other.exec("COMMIT");
    });
    locked.get_future().wait();
    const auto started = steady_clock::now();
    QTest::keyClick(search_field(), Qt::Key_Backspace);
    const std::chrono::duration<double> waited = steady_clock::now() - started;
    holder.join();

    EXPECT_GT(waited.count(), 0.1 * wait_ms / 1000.0) << "the Backspace should wait for the lock";
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(shown_texts().front(), "во время блокировки");
    EXPECT_TRUE(shows_what_the_statement_returns());
}

INSTANTIATE_TEST_SUITE_P(KnownOrChanged, LockedFile, testing::Bool(), [](const auto& param_info) {
    return param_info.param ? "after_a_change" : "nothing_changed";
});

// Random searches, keystrokes, adds, edits and deletes of this program, with random adds, edits and
// deletes by another program in between: after every refill the list is what the statement returns,
// and an edit is refused exactly when the other program changed or deleted its note meanwhile.
TEST_F(OtherWriters, RandomSessionsAlwaysShowWhatTheStatementReturns) {
    const unsigned seed = 20261216;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const std::vector<std::string> words = {"молоко", "мост", "кот", "кофе", "milk", "море", "хлеб", "Мокрый"};
    const auto some_text = [&] {
        std::string text = words[pick(words.size())];
        for (std::size_t more = pick(3); more > 0; --more) {
            text += " " + words[pick(words.size())];
        }
        return text + " " + std::to_string(pick(1000));
    };
    // Few dates, so that many notes share one and their order is left to the engine.
    const std::vector<std::string> dates = {"2024-01-01 10:00:00", "2024-02-01 10:00:00", "2030-01-01 00:00:00"};
    SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE, 5000);
    const auto some_stored_id = [&]() -> std::int64_t {
        const std::vector<NoteRow> rows = stored_rows();
        return rows.empty() ? 1 : rows[pick(rows.size())].id;
    };

    std::size_t edits_refused = 0;
    const std::vector<std::function<void()>> program_actions = {
        [&] { type_text(search_field(), QString::fromStdString(words[pick(words.size())]).left(1 + int(pick(3)))); },
        [&] { type_text(search_field(), pick(2) == 0 ? " " : "о"); },
        [&] {
            QTest::keyClick(search_field(), Qt::Key_End);
            QTest::keyClick(search_field(), Qt::Key_Backspace);
        },
        [&] { button("clear_button")->click(); },
        [&] {
            note_input()->setPlainText(QString::fromStdString(some_text()));
            button("add_button")->click();
        },
        [&] {
            // An edit of a note the other program changed or deleted since the list was read writes
            // nothing and says so; any other edit is written.
            const int row = static_cast<int>(pick(static_cast<std::size_t>(tree()->model()->rowCount())));
            const NoteRow shown = shown_rows().at(static_cast<std::size_t>(row));
            const std::vector<NoteRow> stored = stored_rows();
            const bool stale = std::ranges::find(stored, shown) == stored.end();
            const std::size_t warned_before = dialogs->shown_of({Kind::Warning}).size();
            select_rows({row});
            dialogs->text_answers.emplace_back(QString::fromStdString(some_text()));
            button("edit_button")->click();
            EXPECT_EQ(dialogs->shown_of({Kind::Warning}).size(), warned_before + (stale ? 1 : 0));
            edits_refused += stale ? 1 : 0;
        },
        [&] {
            select_rows({static_cast<int>(pick(static_cast<std::size_t>(tree()->model()->rowCount())))});
            dialogs->yes_no_answers.push_back(true);
            button("delete_button")->click();
        },
    };
    const std::vector<std::function<void()>> other_writes_at_random = {
        [&] {
            SQLite::Statement insert(other, "INSERT INTO notes (date, note) VALUES (?, ?)");
            insert.bind(1, dates[pick(dates.size())]);
            insert.bind(2, some_text());
            insert.exec();
        },
        [&] {
            SQLite::Statement update(other, "UPDATE notes SET note = ? WHERE id = ?");
            update.bind(1, some_text());
            update.bind(2, some_stored_id());
            update.exec();
        },
        [&] {
            SQLite::Statement remove(other, "DELETE FROM notes WHERE id = ?");
            remove.bind(1, some_stored_id());
            remove.exec();
        },
    };

    std::map<std::string, int> counts;
    for (int step = 0; step < 600; ++step) {
        // Seldom enough that the list is often still known, so that this program's own writes are
        // applied to it as well as read afresh.
        if (pick(8) == 0) {
            other_writes_at_random[pick(other_writes_at_random.size())]();
            ++counts["other program writes"];
        }
        std::size_t action = pick(program_actions.size());
        if (action >= 5 && tree()->model()->rowCount() == 0) {
            action = 3; // nothing to edit or delete: clear the search instead
        }
        const bool a_write = action >= 4;
        const qsizetype refills_before = refills->count();
        program_actions[action]();
        ++counts["action " + std::to_string(action)];
        if (refills->count() == refills_before) {
            continue; // a key that left the search text as it was, such as Backspace on an empty field
        }
        ASSERT_TRUE(shows_what_the_statement_returns(a_write))
            << "step " << step << ", action " << action << ", search «" << search_field()->text().toStdString() << "»";
    }
    EXPECT_EQ(dialogs->shown_of({Kind::Warning, Kind::Error}).size(), edits_refused);
    counts["edits refused"] = static_cast<int>(edits_refused);
    for (const auto& [what, count] : counts) {
        std::printf("%s: %d\n", what.c_str(), count);
    }
    EXPECT_GT(stored_rows().size(), 10U) << "the session should keep a list worth checking";
}

} // namespace
