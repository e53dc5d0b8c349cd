// The window driven from the keyboard alone: the focus walks the rows top to bottom with the
// toolkit's own keys, the note input keeps Tab and Enter as text, and Space presses buttons.
#include "notebook_fixture.h"

#include <QApplication>
#include <QTest>

namespace {

class Keyboard : public NotebookFixture {
protected:
    void start_active() {
        start();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Presses a key on the window as the platform delivers it, so the toolkit's shortcut and
    // focus handling sees it exactly as it sees a real keyboard.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(window->windowHandle(), k, modifiers);
    }

    static QString focused_name() {
        QWidget* focused = QApplication::focusWidget();
        return focused != nullptr ? focused->objectName() : QStringLiteral("(nothing)");
    }
};

TEST_F(Keyboard, TabWalksTheRowsTopToBottomAndShiftTabWalksBack) {
    store({{"2024-01-01 10:00:00", "запись"}});
    start_active();
    ASSERT_EQ(focused_name(), "note_input") << "the window should open with the note input focused";

    // The note input takes Tab as text, so Ctrl+Tab is the way out of it.
    key(Qt::Key_Tab, Qt::ControlModifier);
    const QStringList forward{"add_button",  "clear_button",  "search_field", "tree",
                              "edit_button", "delete_button", "note_input"};
    QStringList visited{focused_name()};
    for (int i = 1; i < forward.size(); ++i) {
        key(Qt::Key_Tab);
        visited << focused_name();
    }
    EXPECT_EQ(visited.join(' ').toStdString(), forward.join(' ').toStdString());

    // Back from the note input with Ctrl+Shift+Tab, then up the rows with Shift+Tab.
    key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QStringList backward{focused_name()};
    for (int i = 1; i < 6; ++i) {
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        backward << focused_name();
    }
    EXPECT_EQ(backward,
              (QStringList{"delete_button", "edit_button", "tree", "search_field", "clear_button", "add_button"}));
}

TEST_F(Keyboard, TheNoteInputTypesTabAndEnterAndKeepsTheFocus) {
    start_active();
    note_input()->setFocus();
    QTest::keyClicks(note_input(), "a");
    key(Qt::Key_Tab);
    QTest::keyClicks(note_input(), "b");
    key(Qt::Key_Return);
    QTest::keyClicks(note_input(), "c");
    EXPECT_EQ(note_input()->toPlainText(), "a\tb\nc");
    EXPECT_EQ(focused_name(), "note_input");
    EXPECT_TRUE(stored_rows().empty()) << "Enter must not add the note";
}

// Each button, focused and pressed with Space, runs its own action.
TEST_F(Keyboard, SpacePressesTheFocusedButton) {
    store({{"2024-01-01 10:00:00", "старая"}});
    start_active();

    note_input()->setPlainText("новая");
    button("add_button")->setFocus();
    key(Qt::Key_Space);
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"новая", "старая"}));

    note_input()->setPlainText("черновик");
    button("clear_button")->setFocus();
    key(Qt::Key_Space);
    EXPECT_TRUE(note_input()->toPlainText().isEmpty());

    // With the focus on the list, arrow keys choose a row; then Space on the buttons acts on it.
    tree()->setFocus();
    key(Qt::Key_Down);
    ASSERT_EQ(tree()->selectionModel()->selectedRows().size(), 1);
    const QString chosen = tree()->selectionModel()->selectedRows().front().siblingAtColumn(2).data().toString();

    dialogs->text_answers.emplace_back(QStringLiteral("исправленная"));
    button("edit_button")->setFocus();
    key(Qt::Key_Space);
    ASSERT_EQ(dialogs->shown.size(), 1U);
    EXPECT_EQ(dialogs->shown.back().kind, Kind::Prompt);
    EXPECT_EQ(dialogs->shown.back().initial, chosen);

    tree()->setFocus();
    key(Qt::Key_Down);
    dialogs->yes_no_answers.push_back(true);
    button("delete_button")->setFocus();
    key(Qt::Key_Space);
    ASSERT_EQ(dialogs->shown.size(), 2U);
    EXPECT_EQ(dialogs->shown.back().kind, Kind::Question);
    EXPECT_EQ(stored_rows().size(), 1U);
}

} // namespace
