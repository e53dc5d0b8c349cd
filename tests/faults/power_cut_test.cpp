// A power cut at every sync of an add, an edit and a delete. Whatever had not been synced is lost,
// wholly or, for torn writes, in a random subset of its sectors; then the program starts again on
// the file. It must open, pass the engine's and the index's checks, hold every note it had
// acknowledged before the action with its exact text, and hold the action's change wholly or not at all.
#include "action_scenario.h"
#include "power_cut.h"
#include "stderr_capture.h"

#include <sstream>

namespace {

// Seed 0 loses every unsynced write whole; the others tear them, each choosing its own sectors.
constexpr std::uint32_t torn_seeds[] = {0, 1, 2, 3, 4, 5};

class PowerCutDuring : public ActionScenario, public testing::WithParamInterface<Action> {
protected:
    void TearDown() override {
        set_io_interceptor(nullptr);
        app.reset();
    }

    int count_syncs(Action action) {
        prepare(action);
        cut.arm(0, 0);
        set_io_interceptor(&cut);
        act(action);
        set_io_interceptor(nullptr);
        return cut.syncs();
    }

    PowerCut cut;
};

TEST_P(PowerCutDuring, TheNextStartFindsEveryAcknowledgedNoteAndTheActionWhollyOrNotAtAll) {
    const Action action = GetParam();
    const int syncs = count_syncs(action);
    EXPECT_GT(syncs, 0) << "the action never synced: a power cut would prove nothing";
    int cases = 0;
    int done = 0;
    int kept = 0;
    int dropped = 0;
    for (int k = 1; k <= syncs && !HasFailure(); ++k) {
        for (const std::uint32_t seed : torn_seeds) {
            SCOPED_TRACE(std::string(action_name(action)) + ": power cut at sync " + std::to_string(k) + " of " +
                         std::to_string(syncs) + (seed == 0 ? ", unsynced writes lost whole" : ", torn writes, seed ") +
                         (seed == 0 ? "" : std::to_string(seed)));
            prepare(action);
            std::string errors;
            {
                StderrCapture capture;
                cut.arm(k, seed);
                set_io_interceptor(&cut);
                act(action);
                // The program dies with the machine: what it does while it goes cannot reach the disk.
                app.reset();
                window.reset();
                set_io_interceptor(nullptr);
                errors = capture.text();
            }
            ++cases;
            kept += cut.sectors_kept();
            dropped += cut.sectors_dropped();
            EXPECT_TRUE(cut.cut());
            EXPECT_EQ(lines_of(errors).size(), 1U) << errors;

            // A new start, as the program makes it: it opens the file and shows it.
            ASSERT_NO_THROW(start());
            EXPECT_EQ(integrity_of(home.notebook()), "ok");
            done += check_all_or_nothing(action) ? 1 : 0;
            EXPECT_TRUE(same_rows_in_statement_order(shown_rows(), stored_rows()));
        }
    }
    std::ostringstream figures;
    figures << "action,syncs,torn_seeds,cases,done,sectors_kept,sectors_dropped\n"
            << action_name(action) << ',' << syncs << ',' << std::size(torn_seeds) - 1 << ',' << cases << ',' << done
            << ',' << kept << ',' << dropped << '\n';
    if (!HasFailure()) {
        write_figures(std::string("power_cut_") + action_name(action) + ".csv", figures.str());
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, PowerCutDuring, testing::Values(Action::Add, Action::Edit, Action::Delete),
                         [](const testing::TestParamInfo<Action>& param) {
                             return std::string(action_name(param.param));
                         });

} // namespace
