// The window driven from the keyboard alone: the focus walks the rows top to bottom with the
// toolkit's own keys, the note input keeps Tab and Enter as text, Space, Return and Enter press
// buttons, and entering the list chooses the note the buttons act on.
#include "notebook_fixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <ostream>
#include <string>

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

// The keys that press the focused button: Space, as the toolkit has it, and Return and Enter, as on
// other desktops.
struct PressingKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const PressingKey& k, std::ostream* os) {
    *os << k.name;
}

class KeyboardPress : public Keyboard, public testing::WithParamInterface<PressingKey> {
protected:
    void press() const { key(GetParam().key, GetParam().modifiers); }
};

// Each button, focused and pressed with the key, runs its own action.
TEST_P(KeyboardPress, TheFocusedButtonRunsItsAction) {
    store({{"2024-01-01 10:00:00", "старая"}});
    start_active();

    note_input()->setPlainText("новая");
    button("add_button")->setFocus();
    press();
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"новая", "старая"}));

    note_input()->setPlainText("черновик");
    button("clear_button")->setFocus();
    press();
    EXPECT_TRUE(note_input()->toPlainText().isEmpty());

    // With the focus on the list, arrow keys choose a row; then the key on the buttons acts on it.
    tree()->setFocus();
    key(Qt::Key_Down);
    ASSERT_EQ(tree()->selectionModel()->selectedRows().size(), 1);
    const QString chosen = tree()->selectionModel()->selectedRows().front().siblingAtColumn(2).data().toString();

    dialogs->text_answers.emplace_back(QStringLiteral("исправленная"));
    button("edit_button")->setFocus();
    press();
    ASSERT_EQ(dialogs->shown.size(), 1U);
    EXPECT_EQ(dialogs->shown.back().kind, Kind::Prompt);
    EXPECT_EQ(dialogs->shown.back().initial, chosen);

    tree()->setFocus();
    key(Qt::Key_Down);
    dialogs->yes_no_answers.push_back(true);
    button("delete_button")->setFocus();
    press();
    ASSERT_EQ(dialogs->shown.size(), 2U);
    EXPECT_EQ(dialogs->shown.back().kind, Kind::Question);
    EXPECT_EQ(stored_rows().size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardPress,
                         testing::Values(PressingKey{"Space", Qt::Key_Space, Qt::NoModifier},
                                         PressingKey{"Return", Qt::Key_Return, Qt::NoModifier},
                                         PressingKey{"Enter", Qt::Key_Enter, Qt::KeypadModifier}),
                         [](const testing::TestParamInfo<PressingKey>& key_info) {
                             return std::string(key_info.param.name);
                         });

// In the search field Return and Enter do nothing beyond what typing does: no action, no new search.
TEST_F(Keyboard, ReturnAndEnterInTheSearchFieldOnlyType) {
    store({{"2024-01-01 10:00:00", "старая"}, {"2024-01-02 10:00:00", "новая"}});
    start_active();
    search_field()->setFocus();
    search_field()->setText(QStringLiteral("нов"));
    const std::vector<std::string> shown = shown_texts();
    note_input()->setPlainText("не добавлять");
    QSignalSpy refills(tree()->model(), &QAbstractItemModel::modelReset);
    key(Qt::Key_Return);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(search_field()->text(), "нов");
    EXPECT_EQ(focused_name(), "search_field");
    EXPECT_EQ(refills.count(), 0);
    EXPECT_EQ(shown_texts(), shown);
    EXPECT_EQ(stored_rows().size(), 2U);
    EXPECT_TRUE(dialogs->shown.empty());
}

// Shift+Tab from a button into the list reads the newest note; back on the button, the button acts
// on that note, not on none.
TEST_F(Keyboard, TheNoteReadOnEnteringTheListIsTheOneTheButtonsActOn) {
    store({{"2024-01-01 10:00:00", "старая"}, {"2024-01-02 10:00:00", "новая"}});
    start_active();

    button("edit_button")->setFocus();
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused_name(), "tree");
    EXPECT_EQ(tree()->currentIndex().row(), 0);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused_name(), "edit_button");
    dialogs->text_answers.emplace_back(QStringLiteral("новая, исправленная"));
    key(Qt::Key_Space);
    ASSERT_EQ(dialogs->shown_of({Kind::Prompt, Kind::Warning}).size(), 1U);
    EXPECT_EQ(dialogs->shown.back().kind, Kind::Prompt);
    EXPECT_EQ(dialogs->shown.back().initial, "новая");

    // The edit refilled the list: nothing is selected, nothing current. In again from «Удалить».
    button("delete_button")->setFocus();
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused_name(), "tree");
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused_name(), "delete_button");
    dialogs->yes_no_answers.push_back(true);
    key(Qt::Key_Space);
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"старая"}));
}

} // namespace
