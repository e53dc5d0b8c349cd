// Every file call an action makes, failed in turn. For add, edit, delete and both branches of the
// search, the calls of each kind are counted first; then for every K the K-th call of that kind fails,
// once or from then on, while the action runs through the window, and so do a few calls past the
// count. Afterwards, with the faults cleared: the file passes the engine's and the index's checks,
// the change is wholly there or wholly absent, a failure was reported as the program's rules say (a
// write the engine committed is shown, and a failure after it is the list's read), what the user
// typed is kept unless it is in the file, the connection still works and the next action succeeds.
#include "action_scenario.h"
#include "failure_report.h"
#include "fault_injector.h"
#include "stderr_capture.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace {

constexpr std::array all_kinds = {IoKind::Read,   IoKind::Write,    IoKind::Sync, IoKind::Truncate,
                                  IoKind::Delete, IoKind::FileSize, IoKind::Lock};

// How many calls of each kind past those counted on a healthy disk are failed as well.
constexpr int calls_past_the_count = 4;

const QString search_error_title = QStringLiteral("Ошибка поиска");
const QString search_error_prefix = QStringLiteral("Неверный запрос для поиска: ");

// How the cases of one kind and mode ended.
struct Tally {
    int cases = 0;
    int done = 0;
    int reported_on_stderr = 0;
    int error_box = 0;
};

class FaultSweep : public ActionScenario, public testing::WithParamInterface<Action> {
protected:
    void TearDown() override {
        set_io_interceptor(nullptr);
        app.reset();
    }

    // The calls of each kind the action makes on a healthy disk.
    std::array<int, io_kind_count> count_calls(Action action) {
        prepare(action);
        faults.reset();
        set_io_interceptor(&faults);
        act(action);
        set_io_interceptor(nullptr);
        std::array<int, io_kind_count> counts{};
        for (const IoKind kind : all_kinds) {
            counts[static_cast<std::size_t>(kind)] = faults.count(kind);
        }
        return counts;
    }

    // One case: the action with the fault armed, then every check with the faults cleared.
    void run_case(Action action, IoKind kind, int k, int counted, FaultInjector::Mode mode, Tally& tally) {
        prepare(action);
        std::string errors;
        {
            StderrCapture capture;
            faults.arm(kind, k, mode);
            set_io_interceptor(&faults);
            act(action);
            set_io_interceptor(nullptr);
            errors = capture.text();
        }
        ++tally.cases;
        // Past the calls counted on a healthy disk the fault may find no call to fail.
        if (faults.fired() == 0) {
            EXPECT_GT(k, counted) << "the fault never happened among the calls counted";
        }

        EXPECT_EQ(integrity_of(home.notebook()), "ok");
        const bool done = check_all_or_nothing(action);
        tally.done += done ? 1 : 0;
        const bool writes = action == Action::Add || action == Action::Edit || action == Action::Delete;
        // A write the engine committed is done, whatever failed after it: what failed then is the
        // list's read, and the report says so.
        const bool written = writes && done;

        const bool reported = !errors.empty();
        if (reported) {
            ++tally.reported_on_stderr;
            EXPECT_TRUE(reports_failure(errors, written ? "load_notes" : handler_name(action)));
        }
        const ShownDialogs errors_shown = dialogs->shown_of({Kind::Error});
        const int error_boxes = static_cast<int>(errors_shown.size());
        for (const ScriptedDialogs::Shown& shown : errors_shown) {
            EXPECT_EQ(shown.title, search_error_title);
            EXPECT_TRUE(shown.message.startsWith(search_error_prefix)) << shown.message.toStdString();
        }
        EXPECT_EQ(dialogs->shown_of({Kind::Warning}), ShownDialogs{});
        tally.error_box += error_boxes;
        EXPECT_TRUE(error_boxes == 0 || action == Action::SearchWords) << "an error box outside the search";
        EXPECT_FALSE(error_boxes > 0 && reported) << "a search failure both shown and written";
        EXPECT_LE(error_boxes, 1);

        const bool failed = reported || error_boxes > 0;
        if (writes) {
            EXPECT_TRUE(done || failed) << "the change was lost without a word";
        }
        // What the user typed is kept exactly when the write is not in the file: the new note, the
        // edit's text.
        if (action == Action::Add) {
            EXPECT_EQ(note_input()->toPlainText(), done ? QString() : QString::fromStdString(typed_note));
        }
        if (action == Action::Edit) {
            EXPECT_EQ(note_input()->toPlainText(), done ? QString() : QString::fromStdString(edited_to));
        }
        if (written) {
            EXPECT_TRUE(same_rows_in_statement_order(shown_rows(), stored_rows()))
                << "the list does not show the write the file holds";
        } else if (failed) {
            EXPECT_EQ(shown_rows(), rows_before) << "the list changed although the action failed";
        } else if (action == Action::SearchWords) {
            EXPECT_EQ(shown_texts(), std::vector<std::string>{originals[0].second});
        } else {
            EXPECT_TRUE(same_rows_in_statement_order(shown_rows(), stored_rows()));
        }

        // The program's own connection, with the faults gone: it reads the file as it is now,
        // and the next action works.
        StderrCapture quiet;
        app->load_notes();
        EXPECT_TRUE(same_rows_in_statement_order(shown_rows(), stored_rows())) << "the list differs from the file";
        note_input()->setPlainText(QStringLiteral("запись после сбоя"));
        button("add_button")->click();
        EXPECT_EQ(quiet.text(), "") << "the next action failed";
        const std::vector<std::string> texts = shown_texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "запись после сбоя"), 1);
        EXPECT_TRUE(same_rows_in_statement_order(shown_rows(), stored_rows()));
    }

    FaultInjector faults;
};

TEST_P(FaultSweep, EveryFailedCallLeavesTheNotebookWholeAndTheProgramWorking) {
    const Action action = GetParam();
    const std::array<int, io_kind_count> counts = count_calls(action);
    std::ostringstream figures;
    figures << "action,kind,calls,mode,cases,done,stderr,error_box\n";
    int total_cases = 0;
    for (const IoKind kind : all_kinds) {
        const int calls = counts[static_cast<std::size_t>(kind)];
        for (const auto mode : {FaultInjector::Mode::Once, FaultInjector::Mode::FromThenOn}) {
            const char* mode_name = mode == FaultInjector::Mode::Once ? "once" : "from_then_on";
            Tally tally;
            // Past the calls counted too: how many calls an action makes changes with what the
            // connection has cached, and a failure after the last one counted must be met as well.
            for (int k = 1; k <= calls + calls_past_the_count && !HasFailure(); ++k) {
                SCOPED_TRACE(std::string(action_name(action)) + ": " + io_kind_name(kind) + " call " +
                             std::to_string(k) + " of " + std::to_string(calls) + " fails " + mode_name);
                run_case(action, kind, k, calls, mode, tally);
            }
            total_cases += tally.cases;
            figures << action_name(action) << ',' << io_kind_name(kind) << ',' << calls << ',' << mode_name << ','
                    << tally.cases << ',' << tally.done << ',' << tally.reported_on_stderr << ',' << tally.error_box
                    << '\n';
        }
    }
    // An action that reached the file not at all would prove nothing here.
    EXPECT_GT(total_cases, 0);
    if (!HasFailure()) {
        write_figures(std::string("fault_sweep_") + action_name(action) + ".csv", figures.str());
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, FaultSweep,
                         testing::Values(Action::Add, Action::Edit, Action::Delete, Action::SearchWords,
                                         Action::SearchEmpty),
                         [](const testing::TestParamInfo<Action>& param) {
                             return std::string(action_name(param.param));
                         });

} // namespace
