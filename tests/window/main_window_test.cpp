#include "notebook_fixture.h"

#include <QHeaderView>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

using MainWindow = NotebookFixture;

TEST_F(MainWindow, FirstStartShowsTheEmptyListAndCreatesTheFile) {
    start();
    EXPECT_EQ(window->windowTitle(), "Записная книжка");
    EXPECT_EQ(window->size(), QSize(640, 480));
    EXPECT_TRUE(std::filesystem::exists(home.notebook()));
    EXPECT_EQ(app->database_path(), home.notebook().string());

    const QAbstractItemModel* model = tree()->model();
    EXPECT_EQ(model->rowCount(), 0);
    ASSERT_EQ(model->columnCount(), NoteListModel::ColumnCount);
    EXPECT_EQ(model->headerData(NoteListModel::IdColumn, Qt::Horizontal).toString(), "ID");
    EXPECT_EQ(model->headerData(NoteListModel::DateColumn, Qt::Horizontal).toString(), "Дата");
    EXPECT_EQ(model->headerData(NoteListModel::NoteColumn, Qt::Horizontal).toString(), "Заметка");
    EXPECT_TRUE(search_field()->text().isEmpty());
    EXPECT_TRUE(search_field()->placeholderText().isEmpty());
}

// The list as the user meets it: an ID column 50 pixels wide and a date column 150 wide, drawn from
// the left edge with no room for tree branches, under headings that are not buttons: no sort arrow,
// nothing gives way under the pointer, and a click changes neither the rows nor the selection.
TEST_F(MainWindow, TheColumnsAreDrawnAtTheirWidthsAndAClickOnAHeadingChangesNothing) {
    store({{"2024-01-01 10:00:00", "в"}, {"2025-01-01 10:00:00", "а"}, {"2024-06-01 10:00:00", "б"}});
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    const QAbstractItemModel* model = tree()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QRect id = tree()->visualRect(model->index(row, NoteListModel::IdColumn));
        const QRect date = tree()->visualRect(model->index(row, NoteListModel::DateColumn));
        const QRect note = tree()->visualRect(model->index(row, NoteListModel::NoteColumn));
        EXPECT_EQ(id.left(), 0) << "row " << row;
        EXPECT_EQ(id.width(), 50) << "row " << row;
        EXPECT_EQ(date.left(), id.right() + 1) << "row " << row;
        EXPECT_EQ(date.width(), 150) << "row " << row;
        EXPECT_EQ(note.left(), date.right() + 1) << "row " << row;
    }

    select_rows({1});
    const std::vector<NoteRow> rows = shown_rows();
    QHeaderView* header = tree()->header();
    const QImage headings = header->grab().toImage();
    // The toolkit's Windows style draws a pressed heading sunk in, as a button; the platform's own
    // style here may not. Pressed in that style, the headings must look as before.
    const std::unique_ptr<QStyle> button_style(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(button_style, nullptr);
    header->setStyle(button_style.get());
    const QImage headings_in_button_style = header->grab().toImage();
    for (const int column : {NoteListModel::IdColumn, NoteListModel::DateColumn, NoteListModel::NoteColumn}) {
        const QPoint on_heading(header->sectionViewportPosition(column) + 10, header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, on_heading);
        EXPECT_TRUE(header->grab().toImage() == headings_in_button_style)
            << "heading " << column << " gives way under the pointer like a button";
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, on_heading);
    }
    header->setStyle(nullptr);
    for (const int column : {NoteListModel::IdColumn, NoteListModel::DateColumn, NoteListModel::NoteColumn}) {
        SCOPED_TRACE(column);
        const QPoint on_heading(header->sectionViewportPosition(column) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, on_heading);
        EXPECT_EQ(shown_rows(), rows);
        EXPECT_EQ(tree()->selectionModel()->selectedRows(), QModelIndexList{model->index(1, 0)});
        QTest::mouseMove(window.get(), QPoint(1, 1));
        EXPECT_TRUE(header->grab().toImage() == headings) << "the headings look different after a click";
    }
    // Nor do they show a sort arrow: told to draw none, they look the same.
    header->setSortIndicatorShown(false);
    EXPECT_TRUE(header->grab().toImage() == headings) << "the headings show a sort arrow";
}

// Rows are chosen as in any list of the toolkit: a click chooses one, Ctrl+click adds one,
// Shift+click a run of them.
TEST_F(MainWindow, ClicksWithCtrlAndShiftChooseSeveralRows) {
    store({{"2024-01-01 10:00:00", "г"},
           {"2024-01-02 10:00:00", "в"},
           {"2024-01-03 10:00:00", "б"},
           {"2024-01-04 10:00:00", "а"}});
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const auto click = [this](int row, Qt::KeyboardModifiers modifiers = {}) {
        const QRect cell = tree()->visualRect(tree()->model()->index(row, NoteListModel::NoteColumn));
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    const auto chosen = [this] {
        std::vector<int> rows;
        for (const QModelIndex& index : tree()->selectionModel()->selectedRows()) {
            rows.push_back(index.row());
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };

    click(0);
    EXPECT_EQ(chosen(), std::vector<int>{0});
    click(2, Qt::ControlModifier);
    EXPECT_EQ(chosen(), (std::vector<int>{0, 2}));
    click(1);
    EXPECT_EQ(chosen(), std::vector<int>{1});
    click(3, Qt::ShiftModifier);
    EXPECT_EQ(chosen(), (std::vector<int>{1, 2, 3}));
}

TEST_F(MainWindow, StoredNotesAppearNewestFirstExactlyAsStored) {
    store({{"2024-01-01 10:00:00", "старая"},
           {"2025-06-30 08:15:00", "007"},
           {"2024-12-31 23:59:59", "строка 1\nстрока 2"}});
    start();
    EXPECT_EQ(shown_rows(), (std::vector<NoteRow>{{2, "2025-06-30 08:15:00", "007"},
                                                  {3, "2024-12-31 23:59:59", "строка 1\nстрока 2"},
                                                  {1, "2024-01-01 10:00:00", "старая"}}));
}

TEST_F(MainWindow, ARefillLeavesNoRowSelected) {
    store({{"2024-01-01 10:00:00", "a"}, {"2024-01-02 10:00:00", "b"}});
    start();
    select_rows({0, 1});
    ASSERT_EQ(tree()->selectionModel()->selectedRows().size(), 2);
    app->load_notes();
    EXPECT_TRUE(tree()->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"b", "a"}));
}

TEST_F(MainWindow, ControlsAreStackedInOrderWithTheirCaptions) {
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    QWidget* const rows[] = {note_input(), button("add_button"), search_field(), tree(), button("edit_button")};
    for (std::size_t i = 1; i < std::size(rows); ++i) {
        EXPECT_GT(rows[i]->geometry().top(), rows[i - 1]->geometry().bottom()) << i;
    }
    EXPECT_EQ(button("add_button")->text(), "Добавить заметку");
    EXPECT_EQ(button("clear_button")->text(), "Очистить");
    EXPECT_EQ(button("edit_button")->text(), "Редактировать");
    EXPECT_EQ(button("delete_button")->text(), "Удалить");
    // Buttons sit side by side at the left, the second to the right of the first.
    EXPECT_EQ(button("add_button")->y(), button("clear_button")->y());
    EXPECT_LT(button("add_button")->geometry().right(), button("clear_button")->x());
    EXPECT_EQ(note_input()->x(), 10);
    EXPECT_EQ(window->width() - note_input()->geometry().right() - 1, 10);
    EXPECT_EQ(note_input()->y(), 5);

    // Only the list grows when the window grows; every row widens with it.
    const int input_height = note_input()->height();
    const int tree_height = tree()->height();
    window->resize(900, 780);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree()->height() != tree_height; }, 5'000)) << "the layout never ran";
    EXPECT_EQ(note_input()->height(), input_height);
    EXPECT_EQ(tree()->height(), tree_height + 300);
    EXPECT_EQ(search_field()->width(), 900 - 20);
}

// Memory the lists let go of goes back to the system once the user pauses, never on the path of a
// keystroke: every refill starts the pause again, and only the event loop left idle ends it.
TEST_F(MainWindow, MemoryGoesBackOnceTheUserPauses) {
    store({{"2024-01-01 10:00:00", "одна"}});
    start();
    for (const char* typed : {"о", "од", ""}) {
        search_field()->setText(typed);
        EXPECT_TRUE(app->memory_return_pending()) << "after typing «" << typed << "»";
    }
    EXPECT_TRUE(QTest::qWaitFor([this] { return !app->memory_return_pending(); }, 10'000));
}

// The window and its controls outlive the notebook object (the program's entry destroys the notebook
// first). Whatever reaches the controls afterwards reaches nothing of the notebook: no handler runs,
// nothing is stored, and nothing fails.
TEST_F(MainWindow, TheWindowOutlivingTheNotebookRunsNoHandler) {
    store({{"2024-01-01 10:00:00", "одна"}});
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    note_input()->setPlainText("после конца");
    model_tester.reset();
    app.reset();
    dialogs = nullptr; // they went with the notebook

    for (const char* name : {"add_button", "clear_button", "edit_button", "delete_button"}) {
        QTest::mouseClick(button(name), Qt::LeftButton);
    }
    search_field()->setText("одна");
    const QPoint on_row = tree()->visualRect(tree()->model()->index(0, NoteListModel::NoteColumn)).center();
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, on_row);
    QTest::qWait(500); // longer than the pause before a screen reader is told the count

    EXPECT_EQ(stored_rows(), (std::vector<NoteRow>{{1, "2024-01-01 10:00:00", "одна"}}));
    EXPECT_EQ(note_input()->toPlainText(), "после конца") << "«Очистить» still ran";
}

} // namespace
