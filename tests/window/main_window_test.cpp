#include "notebook_fixture.h"

#include <QHeaderView>
#include <QTest>
#include <filesystem>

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
    EXPECT_EQ(tree()->columnWidth(NoteListModel::IdColumn), 50);
    EXPECT_EQ(tree()->columnWidth(NoteListModel::DateColumn), 150);
    EXPECT_FALSE(tree()->header()->sectionsClickable());
    EXPECT_FALSE(tree()->isSortingEnabled());
    EXPECT_FALSE(tree()->rootIsDecorated());
    EXPECT_EQ(tree()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(search_field()->text().isEmpty());
    EXPECT_TRUE(search_field()->placeholderText().isEmpty());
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
    QTest::qWait(20);
    EXPECT_EQ(note_input()->height(), input_height);
    EXPECT_EQ(tree()->height(), tree_height + 300);
    EXPECT_EQ(search_field()->width(), 900 - 20);
}

} // namespace
