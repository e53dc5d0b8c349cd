// A write that fails partway can leave the engine holding a lock on the file until the connection is
// next used, so another copy of the program sharing the file cannot commit a write until the first
// one's next action, and gives up after the busy timeout. The program lets go at once: right after a
// failed add, edit or delete another copy, waiting for nothing, finds the notes as they were and adds
// one of its own, and no journal is left.
#include "action_scenario.h"
#include "failure_report.h"
#include "fault_injector.h"
#include "notebook_statements.h"
#include "stderr_capture.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

class AfterAFailedWrite : public ActionScenario, public testing::WithParamInterface<Action> {
protected:
    void TearDown() override {
        set_io_interceptor(nullptr);
        app.reset();
    }
    FaultInjector faults;
};

TEST_P(AfterAFailedWrite, AnotherCopyCanAddANoteAtOnce) {
    const Action action = GetParam();
    prepare(action);
    faults.reset();
    set_io_interceptor(&faults);
    act(action);
    set_io_interceptor(nullptr);
    const int writes = faults.count(IoKind::Write);
    ASSERT_GT(writes, 0);
    for (int k = 1; k <= writes && !HasFailure(); ++k) {
        SCOPED_TRACE(std::string(action_name(action)) + ": write " + std::to_string(k) + " of " +
                     std::to_string(writes) + " fails");
        prepare(action);
        {
            StderrCapture capture;
            faults.arm(IoKind::Write, k, FaultInjector::Mode::Once);
            set_io_interceptor(&faults);
            act(action);
            set_io_interceptor(nullptr);
            EXPECT_TRUE(reports_failure(capture.text(), handler_name(action)));
        }
        EXPECT_FALSE(std::filesystem::exists(home.path() / "notebook.db-journal")) << "a journal was left behind";
        try {
            // Another copy of the program adds a note, without waiting: it reads and commits a write,
            // which needs every other lock on the file gone.
            SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE, 0);
            EXPECT_EQ(other.execAndGet("SELECT count(*) FROM notes").getInt(), 3)
                << "the failed write changed the notes";
            SQLite::Statement insert(other, notebook_statements::insert);
            insert.bind(1, "2026-02-01 10:00:00");
            insert.bind(2, "из другой копии");
            insert.exec();
        } catch (const SQLite::Exception& e) {
            ADD_FAILURE() << "another copy cannot add a note: " << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, AfterAFailedWrite, testing::Values(Action::Add, Action::Edit, Action::Delete),
                         [](const testing::TestParamInfo<Action>& param) {
                             return std::string(action_name(param.param));
                         });

} // namespace
