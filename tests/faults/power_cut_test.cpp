// A power cut at every sync of an add, an edit and a delete. Whatever had not been synced is lost,
// wholly or, for torn writes, in a random subset of its sectors; then the program starts again on
// the file. It must open, pass the engine's and the index's checks, hold every note it had
// acknowledged before the action with its exact text, and hold the action's change wholly or not at all.
#include "action_scenario.h"
#include "failure_report.h"
#include "power_cut.h"
#include "stderr_capture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

// Seed 0 loses every unsynced write whole; the others tear them, each choosing its own sectors.
constexpr std::uint32_t torn_seeds[] = {0, 1, 2, 3, 4, 5};

// The notebook's files in `folder` as they are on the disk now: name → bytes.
std::map<std::string, std::string> notebook_files_in(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.starts_with("notebook.db")) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

// Stands between the engine and the power cut, and reads the notebook's files right before the sync
// that cuts the power (as the engine wrote them) and right after it (as the cut left them): a cut
// that leaves them as written has lost nothing, and a case built on it proves nothing.
class CutWitness final : public IoInterceptor {
public:
    CutWitness(PowerCut& cut, std::filesystem::path folder) : cut_(cut), folder_(std::move(folder)) {}

    void reset() {
        as_written_.clear();
        as_left_.clear();
    }
    bool saw_the_cut() const { return !as_written_.empty(); }
    bool the_cut_changed_the_files() const { return as_written_ != as_left_; }

    int before(const IoCall& call) override {
        if (call.kind != IoKind::Sync || cut_.cut()) {
            return cut_.before(call);
        }
        std::map<std::string, std::string> written = notebook_files_in(folder_);
        const int result = cut_.before(call);
        if (cut_.cut()) {
            as_written_ = std::move(written);
            as_left_ = notebook_files_in(folder_);
        }
        return result;
    }
    void after_sync(const std::string& path) override { cut_.after_sync(path); }

private:
    PowerCut& cut_;
    std::filesystem::path folder_;
    std::map<std::string, std::string> as_written_;
    std::map<std::string, std::string> as_left_;
};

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
    CutWitness witness(cut, home.path());
    int cases = 0;
    int done = 0;
    int kept = 0;
    int dropped = 0;
    int torn_cases_that_lost_bytes = 0;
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
                witness.reset();
                set_io_interceptor(&witness);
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
            ASSERT_TRUE(witness.saw_the_cut());
            if (seed == 0) {
                // Every write since the last sync of its file is lost whole: the sync being cut had
                // something to write, so at least its own sectors go.
                EXPECT_GT(cut.sectors_dropped(), 0);
                EXPECT_TRUE(witness.the_cut_changed_the_files()) << "the power cut undid no write";
            } else {
                torn_cases_that_lost_bytes += witness.the_cut_changed_the_files() ? 1 : 0;
            }
            EXPECT_TRUE(reports_failure(errors, handler_name(action)));

            // A new start, as the program makes it: it opens the file and shows it.
            ASSERT_NO_THROW(start());
            EXPECT_EQ(integrity_of(home.notebook()), "ok");
            done += check_all_or_nothing(action) ? 1 : 0;
            EXPECT_TRUE(same_rows_in_statement_order(shown_rows(), stored_rows()));
        }
    }
    // Torn writes keep some sectors and lose others, and in some cases lose what the engine had written.
    if (!HasFailure()) {
        EXPECT_GT(kept, 0) << "no torn write kept a sector";
        EXPECT_GT(dropped, 0) << "no write lost a sector";
        EXPECT_GT(torn_cases_that_lost_bytes, 0) << "no torn write changed the files";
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
