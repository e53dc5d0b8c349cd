// Notebook files that another program made, given to the notebook at start: texts far longer than
// the notebook writes, a notebook in UTF-16, notes with no index yet, a notebook behind a symbolic
// link, and files whose table of notes belongs to another program. The notebook opens each one it
// can use and shows every note; it refuses the others in one line without writing a byte, and the
// other program goes on using its file.
#include "file_bytes.h"
#include "file_integrity.h"
#include "notebook_statements.h"
#include "output_lines.h"
#include "program_process.h"
#include "temp_home.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The notebook's own schema, as another program that follows the same description makes it.
const std::string notebook_schema = std::string(notebook_statements::create_table) + ";" +
                                    notebook_statements::create_index + ";" + notebook_statements::create_triggers;

// SQL for a text of `bytes` bytes: Cyrillic letters of two bytes each, or digits of one.
std::string letters(int bytes) {
    return "replace(hex(zeroblob(" + std::to_string(bytes / 2) + ")), '00', 'ж')";
}
std::string digits(int bytes) {
    return "replace(hex(zeroblob(" + std::to_string(bytes / 2) + ")), '0', '9')";
}

std::string two_notes_with(const std::string& date, const std::string& note) {
    return "INSERT INTO notes (date, note) VALUES ('2024-01-01 10:00:00', 'короткая'), (" + date + ", " + note + ");";
}

Finished sqlite3(const fs::path& file, const std::string& script) {
    return run_program(Launch("sqlite3", {QString::fromStdString(file.string()), QString::fromStdString(script)}));
}

// A file the notebook opens: the list shows these ids, and the file stays sound.
struct OpenedCase {
    const char* name;
    std::string made_by_other;
    const char* shown;

    friend void PrintTo(const OpenedCase& c, std::ostream* os) { *os << c.name; }
};

class OpensAnotherProgramsFile : public testing::TestWithParam<OpenedCase> {};

TEST_P(OpensAnotherProgramsFile, AndShowsEveryNote) {
    const TempHome home;
    const Finished made = sqlite3(home.notebook(), GetParam().made_by_other);
    ASSERT_TRUE(made.exited && made.exit_code == 0) << made.errors.toStdString();

    const Finished shown = run_program(Launch(QStringLiteral(NOTEBOOK_DRIVER), {"show", "list"}).in_home(home.path()));
    EXPECT_TRUE(shown.exited) << "ended by a signal or the time limit: " << shown.errors.toStdString();
    EXPECT_EQ(shown.exit_code, 0) << shown.errors.toStdString();
    EXPECT_EQ(lines_of(shown.output.toStdString()), std::vector<std::string>{GetParam().shown});
    EXPECT_EQ(integrity_of(home.notebook()), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpensAnotherProgramsFile,
    testing::Values(
        // Texts the size of the list's storage blocks and far past them.
        OpenedCase{"note_of_4078_bytes", notebook_schema + two_notes_with("'2024-02-01 10:00:00'", letters(4078)),
                   "shown 2 1"},
        OpenedCase{"note_of_256_KiB", notebook_schema + two_notes_with("'2024-02-01 10:00:00'", letters(256 << 10)),
                   "shown 2 1"},
        OpenedCase{"date_of_64_KiB", notebook_schema + two_notes_with("'2024-02-01 ' || " + digits(64 << 10), "'x'"),
                   "shown 2 1"},
        OpenedCase{"utf16",
                   "PRAGMA encoding = 'UTF-16le';" + notebook_schema +
                       two_notes_with("'2024-02-01 10:00:00'", "'Купить молоко'"),
                   "shown 2 1"},
        OpenedCase{"notes_without_an_index",
                   "CREATE TABLE notes ( id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, note TEXT NOT "
                   "NULL );" +
                       two_notes_with("'2024-02-01 10:00:00'", "'Купить молоко'"),
                   "shown 2 1"}),
    [](const testing::TestParamInfo<OpenedCase>& param_info) { return std::string(param_info.param.name); });

// A file whose objects of the notebook's names belong to another program: refused at start, in one
// line that names what differs, with the file unchanged and still the other program's to use.
struct RefusedCase {
    const char* name;
    std::string made_by_other;
    const char* named_in_error;
    std::string other_program_goes_on;

    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class RefusesAnotherProgramsFile : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusesAnotherProgramsFile, WithoutWritingAByte) {
    const TempHome home;
    const Finished made = sqlite3(home.notebook(), GetParam().made_by_other);
    ASSERT_TRUE(made.exited && made.exit_code == 0) << made.errors.toStdString();
    const std::string before = file_bytes(home.notebook());

    const Finished outcome = run_program(Launch(QStringLiteral(NOTEBOOK_BINARY)).in_home(home.path()));
    EXPECT_TRUE(outcome.exited) << "ended by a signal or the time limit: " << outcome.errors.toStdString();
    EXPECT_NE(outcome.exit_code, 0);
    const std::vector<std::string> lines = lines_of(outcome.errors.toStdString());
    ASSERT_EQ(lines.size(), 1U) << outcome.errors.toStdString();
    EXPECT_TRUE(lines[0].starts_with("notebook: cannot prepare " + home.notebook().string() + ": ")) << lines[0];
    EXPECT_NE(lines[0].find(GetParam().named_in_error), std::string::npos) << lines[0];
    EXPECT_TRUE(file_bytes(home.notebook()) == before) << "the file changed";

    const Finished other = sqlite3(home.notebook(), GetParam().other_program_goes_on);
    EXPECT_TRUE(other.exited && other.exit_code == 0) << other.errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusesAnotherProgramsFile,
    testing::Values(
        RefusedCase{"notes_of_other_columns",
                    "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, body TEXT);"
                    "INSERT INTO notes (title, body) VALUES ('список', 'молоко');",
                    "table notes has no column date, note",
                    "INSERT INTO notes (title, body) VALUES ('ещё', 'хлеб'); DELETE FROM notes WHERE id = 1;"},
        RefusedCase{"trigger_of_its_own",
                    notebook_schema + "DROP TRIGGER notes_delete; CREATE TABLE bin (id, note);"
                                      "CREATE TRIGGER notes_delete AFTER DELETE ON notes BEGIN "
                                      "INSERT INTO bin VALUES (old.id, old.note); END;",
                    "trigger notes_delete does not do what the notebook's trigger does",
                    "INSERT INTO notes (date, note) VALUES ('2024-01-01 10:00:00', 'x'); DELETE FROM notes;"}),
    [](const testing::TestParamInfo<RefusedCase>& param_info) { return std::string(param_info.param.name); });

// ~/notebook.db as the user's own link into a synced folder, the file not there yet: the notebook
// makes it there, readable by its owner only.
TEST(NotebookBehindALink, IsMadeWhereTheLinkLeadsForItsOwnerOnly) {
    const TempHome home;
    fs::create_directory(home.path() / "Sync");
    fs::create_symlink("Sync/notebook.db", home.notebook());
    const Finished shown = run_program(Launch(QStringLiteral(NOTEBOOK_DRIVER), {"show", "list"}).in_home(home.path()));
    EXPECT_EQ(shown.exit_code, 0) << shown.errors.toStdString();
    struct stat made {};
    ASSERT_EQ(::stat((home.path() / "Sync" / "notebook.db").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0600U);
    EXPECT_TRUE(fs::is_symlink(home.notebook()));
}

} // namespace
