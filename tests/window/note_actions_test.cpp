/*
 * Runs adding, editing, deleting, clearing and double clicking against a notebook file, and checks
 * after each what the file holds, what the list shows and which dialogs appeared. Answers to
 * dialogs are queued before the action that asks for them, since the action opens its dialog and
 * finishes within the one call. Notes are stored before start() and listed newest first, so row 0
 * is the latest date. Some tests call the action directly, others go through the buttons and the
 * mouse. The length and blank-text rules run from one table of cases; the rest are single
 * scenarios, among them a locked database.
 */
#include "app/note_text_rules.h"
#include "failure_report.h"
#include "file_bytes.h"
#include "notebook_fixture.h"
#include "stderr_capture.h"
#include "text_rules.h"
#include "typing.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <SQLiteCpp/Database.h>
#include <filesystem>
#include <sqlite3.h>
#include <thread>

namespace {

using NoteActions = NotebookFixture;

// Dialogs are compared word for word with these texts, so a change of wording in the program has
// to be made here too.
const QString error_title = "Ошибка";
const QString empty_warning = "Заметка не может быть пустой!";
const QString too_long_warning = "Заметка не может превышать 255 символов!";

// A piece is a string because one visible character can take several units: "😀" is two in UTF-16,
// which QString's own fill constructor cannot repeat.
QString repeated(const QString& piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Adding and editing share the length limit but differ in what they store, what they measure,
// and how they treat blank text.
struct RuleCase {
    // This becomes the last part of the test's name, so it must be unique among the cases and hold
    // nothing but letters, digits and underscores.
    std::string name;
    NoteTextRule rule; // add: typed into the input and added; edit: confirmed in the edit prompt
    QString entered;
    std::optional<QString> stored; // what the file holds afterwards; nothing: unchanged
    QString warning;               // empty: no warning
};

// GoogleTest finds this by its name and prints the case's name in a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class AddEditRules : public NotebookFixture, public testing::WithParamInterface<RuleCase> {};

TEST_P(AddEditRules, StoreMeasureAndWarnAsTheActionRequires) {
    const RuleCase& c = GetParam();
    // An action other than the edit's takes the add branches below. An action new to the rule
    // table would therefore be run as an add until it gets a branch of its own.
    const bool edit = c.rule.action == edit_note_rule.action;
    const std::string original = "исходная заметка";
    const std::string original_date = "2024-01-01 10:00:00";
    if (edit) {
        // An add starts from an empty notebook, so the single row expected afterwards can only be
        // the added note.
        store({{original_date, original}});
    }
    start();

    if (edit) {
        select_rows({0});
        dialogs->text_answers.emplace_back(c.entered);
        app->edit_selected_note();
    } else {
        note_input()->setPlainText(c.entered);
        app->add_note();
    }

    // The edit's prompt, then the rule's warning, if any: nothing else.
    ShownDialogs expected_dialogs;
    if (edit) {
        expected_dialogs.push_back(
            {Kind::Prompt, "Редактировать заметку", "Введите новую заметку:", QString::fromStdString(original)});
    }
    if (!c.warning.isEmpty()) {
        expected_dialogs.push_back({Kind::Warning, error_title, c.warning, {}});
    }
    EXPECT_EQ(dialogs->shown, expected_dialogs);

    const std::vector<NoteRow> rows = stored_rows();
    if (edit) {
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].date, original_date);
        // With nothing expected to be stored, the note must still be the original. The date is
        // compared in either case, because an edit must not move the note in the list.
        EXPECT_EQ(QString::fromStdString(rows[0].note), c.stored.value_or(QString::fromStdString(original)));
    } else if (c.stored) {
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(QString::fromStdString(rows[0].note), *c.stored);
        // The input is emptied once the note is stored. A refused note stays there, as the other
        // branch checks, so that the user can shorten it.
        EXPECT_TRUE(note_input()->toPlainText().isEmpty());
    } else {
        EXPECT_TRUE(rows.empty());
        // The raw text is compared because toPlainText() would turn no-break spaces into plain
        // ones, and the blank case contains one. In raw form the document separates its lines with
        // paragraph separators, hence the replacement.
        EXPECT_EQ(note_input()->document()->toRawText(), QString(c.entered).replace('\n', QChar::ParagraphSeparator))
            << "the input keeps its text";
    }
    // The list must agree with the file after a refusal as well as after a change.
    EXPECT_EQ(shown_rows(), rows);
}

// Taken from the program's own constant, so the cases built on it follow a new limit. The cases
// that spell out 256 or 250 and the number in the warning's text do not.
const int limit = static_cast<int>(text_rules::max_note_length);
const QString letters255 = repeated("ж", limit);
// 255 of these are 510 UTF-16 units and 1020 bytes of UTF-8. Their being accepted shows that the
// limit counts code points.
const QString emoji255 = repeated("😀", limit);

// Adding trims first and then measures: 255 letters inside blanks are stored as 255. Editing
// measures what was entered: 250 letters and 10 spaces make 260 and are refused, although trimming
// would leave 250. The strings used here are built at start-up in the order they are declared, so
// they have to stay above this table.
const std::vector<RuleCase> rule_cases = {
    RuleCase{"add_empty", add_note_rule, "", std::nullopt, empty_warning},
    RuleCase{"add_blank", add_note_rule, " \n\t\u3000\u00A0 \n", std::nullopt, empty_warning},
    RuleCase{"add_trims_and_measures_trimmed", add_note_rule, "  \n" + letters255 + " \n\n", letters255, ""},
    RuleCase{"add_256_after_trimming", add_note_rule, " " + repeated("a", 256) + " ", std::nullopt, too_long_warning},
    RuleCase{"add_255_emoji", add_note_rule, emoji255, emoji255, ""},
    RuleCase{"add_keeps_no_break_spaces", add_note_rule, "10\u00A0000 рублей", "10\u00A0000 рублей", ""},
    RuleCase{"add_keeps_inner_line_breaks", add_note_rule, "\nстрока 1\n\nстрока 2\n", "строка 1\n\nстрока 2", ""},
    RuleCase{"edit_empty_is_silent", edit_note_rule, "", std::nullopt, ""},
    RuleCase{"edit_blank_is_silent", edit_note_rule, "  \t\u2003 ", std::nullopt, ""},
    RuleCase{"edit_keeps_surrounding_spaces", edit_note_rule, "  с пробелами  ", "  с пробелами  ", ""},
    RuleCase{"edit_measures_as_entered", edit_note_rule, repeated("a", 250) + repeated(" ", 10), std::nullopt,
             too_long_warning},
    RuleCase{"edit_255_cyrillic", edit_note_rule, letters255, letters255, ""},
    RuleCase{"edit_256_emoji", edit_note_rule, emoji255 + "😀", std::nullopt, too_long_warning},
};

// The table, and for every action in the program's rule table a note of exactly the limit, which it
// takes, and one of a code point more, which it refuses.
std::vector<RuleCase> rule_cases_and_every_actions_limit() {
    std::vector<RuleCase> cases = rule_cases;
    for (const NoteTextRule& rule : note_text_rules) {
        // The action's name goes into the test's name, so an action must be a valid piece of an
        // identifier.
        cases.push_back(
            {std::string(rule.action) + "_exactly_the_limit", rule, repeated("ю", limit), repeated("ю", limit), ""});
        cases.push_back({std::string(rule.action) + "_one_over_the_limit", rule, repeated("ю", limit + 1), std::nullopt,
                         too_long_warning});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, AddEditRules, testing::ValuesIn(rule_cases_and_every_actions_limit()),
                         [](const testing::TestParamInfo<RuleCase>& case_info) { return case_info.param.name; });

TEST_F(NoteActions, EditCancelledChangesNothingAndShowsNothing) {
    store({{"2024-01-01 10:00:00", "как было"}});
    start();
    select_rows({0});
    // No value stands for a cancelled prompt. An empty string would be a confirmed blank text,
    // which the table of rules covers.
    dialogs->text_answers.emplace_back(std::nullopt);
    app->edit_selected_note();
    EXPECT_EQ(stored_rows()[0].note, "как было");
    ASSERT_EQ(dialogs->shown.size(), 1U);
    EXPECT_EQ(dialogs->shown[0].title, "Редактировать заметку");
    EXPECT_EQ(dialogs->shown[0].message, "Введите новую заметку:");
    EXPECT_EQ(dialogs->shown[0].initial, "как было");
}

TEST_F(NoteActions, NothingSelectedWarnsForEditAndDeleteAlsoRightAfterARefill) {
    store({{"2024-01-01 10:00:00", "одна"}});
    start();
    app->edit_selected_note();
    app->delete_selected_note();
    select_rows({0});
    dialogs->text_answers.emplace_back(QString("другая"));
    app->edit_selected_note(); // refills the list, which clears the selection
    app->edit_selected_note();

    // The edit that succeeds in between shows a prompt and no warning, so three warnings remain,
    // in the order of the calls.
    EXPECT_EQ(dialogs->shown_of({Kind::Warning}),
              (ShownDialogs{{Kind::Warning, error_title, "Выберите заметку для редактирования!", {}},
                            {Kind::Warning, error_title, "Выберите заметку для удаления!", {}},
                            {Kind::Warning, error_title, "Выберите заметку для редактирования!", {}}}));
}

TEST_F(NoteActions, SeveralSelectedRowsActOnTheTopmostOnly) {
    // Stored oldest first, so the list reads a, b, c, d from row 0 down.
    store({{"2024-01-01 10:00:00", "d"},
           {"2024-01-02 10:00:00", "c"},
           {"2024-01-03 10:00:00", "b"},
           {"2024-01-04 10:00:00", "a"}});
    start();
    select_rows({3, 1, 2}); // selected bottom-up: the topmost is still row 1
    dialogs->text_answers.emplace_back(QString("b2"));
    app->edit_selected_note();
    EXPECT_EQ(dialogs->shown.back().initial, "b");
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"a", "b2", "c", "d"}));

    // After the edit's refill the rows are a, b2, c, d. Rows 2 and 0 are selected in that order,
    // and the note deleted is "a" in row 0.
    select_rows({2, 0});
    dialogs->yes_no_answers.push_back(true);
    app->delete_selected_note();
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"b2", "c", "d"}));
}

TEST_F(NoteActions, DeleteAsksAndKeepsTheOtherIds) {
    store({{"2024-01-01 10:00:00", "первая"}, {"2024-01-02 10:00:00", "вторая"}, {"2024-01-03 10:00:00", "третья"}});
    start();
    select_rows({1});
    // The refusal must leave all three notes in place. It leaves the selection too, so the second
    // delete below needs no new one.
    dialogs->yes_no_answers.push_back(false);
    app->delete_selected_note();
    EXPECT_EQ(stored_rows().size(), 3U);
    ASSERT_EQ(dialogs->shown.size(), 1U);
    EXPECT_EQ(dialogs->shown[0].title, "Подтверждение");
    EXPECT_EQ(dialogs->shown[0].message, "Удалить выбранную заметку?");

    dialogs->yes_no_answers.push_back(true);
    app->delete_selected_note();
    // The middle note had id 2. The others keep 3 and 1 and are not renumbered.
    EXPECT_EQ(shown_rows(),
              (std::vector<NoteRow>{{3, "2024-01-03 10:00:00", "третья"}, {1, "2024-01-01 10:00:00", "первая"}}));
    EXPECT_EQ(shown_rows(), stored_rows());
    // The deleted note must be gone from the search as well as from the list.
    search_field()->setText("вторая");
    EXPECT_TRUE(shown_rows().empty());
}

// Confirmed unchanged, an edit writes nothing, as if cancelled: not even a note whose stored bytes
// the prompt could only show replaced (another program's text in another encoding) changes.
struct UnchangedCase {
    const char* name;
    // This is pasted into the INSERT statement as an expression, which lets a case store a line
    // break or raw bytes that are not valid UTF-8.
    const char* stored_as; // the note's value, as SQL

    friend void PrintTo(const UnchangedCase& c, std::ostream* os) { *os << c.name; }
};

class EditConfirmedUnchanged : public NotebookFixture, public testing::WithParamInterface<UnchangedCase> {};

TEST_P(EditConfirmedUnchanged, WritesNothing) {
    {
        // The block closes this connection before the file's bytes are read and before the program
        // opens the notebook.
        NotebookDatabase db(home.notebook().string());
        db.create_database();
        db.connection().exec(std::string("INSERT INTO notes (date, note) VALUES ('2024-01-01 10:00:00', ") +
                             GetParam().stored_as + ")");
    }
    // Taken before start(), so opening the notebook must leave the file as it is too.
    const std::string bytes_before = file_bytes(home.notebook());
    start();
    select_rows({0});
    // The answer is the text as the cell shows it. For bytes that are not UTF-8 it holds
    // replacement characters and differs from what is stored, so the edit has to compare with what
    // the prompt showed, or it would save the replacements.
    const QString shown = cell(0, NoteListModel::NoteColumn);
    // Created after start(), so the first filling of the list is not counted.
    QSignalSpy refills(tree()->model(), &QAbstractItemModel::modelReset);
    dialogs->text_answers.emplace_back(shown);
    app->edit_selected_note();

    EXPECT_EQ(dialogs->shown_of({Kind::Prompt}).at(0).initial, shown);
    EXPECT_TRUE(dialogs->shown_of({Kind::Warning, Kind::Error}).empty());
    EXPECT_EQ(refills.count(), 0);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
    EXPECT_TRUE(file_bytes(home.notebook()) == bytes_before) << "the file was written";
}

INSTANTIATE_TEST_SUITE_P(Notes, EditConfirmedUnchanged,
                         testing::Values(UnchangedCase{"multi_line", "'строка 1' || char(10) || 'строка 2'"},
                                         // «Мол», a byte that is no UTF-8, then «o».
                                         UnchangedCase{"not_utf8", "CAST(x'd09cd0bed0bbff6f' AS TEXT)"},
                                         UnchangedCase{"latin1", "CAST(x'4b61666665652066fc7220c46e6e6521' AS TEXT)"}),
                         [](const testing::TestParamInfo<UnchangedCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

TEST_F(NoteActions, AddingDuringASearchShowsAllNotesAndKeepsTheSearchText) {
    store({{"2024-01-01 10:00:00", "купить молоко"}, {"2024-01-02 10:00:00", "позвонить маме"}});
    start();
    type_text(search_field(), "молоко");
    ASSERT_EQ(shown_texts(), (std::vector<std::string>{"купить молоко"}));

    // The new note lacks the searched word, so a list still filtered by "молоко" would hide it.
    note_input()->setPlainText("новая заметка");
    app->add_note();
    EXPECT_TRUE(note_input()->toPlainText().isEmpty());
    EXPECT_EQ(search_field()->text(), "молоко");
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"новая заметка", "позвонить маме", "купить молоко"}));
}

TEST_F(NoteActions, ClearEmptiesBothFieldsAndShowsAllNotes) {
    store({{"2024-01-01 10:00:00", "купить молоко"}, {"2024-01-02 10:00:00", "позвонить маме"}});
    start();
    type_text(search_field(), "мам");
    note_input()->setPlainText("черновик");
    ASSERT_EQ(shown_texts().size(), 1U);

    QTest::mouseClick(button("clear_button"), Qt::LeftButton);
    EXPECT_TRUE(note_input()->toPlainText().isEmpty());
    EXPECT_TRUE(search_field()->text().isEmpty());
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"позвонить маме", "купить молоко"}));
}

// A double click as the window system delivers it: press, release, press, release, which Qt turns
// into a press followed by a double-click event.
void double_click(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton) {
    // The events go to the native window and Qt finds the widget under the point itself, as with a
    // real mouse. The window must have been shown first, since its handle does not exist before
    // that.
    QWidget* window = widget->window();
    QTest::mouseDClick(window->windowHandle(), button, {}, widget->mapTo(window, position));
}

TEST_F(NoteActions, DoubleClickEditsTheRowUnderThePointerOrTheStandingSelection) {
    store({{"2024-01-01 10:00:00", "нижняя"}, {"2024-01-02 10:00:00", "верхняя"}});
    start();
    window->show();
    // Positions of rows and the delivery of clicks can be relied on once the window is on the
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    const QPoint on_second_row = tree()->visualRect(tree()->model()->index(1, NoteListModel::NoteColumn)).center();
    // Cancelling matters here: a stored edit would refill the list and clear the selection, and
    // the double click on the headings below needs row 1 still selected.
    dialogs->text_answers.emplace_back(std::nullopt);
    double_click(tree()->viewport(), on_second_row);
    ASSERT_EQ(dialogs->shown.size(), 1U);
    EXPECT_EQ(dialogs->shown[0].kind, Kind::Prompt);
    EXPECT_EQ(dialogs->shown[0].initial, "нижняя");

    // On the headings it acts on the selection that stands.
    dialogs->text_answers.emplace_back(std::nullopt);
    double_click(tree()->header()->viewport(), QPoint(20, 5));
    ASSERT_EQ(dialogs->shown.size(), 2U);
    EXPECT_EQ(dialogs->shown[1].kind, Kind::Prompt);
    EXPECT_EQ(dialogs->shown[1].initial, "нижняя");

    // The right button does nothing.
    double_click(tree()->viewport(), on_second_row, Qt::RightButton);
    EXPECT_EQ(dialogs->shown.size(), 2U);

    // A press on the empty space below the rows clears the selection, as in any list of the
    // toolkit, so a double click there finds nothing to edit.
    double_click(tree()->viewport(), QPoint(20, tree()->viewport()->height() - 5));
    ASSERT_EQ(dialogs->shown.size(), 3U);
    EXPECT_EQ(dialogs->shown[2].message, "Выберите заметку для редактирования!");
}

TEST_F(NoteActions, ADatabaseFailureAbandonsTheActionAndTheNextOneWorks) {
    store({{"2024-01-01 10:00:00", "уже есть"}});
    // Set before start(), so that the failing add gives up after a fifth of a second.
    busy_wait_ms = 200; // the lock below outlasts any wait
    start();
    note_input()->setPlainText("не сохранится сразу");
    QSignalSpy refills(tree()->model(), &QAbstractItemModel::modelReset);

    std::string errors;
    {
        SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE);
        // IMMEDIATE takes the write lock at once, without changing anything. The program can still
        // read the notebook, but its add has to wait and then fails.
        other.exec("BEGIN IMMEDIATE"); // another program holds the write lock past the wait
        StderrCapture capture;
        QTest::mouseClick(button("add_button"), Qt::LeftButton);
        // Read before the lock is released, so the report belongs to the failed add alone.
        errors = capture.text();
        other.exec("ROLLBACK");
    }
    EXPECT_TRUE(reports_failure(errors, "add_note", SQLITE_BUSY));
    // The text stays in the input and the list is not refilled, so the user can simply try again.
    EXPECT_EQ(note_input()->toPlainText(), "не сохранится сразу");
    EXPECT_EQ(refills.count(), 0);
    EXPECT_TRUE(dialogs->shown.empty());

    // The same click without typing anything again: the lock is gone, and the kept text is stored
    // as the newest note, at the top of the list.
    QTest::mouseClick(button("add_button"), Qt::LeftButton);
    EXPECT_EQ(stored_rows().size(), 2U);
    EXPECT_EQ(shown_texts().front(), "не сохранится сразу");
    EXPECT_TRUE(note_input()->toPlainText().isEmpty());
}

} // namespace
