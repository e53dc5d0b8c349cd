// Measures the notebook against the engine it runs on: for one notebook size, each user action as
// the bare engine does it and as the program does it, in the same process, on the same file.
//
//   notebook_bench --notes N [--runs R] [--warmup W] [--csv FILE | --append-csv FILE] [--cache DIR]
//                  [--case NAME]...
//
// --csv writes a new results file, --append-csv adds this size's rows to one that a run on another
// size began.
// --cache keeps generated notebooks between runs (a million notes take a while to write); each run
// works on a fresh copy, since the write actions change the file.
// --case runs only the cases named (each with its own --case), as when profiling one of them.
#include "app/notebook_app.h"
#include "app/russian_catalog.h"
#include "engine_floor.h"
#include "measurement.h"
#include "new_process_start.h"
#include "note_generator.h"
#include "notebook_database.h"
#include "program_driver.h"
#include "results_output.h"
#include "temp_home.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Options {
    std::size_t notes = 0;
    int runs = 5;
    int warmup = 1;
    std::string csv;
    bool append = false;
    std::string cache;
    std::vector<std::string> only; // the cases to run; every case when empty
};

Options parse_options(int argc, char* argv[]) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) {
            throw std::invalid_argument("missing value after " + flag);
        }
        const std::string value = argv[++i];
        if (flag == "--notes") {
            options.notes = std::stoul(value);
        } else if (flag == "--runs") {
            options.runs = std::stoi(value);
        } else if (flag == "--warmup") {
            options.warmup = std::stoi(value);
        } else if (flag == "--csv" || flag == "--append-csv") {
            options.csv = value;
            options.append = flag == "--append-csv";
        } else if (flag == "--cache") {
            options.cache = value;
        } else if (flag == "--case") {
            options.only.push_back(value);
        } else {
            throw std::invalid_argument("unknown option " + flag);
        }
    }
    if (options.notes == 0 || options.runs < 1 || options.warmup < 0) {
        throw std::invalid_argument("usage: notebook_bench --notes N [--runs R] [--warmup W] "
                                    "[--csv FILE | --append-csv FILE] [--cache DIR] [--case NAME]...");
    }
    return options;
}

void generate(const std::filesystem::path& file, std::size_t notes) {
    const auto begin = std::chrono::steady_clock::now();
    {
        NotebookDatabase db(file.string());
        db.create_database();
        fill_notebook(db, notes);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    std::fprintf(stderr, "generated %zu notes in %.1f s\n", notes, took.count());
}

// Puts a notebook of `notes` generated notes at `target`, from the cache when it has one.
void place_notebook(const std::filesystem::path& target, std::size_t notes, const std::string& cache) {
    if (cache.empty()) {
        generate(target, notes);
        return;
    }
    std::filesystem::create_directories(cache);
    const std::filesystem::path cached =
        std::filesystem::path(cache) /
        ("notebook-" + std::to_string(notes) + "-seed" + std::to_string(NoteGenerator::default_seed) + ".db");
    if (!std::filesystem::exists(cached)) {
        std::filesystem::path partial = cached;
        partial += ".partial";
        std::filesystem::remove(partial);
        generate(partial, notes);
        std::filesystem::rename(partial, cached);
    }
    std::filesystem::copy_file(cached, target, std::filesystem::copy_options::overwrite_existing);
}

const std::string bench_note = "Купить молоко и хлеб к ужину";
// Each run of the edit case changes the note to the other of these texts: an edit confirmed with the
// text the note already holds writes nothing.
const std::array<std::string, 2> bench_note_edits = {"Купить молоко, хлеб и сыр к ужину",
                                                     "Купить молоко, хлеб и чай к ужину"};
// Older than every note the program adds during the run, newer than every generated one, so the
// program's edit and delete of the topmost row always meet one of its own notes.
const std::string floor_note_date = "2026-01-01 00:00:00";

struct Keystroke {
    const char* name;
    const char* before;
    const char* after;
};

// Each keystroke as the user makes it: the field held `before`, one key makes it `after`. The last
// narrows from every note to about one in sixty in one change of the field, as a paste does.
constexpr Keystroke keystrokes[] = {
    {"search_all", "м", ""},            // back to every note
    {"search_1", "", "м"},              // the first letter
    {"search_3", "мо", "мол"},          // the third letter
    {"search_2w", "мол ко", "мол кот"}, // a letter of a second word
    {"search_narrow", "", "77"},        // every note to a few
};

// A paste that fills the search field to the most it holds (QLineEdit's default maximum length):
// words, quotes, stars and brackets, thousands of phrases for the expression builder and the
// engine. Its word starts no generated note, so it finds nothing, as such a paste mostly does.
QString hostile_paste() {
    const QString piece = QStringLiteral("молния\"*(:^ NEAR ");
    const int field_limit = QLineEdit().maxLength();
    return piece.repeated(field_limit / static_cast<int>(piece.size()));
}

// `floor` reads the program's own file; `writing_floor` works on a copy of it, so that its writes
// are not another program's writes to the program's file.
std::vector<CaseResult> run_cases(EngineFloor& floor, EngineFloor& writing_floor, ProgramDriver& program,
                                  const std::filesystem::path& home, const Options& options) {
    std::vector<BenchCase> cases;
    const auto same_rows = [](std::size_t floor_rows) { return floor_rows; };
    const auto shown = [&program] { return static_cast<std::size_t>(program.shown_rows()); };
    const auto all_stored = [&floor](std::size_t) { return static_cast<std::size_t>(floor.count_notes()); };

    // A start as a user sees it: a new process, from its start to the window with its list painted,
    // against a new process opening the file and running the list-all statement alone.
    auto started = std::make_shared<new_process_start::Started>();
    cases.push_back(
        {"start", nullptr,
         [notebook = std::filesystem::path(floor.path())] { return new_process_start::engine(notebook).rows; }, nullptr,
         [started, home] { *started = new_process_start::window(home); }, same_rows,
         [started] { return started->rows; }, [started] { return started->peak_bytes; }});
    cases.push_back({"load_notes", nullptr, [&floor] { return floor.list_all(); }, nullptr,
                     [&program] { program.load_notes(); }, same_rows, shown});
    const auto add_keystroke = [&](const std::string& name, const QString& before, const QString& after) {
        const std::string match = NotebookApp::safe_fts_query(after.toStdString());
        cases.push_back({name, nullptr,
                         [&floor, match] { return match.empty() ? floor.list_all() : floor.search(match); },
                         [&program, before] { program.prepare_search(before); },
                         [&program, after] { program.search(after); }, same_rows, shown});
    };
    for (const Keystroke& key : keystrokes) {
        add_keystroke(key.name, QString::fromUtf8(key.before), QString::fromUtf8(key.after));
    }
    add_keystroke("search_paste", QString(), hostile_paste());

    // The floor edits and deletes the notes it added itself, newest first.
    auto floor_ids = std::make_shared<std::vector<std::int64_t>>();
    const QString note = QString::fromStdString(bench_note);
    // How many edits each side has made: the text an edit starts from and the one it writes.
    auto floor_edits = std::make_shared<std::size_t>(0);
    auto program_edits = std::make_shared<std::size_t>(0);
    cases.push_back({"add_note", nullptr,
                     [&writing_floor, floor_ids] {
                         floor_ids->push_back(writing_floor.insert(floor_note_date, bench_note));
                         return writing_floor.list_all();
                     },
                     [&program, note] { program.prepare_add(note); }, [&program] { program.add(); }, all_stored,
                     shown});
    cases.push_back({"edit_note", nullptr,
                     [&writing_floor, floor_ids, floor_edits] {
                         const std::size_t n = (*floor_edits)++;
                         writing_floor.update_text_checked(floor_ids->back(),
                                                           n == 0 ? bench_note : bench_note_edits[(n - 1) % 2],
                                                           bench_note_edits[n % 2]);
                         return writing_floor.list_all();
                     },
                     [&program, program_edits] {
                         program.prepare_edit(QString::fromStdString(bench_note_edits[(*program_edits)++ % 2]));
                     },
                     [&program] { program.edit(); }, all_stored, shown});
    cases.push_back({"delete_note", nullptr,
                     [&writing_floor, floor_ids] {
                         writing_floor.remove(floor_ids->back());
                         floor_ids->pop_back();
                         return writing_floor.list_all();
                     },
                     [&program] { program.prepare_delete(); }, [&program] { program.remove(); }, all_stored, shown});
    // Another program edits a note; the refill that follows must read the list again, since it is
    // no longer known. The floor is the list-all statement alone.
    auto other_edits = std::make_shared<int>(0);
    cases.push_back({"other_edit", nullptr, [&floor] { return floor.list_all(); },
                     [&floor, other_edits] {
                         floor.update_text(1, "Изменено другой программой, раз " + std::to_string(++*other_edits));
                     },
                     [&program] { program.load_notes(); }, same_rows, shown});

    if (!options.only.empty()) {
        std::erase_if(cases, [&](const BenchCase& bench_case) {
            return std::ranges::find(options.only, bench_case.name) == options.only.end();
        });
        if (cases.size() != options.only.size()) {
            throw std::invalid_argument("--case names a case the benchmark does not have, or one twice");
        }
    }
    for (BenchCase& bench_case : cases) {
        bench_case.prepare_program = [&program, prepare = std::move(bench_case.prepare_program)] {
            program.settle();
            if (prepare) {
                prepare();
            }
        };
    }
    // The window the other cases drive, in this process.
    program.start();
    std::vector<CaseResult> results;
    for (const BenchCase& bench_case : cases) {
        results.push_back(measure(bench_case, options.warmup, options.runs, [&program] { program.settle(); }));
        std::fprintf(stderr, "  %s done\n", bench_case.name.c_str());
    }
    return results;
}

} // namespace

int main(int argc, char* argv[]) {
    new_process_start::run_if_asked(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    try {
        const Options options = parse_options(argc, argv);
        QApplication application(argc, argv);
        install_russian_catalog(application);

        const TempHome home;
        place_notebook(home.notebook(), options.notes, options.cache);
        EngineFloor floor(home.notebook().string());
        const std::filesystem::path floor_copy = home.path() / "floor-copy.db";
        std::filesystem::copy_file(home.notebook(), floor_copy);
        EngineFloor writing_floor(floor_copy.string());
        const NotebookSize size{static_cast<std::size_t>(floor.count_notes()), floor.note_text_bytes()};

        std::vector<CaseResult> results;
        {
            ProgramDriver program;
            results = run_cases(floor, writing_floor, program, home.path(), options);
        }
        print_table(size, results);
        if (!options.csv.empty()) {
            write_csv(options.csv, options.append, size, results);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "notebook_bench: %s\n", e.what());
        return 1;
    }
}
