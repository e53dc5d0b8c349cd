#include "failure_report.h"
#include "note_text_rules.h"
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

const QString error_title = "Ошибка";
const QString empty_warning = "Заметка не может быть пустой!";
const QString too_long_warning = "Заметка не может превышать 255 символов!";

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
    const char* name;
    NoteTextRule rule; // add: typed into the input and added; edit: confirmed in the edit prompt
    QString entered;
    std::optional<QString> stored; // what the file holds afterwards; nothing: unchanged
    QString warning;               // empty: no warning
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class AddEditRules : public NotebookFixture, public testing::WithParamInterface<RuleCase> {};

TEST_P(AddEditRules, StoreMeasureAndWarnAsTheActionRequires) {
    const RuleCase& c = GetParam();
    const bool edit = c.rule.action == edit_note_rule.action;
    const std::string original = "исходная заметка";
    const std::string original_date = "2024-01-01 10:00:00";
    if (edit) {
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

    const std::vector<NoteRow> rows = stored_rows();
    if (edit) {
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].date, original_date);
        EXPECT_EQ(QString::fromStdString(rows[0].note), c.stored.value_or(QString::fromStdString(original)));
    } else if (c.stored) {
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(QString::fromStdString(rows[0].note), *c.stored);
        EXPECT_TRUE(note_input()->toPlainText().isEmpty());
    } else {
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(note_input()->document()->toRawText(), QString(c.entered).replace('\n', QChar::ParagraphSeparator))
            << "the input keeps its text";
    }
    EXPECT_EQ(shown_rows(), rows);

    const auto warnings = std::count_if(dialogs->shown.begin(), dialogs->shown.end(),
                                        [](const ScriptedDialogs::Shown& s) { return s.kind == "warn"; });
    if (c.warning.isEmpty()) {
        EXPECT_EQ(warnings, 0);
    } else {
        ASSERT_EQ(warnings, 1);
        EXPECT_EQ(dialogs->shown.back().title, error_title);
        EXPECT_EQ(dialogs->shown.back().message, c.warning);
    }
}

const int limit = static_cast<int>(text_rules::max_note_length);
const QString letters255 = repeated("ж", limit);
const QString emoji255 = repeated("😀", limit);

INSTANTIATE_TEST_SUITE_P(
    Table, AddEditRules,
    testing::Values(
        RuleCase{"add_empty", add_note_rule, "", std::nullopt, empty_warning},
        RuleCase{"add_blank", add_note_rule, " \n\t\u3000\u00A0 \n", std::nullopt, empty_warning},
        RuleCase{"add_trims_and_measures_trimmed", add_note_rule, "  \n" + letters255 + " \n\n", letters255, ""},
        RuleCase{"add_256_after_trimming", add_note_rule, " " + repeated("a", 256) + " ", std::nullopt,
                 too_long_warning},
        RuleCase{"add_255_emoji", add_note_rule, emoji255, emoji255, ""},
        RuleCase{"add_keeps_no_break_spaces", add_note_rule, "10\u00A0000 рублей", "10\u00A0000 рублей", ""},
        RuleCase{"add_keeps_inner_line_breaks", add_note_rule, "\nстрока 1\n\nстрока 2\n", "строка 1\n\nстрока 2", ""},
        RuleCase{"edit_empty_is_silent", edit_note_rule, "", std::nullopt, ""},
        RuleCase{"edit_blank_is_silent", edit_note_rule, "  \t\u2003 ", std::nullopt, ""},
        RuleCase{"edit_keeps_surrounding_spaces", edit_note_rule, "  с пробелами  ", "  с пробелами  ", ""},
        RuleCase{"edit_measures_as_entered", edit_note_rule, repeated("a", 250) + repeated(" ", 10), std::nullopt,
                 too_long_warning},
        RuleCase{"edit_255_cyrillic", edit_note_rule, letters255, letters255, ""},
        RuleCase{"edit_256_emoji", edit_note_rule, emoji255 + "😀", std::nullopt, too_long_warning}),
    [](const testing::TestParamInfo<RuleCase>& case_info) { return std::string(case_info.param.name); });

// Every action in the rule table takes a note of exactly the limit and refuses one code point more.
TEST_F(NoteActions, EveryActionSharesTheLengthLimit) {
    ASSERT_EQ(too_long_warning, too_long_note_message());
    for (const NoteTextRule& rule : note_text_rules) {
        SCOPED_TRACE(rule.action);
        for (const int length : {limit, limit + 1}) {
            const QString text = repeated("ю", length);
            store({{"2024-01-01 10:00:00", "исходная"}});
            start();
            if (rule.action == edit_note_rule.action) {
                select_rows({0});
                dialogs->text_answers.emplace_back(text);
                app->edit_selected_note();
            } else {
                note_input()->setPlainText(text);
                app->add_note();
            }
            const bool taken = length <= limit;
            EXPECT_EQ(shown_texts().front(), taken ? text.toStdString() : "исходная") << length;
            EXPECT_EQ(dialogs->messages("warn"),
                      taken ? std::vector<QString>{} : std::vector<QString>{too_long_warning});
            std::filesystem::remove(home.notebook());
        }
    }
}

TEST_F(NoteActions, EditCancelledChangesNothingAndShowsNothing) {
    store({{"2024-01-01 10:00:00", "как было"}});
    start();
    select_rows({0});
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

    std::vector<QString> warnings;
    for (const auto& shown : dialogs->shown) {
        if (shown.kind == "warn") {
            EXPECT_EQ(shown.title, error_title);
            warnings.push_back(shown.message);
        }
    }
    EXPECT_EQ(warnings, (std::vector<QString>{"Выберите заметку для редактирования!", "Выберите заметку для удаления!",
                                              "Выберите заметку для редактирования!"}));
}

TEST_F(NoteActions, SeveralSelectedRowsActOnTheTopmostOnly) {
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

    select_rows({2, 0});
    dialogs->yes_no_answers.push_back(true);
    app->delete_selected_note();
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"b2", "c", "d"}));
}

TEST_F(NoteActions, DeleteAsksAndKeepsTheOtherIds) {
    store({{"2024-01-01 10:00:00", "первая"}, {"2024-01-02 10:00:00", "вторая"}, {"2024-01-03 10:00:00", "третья"}});
    start();
    select_rows({1});
    dialogs->yes_no_answers.push_back(false);
    app->delete_selected_note();
    EXPECT_EQ(stored_rows().size(), 3U);
    ASSERT_EQ(dialogs->shown.size(), 1U);
    EXPECT_EQ(dialogs->shown[0].title, "Подтверждение");
    EXPECT_EQ(dialogs->shown[0].message, "Удалить выбранную заметку?");

    dialogs->yes_no_answers.push_back(true);
    app->delete_selected_note();
    EXPECT_EQ(shown_rows(),
              (std::vector<NoteRow>{{3, "2024-01-03 10:00:00", "третья"}, {1, "2024-01-01 10:00:00", "первая"}}));
    EXPECT_EQ(shown_rows(), stored_rows());
    search_field()->setText("вторая");
    EXPECT_TRUE(shown_rows().empty());
}

TEST_F(NoteActions, EditConfirmedUnchangedWritesBackAndKeepsTheDate) {
    store({{"2024-01-01 10:00:00", "строка 1\nстрока 2"}});
    start();
    select_rows({0});
    QSignalSpy refills(tree()->model(), &QAbstractItemModel::modelReset);
    dialogs->text_answers.emplace_back(QString("строка 1\nстрока 2"));
    app->edit_selected_note();
    EXPECT_EQ(refills.count(), 1);
    EXPECT_EQ(stored_rows(), (std::vector<NoteRow>{{1, "2024-01-01 10:00:00", "строка 1\nстрока 2"}}));
}

TEST_F(NoteActions, AddingDuringASearchShowsAllNotesAndKeepsTheSearchText) {
    store({{"2024-01-01 10:00:00", "купить молоко"}, {"2024-01-02 10:00:00", "позвонить маме"}});
    start();
    type_text(search_field(), "молоко");
    ASSERT_EQ(shown_texts(), (std::vector<std::string>{"купить молоко"}));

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
    QWidget* window = widget->window();
    QTest::mouseDClick(window->windowHandle(), button, {}, widget->mapTo(window, position));
}

TEST_F(NoteActions, DoubleClickEditsTheRowUnderThePointerOrTheStandingSelection) {
    store({{"2024-01-01 10:00:00", "нижняя"}, {"2024-01-02 10:00:00", "верхняя"}});
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    const QPoint on_second_row = tree()->visualRect(tree()->model()->index(1, NoteListModel::NoteColumn)).center();
    dialogs->text_answers.emplace_back(std::nullopt);
    double_click(tree()->viewport(), on_second_row);
    ASSERT_EQ(dialogs->shown.size(), 1U);
    EXPECT_EQ(dialogs->shown[0].kind, "text");
    EXPECT_EQ(dialogs->shown[0].initial, "нижняя");

    // On the headings it acts on the selection that stands.
    dialogs->text_answers.emplace_back(std::nullopt);
    double_click(tree()->header()->viewport(), QPoint(20, 5));
    ASSERT_EQ(dialogs->shown.size(), 2U);
    EXPECT_EQ(dialogs->shown[1].kind, "text");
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
    start();
    note_input()->setPlainText("не сохранится сразу");
    QSignalSpy refills(tree()->model(), &QAbstractItemModel::modelReset);

    std::string errors;
    {
        SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN IMMEDIATE"); // another program holds the write lock past the 5 s wait
        StderrCapture capture;
        QTest::mouseClick(button("add_button"), Qt::LeftButton);
        errors = capture.text();
        other.exec("ROLLBACK");
    }
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(reports_failure(errors, "add_note", SQLITE_BUSY));
    EXPECT_EQ(note_input()->toPlainText(), "не сохранится сразу");
    EXPECT_EQ(refills.count(), 0);
    EXPECT_TRUE(dialogs->shown.empty());

    QTest::mouseClick(button("add_button"), Qt::LeftButton);
    EXPECT_EQ(stored_rows().size(), 2U);
    EXPECT_EQ(shown_texts().front(), "не сохранится сразу");
    EXPECT_TRUE(note_input()->toPlainText().isEmpty());
}

} // namespace
