// What a screen reader is told about the window, recorded on the offscreen platform without a
// display or a bus: the search field's text, attributes and selection as it reads them, what it
// hears after a search and after each change to a note, and which row the list's buttons act on
// when the keyboard enters the list.
#include "notebook_fixture.h"
#include "screen_reader_recorder.h"
#include "typing.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <functional>

namespace {

using Heard = ScreenReaderRecorder::Heard;
using HeardList = std::vector<Heard>;

class ScreenReader : public NotebookFixture {
protected:
    void SetUp() override {
        store({{"2024-01-01 10:00:00", "Купить молоко"},
               {"2024-01-02 10:00:00", "Мокрый снег"},
               {"2024-01-03 10:00:00", "молния над морем"}});
        start();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        recorder = std::make_unique<ScreenReaderRecorder>();
    }

    void TearDown() override {
        recorder.reset();
        NotebookFixture::TearDown();
    }

    // What a screen reader heard once the list has settled: the program speaks after a pause in
    // typing or after an action, and once no count is pending, nothing more is to come.
    HeardList heard_once_settled() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !app->announcement_pending(); }, 10'000))
            << "the count is still pending";
        return recorder->heard();
    }

    std::unique_ptr<ScreenReaderRecorder> recorder;
};

// The field's own account of its text: one run of attributes over the whole text at every offset
// (the cursor's, -2, and the end's, -1, included), the selection where the field has it.
struct FieldCase {
    const char* name;
    QString text;
    int selection_start; // -1: nothing selected
    int selection_length;
};

TEST_F(ScreenReader, TheSearchFieldIsReadWholeWithItsSelection) {
    const FieldCase cases[] = {
        {"empty", "", -1, 0},
        {"one word, cursor at the end", "мол", -1, 0},
        {"one word, all selected", "мол", 0, 3},
        {"two words, the second selected", "молоко купить", 7, 6},
        {"spaces around, a middle part selected", "  мол  ", 1, 3},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        search_field()->setText(c.text);
        if (c.selection_start >= 0) {
            search_field()->setSelection(c.selection_start, c.selection_length);
        }
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(search_field());
        ASSERT_NE(field, nullptr);
        QAccessibleTextInterface* text = field->textInterface();
        ASSERT_NE(text, nullptr) << "the field offers no text interface";
        const auto length = static_cast<int>(c.text.size());

        EXPECT_EQ(field->text(QAccessible::Value), c.text);
        EXPECT_EQ(text->characterCount(), length);
        EXPECT_EQ(text->text(0, length), c.text);

        std::vector<int> offsets{-2, -1};
        for (int offset = 0; offset <= length; ++offset) {
            offsets.push_back(offset);
        }
        for (const int offset : offsets) {
            int start = -5;
            int end = -5;
            text->attributes(offset, &start, &end);
            EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, length)) << "attribute run at offset " << offset;
        }
        for (const int outside : {-3, length + 1}) {
            int start = -5;
            int end = -5;
            text->attributes(outside, &start, &end);
            EXPECT_EQ(std::make_pair(start, end), std::make_pair(-1, -1)) << "attribute run at offset " << outside;
        }

        const bool selected = c.selection_start >= 0;
        ASSERT_EQ(text->selectionCount(), selected ? 1 : 0);
        int start = -5;
        int end = -5;
        text->selection(0, &start, &end);
        const std::pair<int, int> expected =
            selected ? std::make_pair(c.selection_start, c.selection_start + c.selection_length) : std::make_pair(0, 0);
        EXPECT_EQ(std::make_pair(start, end), expected);
        EXPECT_EQ(text->cursorPosition(), search_field()->cursorPosition());
        // -2 stands for the cursor.
        const int cursor = search_field()->cursorPosition();
        EXPECT_EQ(text->textAtOffset(-2, QAccessible::CharBoundary, &start, &end),
                  text->textAtOffset(cursor, QAccessible::CharBoundary, &start, &end));
    }
}

TEST_F(ScreenReader, TheFieldTakesATextAndASelectionThroughItsInterface) {
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(search_field());
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->editableTextInterface(), nullptr);
    field->setText(QAccessible::Value, QStringLiteral("молния"));
    EXPECT_EQ(search_field()->text(), "молния");
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"молния над морем"})) << "a text set so is searched for";
    field->editableTextInterface()->replaceText(0, 6, QStringLiteral("снег"));
    EXPECT_EQ(search_field()->text(), "снег");
    field->textInterface()->setSelection(0, 1, 3);
    EXPECT_EQ(search_field()->selectedText(), "не");
    field->textInterface()->removeSelection(0);
    EXPECT_FALSE(search_field()->hasSelectedText());
}

// One count after each pause in typing, about the field that has the focus, also when it is the
// same count as the last.
struct TypingStep {
    const char* what;
    std::function<void(QLineEdit*)> type;
    QString heard;
};

TEST_F(ScreenReader, EveryPauseInTypingIsFollowedByOneCountAboutTheField) {
    search_field()->setFocus();
    ASSERT_TRUE(search_field()->hasFocus());
    const QAccessible::Id field = accessible_id(search_field());
    const TypingStep steps[] = {
        {"types «м»", [](QLineEdit* f) { type_text(f, "м"); }, "3 заметки"},
        {"types «о», the same count", [](QLineEdit* f) { type_text(f, "о"); }, "3 заметки"},
        {"types «л»", [](QLineEdit* f) { type_text(f, "л"); }, "2 заметки"},
        {"types «ния» without a pause", [](QLineEdit* f) { type_text(f, "ния"); }, "1 заметка"},
        {"types «x»", [](QLineEdit* f) { type_text(f, "x"); }, "Заметок нет"},
        {"erases it all without a pause",
         [](QLineEdit* f) {
             for (int i = 0; i < 7; ++i) {
                 QTest::keyClick(f, Qt::Key_Backspace);
             }
         },
         "3 заметки"},
    };
    for (const TypingStep& step : steps) {
        SCOPED_TRACE(step.what);
        recorder->clear();
        step.type(search_field());
        EXPECT_EQ(heard_once_settled(), (HeardList{{field, step.heard}}));
        // Nothing tells the toolkit of a new description: its bridge would send one of its own.
        EXPECT_TRUE(recorder->events_of(QAccessible::DescriptionChanged).empty());
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        // The count went as the field's description, and the field reports it as such.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(search_field())->text(QAccessible::Description), step.heard);
#else
        EXPECT_EQ(QAccessible::queryAccessibleInterface(search_field())->text(QAccessible::Description),
                  "Список сужается по мере ввода");
#endif
    }
}

// Each action that changes a note is heard once, about the button that ran it, with the count the
// list shows afterwards; an action that changes nothing is not heard at all.
struct ActionCase {
    const char* what;
    const char* button;
    std::function<void()> prepare;
    QString heard; // empty: nothing
};

TEST_F(ScreenReader, EachChangeToANoteIsHeardOnceAboutItsButton) {
    const ActionCase cases[] = {
        {"add", "add_button", [this] { note_input()->setPlainText("новая"); }, "Заметка добавлена. 4 заметки"},
        {"edit", "edit_button",
         [this] {
             select_rows({1});
             dialogs->text_answers.emplace_back(QStringLiteral("исправленная"));
         },
         "Заметка изменена. 4 заметки"},
        {"delete", "delete_button",
         [this] {
             select_rows({0});
             dialogs->yes_no_answers.push_back(true);
         },
         "Заметка удалена. 3 заметки"},
        {"delete answered «Нет»", "delete_button",
         [this] {
             select_rows({0});
             dialogs->yes_no_answers.push_back(false);
         },
         ""},
        {"edit cancelled", "edit_button",
         [this] {
             select_rows({0});
             dialogs->text_answers.emplace_back(std::nullopt);
         },
         ""},
        {"add with an empty input", "add_button", [this] { note_input()->clear(); }, ""},
        {"clear", "clear_button", [] {}, "3 заметки"},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        QPushButton* pressed = button(c.button);
        pressed->setFocus();
        ASSERT_TRUE(pressed->hasFocus());
        const QAccessible::Id about = accessible_id(pressed);
        recorder->clear();
        QTest::keyClick(pressed, Qt::Key_Space);
        EXPECT_EQ(heard_once_settled(), (c.heard.isEmpty() ? HeardList{} : HeardList{{about, c.heard}}));
        EXPECT_TRUE(recorder->events_of(QAccessible::DescriptionChanged).empty());
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        if (!c.heard.isEmpty()) {
            // The button has no description of its own: an empty one follows, so that a screen reader
            // does not read the text again, out of date, when it comes back to the button.
            EXPECT_EQ(recorder->description_signals(), (HeardList{{about, c.heard}, {about, ""}}));
        }
#endif
    }
}

TEST_F(ScreenReader, AnActionRightAfterASearchIsHeardWithTheCountAfterIt) {
    search_field()->setFocus();
    type_text(search_field(), "мол");
    note_input()->setPlainText("молоко");
    button("add_button")->setFocus();
    recorder->clear();
    QTest::keyClick(button("add_button"), Qt::Key_Space);
    EXPECT_EQ(heard_once_settled(), (HeardList{{accessible_id(button("add_button")), "Заметка добавлена. 4 заметки"}}));
}

// Entering the list from the keyboard reads its current row; with nothing selected, that row is
// selected too, so that «Редактировать» and «Удалить» act on the row that was read. The focus
// arriving any other way leaves the selection as it stands.
struct EnteringCase {
    const char* what;
    Qt::FocusReason reason;
    std::vector<int> selected_before;
    std::vector<int> selected_after;
};

TEST_F(ScreenReader, TheRowReadOnEnteringTheListIsTheRowTheButtonsActOn) {
    const EnteringCase cases[] = {
        {"Tab, nothing selected", Qt::TabFocusReason, {}, {0}},
        {"Shift+Tab, nothing selected", Qt::BacktabFocusReason, {}, {0}},
        {"a shortcut, nothing selected", Qt::ShortcutFocusReason, {}, {0}},
        {"Shift+Tab, a row selected", Qt::BacktabFocusReason, {2}, {2}},
        {"Tab, two rows selected", Qt::TabFocusReason, {1, 2}, {1, 2}},
        {"a click", Qt::MouseFocusReason, {}, {}},
        {"back after a dialog", Qt::ActiveWindowFocusReason, {}, {}},
        {"given by the program", Qt::OtherFocusReason, {}, {}},
    };
    for (const EnteringCase& c : cases) {
        SCOPED_TRACE(c.what);
        app->load_notes(); // no row current, none selected
        for (const int row : c.selected_before) {
            select_rows({row});
        }
        search_field()->setFocus();
        tree()->setFocus(c.reason);
        ASSERT_TRUE(tree()->hasFocus());
        std::vector<int> selected;
        for (const QModelIndex& index : tree()->selectionModel()->selectedRows()) {
            selected.push_back(index.row());
        }
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, c.selected_after);
        if (c.selected_before.empty() && !c.selected_after.empty()) {
            EXPECT_EQ(tree()->currentIndex().row(), c.selected_after.front()) << "the row read is not the row selected";
        }
    }
}

} // namespace
