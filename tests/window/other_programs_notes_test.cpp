// The window over notes that another program wrote or changes: an edit that meets a note changed
// or deleted while its prompt was open, a notebook kept in UTF-16, notes stored before any index,
// and notes far longer than any the window would store itself.
#include "failure_report.h"
#include "file_integrity.h"
#include "list/note_tool_tip.h"
#include "list/screen_prefix.h"
#include "notebook_fixture.h"
#include "notebook_statements.h"
#include "stderr_capture.h"
#include "typing.h"

#include <QApplication>
#include <QTextDocument>
#include <QToolTip>
#include <SQLiteCpp/Database.h>

namespace {

using Texts = std::vector<std::string>;
using OtherProgramsNotes = NotebookFixture;

const QString edit_title = "Редактировать заметку";
const QString edit_prompt = "Введите новую заметку:";

// Runs `script` on the notebook file through a connection of another program's.
void another_program(const std::filesystem::path& file, const std::string& script) {
    SQLite::Database other(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    other.exec(script);
}

// What another copy of the notebook does to the note while this one's edit prompt is open.
struct ConcurrentCase {
    const char* name;
    const char* other_copy;
    const char* draft; // what the note input held before the edit
    QString warning;
    QString input_after;
    Texts stored_after;

    friend void PrintTo(const ConcurrentCase& c, std::ostream* os) { *os << c.name; }
};

class EditWhileAnotherCopy : public NotebookFixture, public testing::WithParamInterface<ConcurrentCase> {};

TEST_P(EditWhileAnotherCopy, NeverLosesTheEditOrTheOtherCopysChange) {
    const ConcurrentCase& c = GetParam();
    store({{"2024-01-01 10:00:00", "Купить молоко"}, {"2024-01-02 10:00:00", "Позвонить маме"}});
    start();
    note_input()->setPlainText(c.draft);
    select_rows({1});
    dialogs->while_prompt_open = [&] { another_program(home.notebook(), c.other_copy); };
    dialogs->text_answers.emplace_back(QString("Купить кефир"));
    app->edit_selected_note();

    ShownDialogs expected = {{Kind::Prompt, edit_title, edit_prompt, "Купить молоко"}};
    if (!c.warning.isEmpty()) {
        expected.push_back({Kind::Warning, "Ошибка", c.warning, {}});
    }
    EXPECT_EQ(dialogs->shown, expected);
    EXPECT_EQ(note_input()->toPlainText(), c.input_after);
    Texts stored;
    for (const NoteRow& row : stored_rows()) {
        stored.push_back(row.note);
    }
    EXPECT_EQ(stored, c.stored_after);
    EXPECT_EQ(shown_rows(), stored_rows()) << "the list shows what the file holds now";
    EXPECT_EQ(integrity_of(home.notebook()), "ok");
}

const QString changed_warning =
    "Заметка изменилась, пока вы её редактировали! Ваш текст перенесён в поле новой заметки.";
const QString deleted_warning = "Заметка удалена, пока вы её редактировали! Ваш текст перенесён в поле новой заметки.";

INSTANTIATE_TEST_SUITE_P(
    Cases, EditWhileAnotherCopy,
    testing::Values(
        ConcurrentCase{"other_note_changed",
                       "UPDATE notes SET note = 'Позвонить папе' WHERE id = 2",
                       "",
                       {},
                       "",
                       {"Позвонить папе", "Купить кефир"}},
        ConcurrentCase{"note_changed",
                       "UPDATE notes SET note = 'Купить хлеб' WHERE id = 1",
                       "",
                       changed_warning,
                       "Купить кефир",
                       {"Позвонить маме", "Купить хлеб"}},
        ConcurrentCase{
            "note_deleted", "DELETE FROM notes WHERE id = 1", "", deleted_warning, "Купить кефир", {"Позвонить маме"}},
        ConcurrentCase{"note_deleted_with_a_draft_in_the_input",
                       "DELETE FROM notes WHERE id = 1",
                       "черновик",
                       deleted_warning,
                       "черновик\nКупить кефир",
                       {"Позвонить маме"}}),
    [](const testing::TestParamInfo<ConcurrentCase>& param_info) { return std::string(param_info.param.name); });

// An add or an edit that fails, or that the file's own rules keep out, whatever the cause: nothing is
// stored or shown that the file does not hold, the failure is one line on the standard error stream,
// and what the user typed waits in the note input (an edit's text after the draft there, on a line
// of its own).
struct KeptOutCase {
    const char* name;
    const char* rules;  // another program's, in the file before the window opens
    bool locked;        // another program holds the write lock past the window's wait
    const char* button; // "add_button" or "edit_button"
    const char* draft;  // in the note input before the action
    QString input_after;

    friend void PrintTo(const KeptOutCase& c, std::ostream* os) { *os << c.name; }
};

class KeptOut : public NotebookFixture, public testing::WithParamInterface<KeptOutCase> {};

TEST_P(KeptOut, KeepsWhatTheUserTypedAndShowsOnlyWhatTheFileHolds) {
    const KeptOutCase& c = GetParam();
    store({{"2024-01-01 10:00:00", "Купить молоко"}, {"2024-01-02 10:00:00", "Позвонить маме"}});
    another_program(home.notebook(), c.rules);
    busy_wait_ms = 200;
    start();
    const std::vector<NoteRow> before = stored_rows();
    note_input()->setPlainText(c.draft);
    const bool edit = std::string(c.button) == "edit_button";
    if (edit) {
        select_rows({1});
        dialogs->text_answers.emplace_back(QString("Купить кефир"));
    }
    std::string errors;
    {
        SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE);
        if (c.locked) {
            other.exec("BEGIN IMMEDIATE");
        }
        StderrCapture capture;
        button(c.button)->click();
        errors = capture.text();
    }
    EXPECT_TRUE(reports_failure(errors, edit ? "edit_selected_note" : "add_note"));
    EXPECT_EQ(note_input()->toPlainText(), c.input_after);
    EXPECT_EQ(stored_rows(), before);
    EXPECT_EQ(shown_rows(), stored_rows()) << "the list shows a note the file does not hold";
    EXPECT_TRUE(dialogs->shown_of({Kind::Warning, Kind::Error}).empty());
}

const char* const no_rules = "SELECT 1";
const char* const edits_aborted =
    "CREATE TRIGGER no_edits BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'только чтение'); END;";
const char* const edits_ignored = "CREATE TRIGGER no_edits BEFORE UPDATE ON notes BEGIN SELECT RAISE(IGNORE); END;";
const char* const adds_ignored = "CREATE TRIGGER no_adds BEFORE INSERT ON notes BEGIN SELECT RAISE(IGNORE); END;";

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptOut,
    testing::Values(KeptOutCase{"edit_past_a_lock", no_rules, true, "edit_button", "", "Купить кефир"},
                    KeptOutCase{"edit_past_a_lock_with_a_draft", no_rules, true, "edit_button", "черновик",
                                "черновик\nКупить кефир"},
                    KeptOutCase{"edit_aborted_by_a_trigger", edits_aborted, false, "edit_button", "", "Купить кефир"},
                    KeptOutCase{"edit_ignored_by_a_trigger", edits_ignored, false, "edit_button", "", "Купить кефир"},
                    KeptOutCase{"add_past_a_lock", no_rules, true, "add_button", "новая", "новая"},
                    KeptOutCase{"add_ignored_by_a_trigger", adds_ignored, false, "add_button", "новая", "новая"}),
    [](const testing::TestParamInfo<KeptOutCase>& param_info) { return std::string(param_info.param.name); });

// A notebook another tool made with its texts in UTF-16: shown, searched, edited and added to as
// the same notebook in UTF-8 would be.
TEST_F(OtherProgramsNotes, AUtf16NotebookWorksLikeAnyOther) {
    another_program(home.notebook(), std::string("PRAGMA encoding = 'UTF-16le';") + notebook_statements::create_table +
                                         ";" + notebook_statements::create_index + ";" +
                                         notebook_statements::create_triggers +
                                         "INSERT INTO notes (date, note) VALUES ('2024-01-01 10:00:00', 'Купить "
                                         "молоко'), ('2024-01-02 10:00:00', 'Позвонить маме');");
    start();
    EXPECT_EQ(shown_texts(), (Texts{"Позвонить маме", "Купить молоко"}));
    type_text(search_field(), "мол");
    EXPECT_EQ(shown_texts(), (Texts{"Купить молоко"}));

    select_rows({0});
    dialogs->text_answers.emplace_back(QString("Купить кефир"));
    app->edit_selected_note();
    note_input()->setPlainText("Новая заметка");
    app->add_note();
    EXPECT_TRUE(dialogs->shown_of({Kind::Warning, Kind::Error}).empty());
    EXPECT_EQ(shown_texts(), (Texts{"Новая заметка", "Позвонить маме", "Купить кефир"}));
    EXPECT_EQ(shown_rows(), stored_rows());
    EXPECT_EQ(integrity_of(home.notebook()), "ok");
}

// Notes another program stored before the file had an index are found, edited and deleted.
TEST_F(OtherProgramsNotes, NotesStoredBeforeAnyIndexAreFoundEditedAndDeleted) {
    another_program(home.notebook(), std::string(notebook_statements::create_table) +
                                         "; INSERT INTO notes (date, note) VALUES ('2024-01-01 10:00:00', 'Купить "
                                         "молоко'), ('2024-01-02 10:00:00', 'молоко и хлеб');");
    start();
    type_text(search_field(), "мол");
    ASSERT_EQ(shown_texts(), (Texts{"молоко и хлеб", "Купить молоко"}));

    select_rows({1});
    dialogs->text_answers.emplace_back(QString("Купить кефир"));
    app->edit_selected_note();
    select_rows({0});
    dialogs->yes_no_answers.push_back(true);
    app->delete_selected_note();
    EXPECT_TRUE(dialogs->shown_of({Kind::Warning, Kind::Error}).empty());
    EXPECT_EQ(shown_texts(), (Texts{"Купить кефир"}));
    EXPECT_EQ(shown_rows(), stored_rows());
    EXPECT_EQ(integrity_of(home.notebook()), "ok");
}

// A note or a date of a million characters, from another program: each cell and the note's tool
// tip hold no more than a screen can show, with "…" where the text goes on. The short note beside
// them is shown whole.
// The texts are made when the case runs, not when it is registered: every process of the test
// program registers every case, and most of them run one other test.
struct HugeCase {
    const char* name;
    std::string (*note)();
    std::string (*date)();

    friend void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }
};

class HugeText : public NotebookFixture, public testing::WithParamInterface<HugeCase> {};

TEST_P(HugeText, IsShownNoFurtherThanAScreenCanShow) {
    const std::string note = GetParam().note();
    const std::string date = GetParam().date();
    store({{date, note}, {"2024-01-01 10:00:00", "короткая"}});
    start();
    const ScreenText screen = screen_text(QApplication::font(), QToolTip::font());
    const TextLimit capacity = cell_limit(screen);
    const QAbstractItemModel* model = tree()->model();
    const int huge_row = 0; // its date is the newer
    for (const int column : {NoteListModel::DateColumn, NoteListModel::NoteColumn}) {
        const std::size_t stored_length = column == NoteListModel::DateColumn ? date.size() : note.size();
        const QString shown = cell(huge_row, static_cast<NoteListModel::Column>(column));
        if (stored_length < 1000) {
            EXPECT_FALSE(shown.endsWith(QChar(0x2026))) << column;
            continue;
        }
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << column;
        EXPECT_LE(static_cast<std::size_t>(shown.size()), capacity.characters + 1) << column;
        EXPECT_LE(static_cast<std::size_t>(shown.count(u'\n')), capacity.lines) << column;
        for (const QString& line : shown.split(u'\n')) {
            EXPECT_LE(static_cast<std::size_t>(line.size()), capacity.line_length + 1) << column;
        }
    }
    EXPECT_EQ(cell(1 - huge_row, NoteListModel::NoteColumn), "короткая");
    // The tool tip of a text longer than the notebook's own notes holds at most 24 lines of 70
    // characters, line breaks and wrapped lines alike.
    const QString tool_tip = model->index(huge_row, NoteListModel::NoteColumn).data(Qt::ToolTipRole).toString();
    QTextDocument tip;
    tip.setHtml(tool_tip);
    // Without the breaks the tip allows inside long words, and the line the table adds around it.
    const QString tip_text = tip.toPlainText().remove(QChar(0x200B)).trimmed();
    EXPECT_LE(tip_text.count(u'\n'), 24 - 1);
    EXPECT_LE(tip_text.size(), 24 * 70 + 1);
    EXPECT_EQ(tool_tip.contains(QChar(0x2026)), note.size() >= 1000);

    // Painting and the search's marks go over what is shown only.
    window->resize(640, 480);
    window->show();
    tree()->viewport()->repaint();
    type_text(search_field(), "мол");
    tree()->viewport()->repaint();
    EXPECT_EQ(shown_rows().size(), note.starts_with("молния") ? 1U : 0U);
}

std::string repeated_to_bytes(const std::string& piece, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) {
        out += piece;
    }
    return out;
}

std::string usual_date() {
    return "2024-02-01 10:00:00";
}

INSTANTIATE_TEST_SUITE_P(
    OtherPrograms, HugeText,
    testing::Values(
        HugeCase{"note_of_words", [] { return repeated_to_bytes("молния над морем ", 1'000'000); }, usual_date},
        HugeCase{"note_without_a_space", [] { return repeated_to_bytes("ж", 1'000'000); }, usual_date},
        HugeCase{"note_of_line_breaks", [] { return repeated_to_bytes("молния\n", 1'000'000); }, usual_date},
        HugeCase{"date", [] { return std::string("обычная"); },
                 [] { return "2024-02-01 " + repeated_to_bytes("9", 1'000'000); }}),
    [](const testing::TestParamInfo<HugeCase>& param_info) { return std::string(param_info.param.name); });

} // namespace
