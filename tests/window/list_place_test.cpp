// The list stays where the user put it: clicks and the arrow keys move the cursor up and down and
// scroll only as far as that needs, never sideways; and each row is as tall as its own note.
#include "notebook_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <string>

namespace {

class ListPlace : public NotebookFixture {
public:
    // Thirty one-line notes and, in the middle, one of two lines; the newest first.
    void start_with_notes() {
        std::vector<std::pair<std::string, std::string>> notes;
        for (int i = 1; i <= 30; ++i) {
            const std::string day = (i < 10 ? "0" : "") + std::to_string(i);
            notes.emplace_back("2024-01-" + day + " 10:00:00",
                               i == 15 ? "Позвонить маме\nв субботу" : "заметка номер " + std::to_string(i));
        }
        store(notes);
        start();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_GT(tree()->horizontalScrollBar()->maximum(), 0) << "the columns are wider than the list";
    }

    QScrollBar* sideways() const { return tree()->horizontalScrollBar(); }

    // Clicks the visible middle of a cell.
    void click(int row, int column) const {
        const QRect cell = tree()->visualRect(tree()->model()->index(row, column));
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                          cell.intersected(tree()->viewport()->rect()).center());
        // A click scrolls to the clicked cell after the double-click interval, on a timer.
        QTest::qWait(QApplication::doubleClickInterval() + 150);
    }

    void press(Qt::Key key) const {
        QTest::keyClick(tree(), key);
        QTest::qWait(20);
    }

    int current_row() const { return tree()->currentIndex().row(); }

    // Whether the whole row lies within the list's viewport, top to bottom.
    bool row_in_view(int row) const {
        const QRect cell = tree()->visualRect(tree()->model()->index(row, NoteListModel::IdColumn));
        return cell.top() >= 0 && cell.bottom() <= tree()->viewport()->height();
    }
};

struct Move {
    const char* what;
    std::function<void(ListPlace&)> act;
    int row_after;
};

TEST_F(ListPlace, ClicksAndArrowKeysMoveDownAndUpButNeverSideways) {
    start_with_notes();
    tree()->setFocus();
    // Each move starts where the one before left the list; the horizontal scroll bar never moves.
    const Move moves[] = {
        {"click on a note", [](ListPlace& t) { t.click(2, NoteListModel::NoteColumn); }, 2},
        {"Down", [](ListPlace& t) { t.press(Qt::Key_Down); }, 3},
        {"Right", [](ListPlace& t) { t.press(Qt::Key_Right); }, 3},
        {"Left", [](ListPlace& t) { t.press(Qt::Key_Left); }, 3},
        {"End", [](ListPlace& t) { t.press(Qt::Key_End); }, 29},
        {"Page Up", [](ListPlace& t) { t.press(Qt::Key_PageUp); }, -1},
        {"Home", [](ListPlace& t) { t.press(Qt::Key_Home); }, 0},
        {"click on a date", [](ListPlace& t) { t.click(4, NoteListModel::DateColumn); }, 4},
        {"click on an id", [](ListPlace& t) { t.click(1, NoteListModel::IdColumn); }, 1},
        {"Up", [](ListPlace& t) { t.press(Qt::Key_Up); }, 0},
    };
    for (const Move& move : moves) {
        move.act(*this);
        EXPECT_EQ(sideways()->value(), 0) << move.what << " scrolled sideways";
        if (move.row_after >= 0) {
            EXPECT_EQ(current_row(), move.row_after) << move.what;
        }
        EXPECT_TRUE(row_in_view(current_row())) << move.what << " left the cursor's row out of view";
        EXPECT_EQ(tree()->columnViewportPosition(NoteListModel::IdColumn), 0) << move.what;
    }
}

TEST_F(ListPlace, AHandScrolledListStaysWhereTheUserPutIt) {
    start_with_notes();
    tree()->setFocus();
    // A place between the ends, where no column is wholly in view.
    const int by_hand = sideways()->maximum() / 2;
    for (int place : {by_hand, sideways()->maximum()}) {
        sideways()->setValue(place);
        ASSERT_EQ(tree()->header()->offset(), place);
        click(3, NoteListModel::NoteColumn);
        EXPECT_EQ(current_row(), 3);
        press(Qt::Key_End);
        EXPECT_TRUE(row_in_view(29)) << "End still scrolls down to the last row";
        press(Qt::Key_Left);
        click(25, NoteListModel::DateColumn);
        press(Qt::Key_Home);
        EXPECT_TRUE(row_in_view(0));
        EXPECT_EQ(sideways()->value(), place);
        EXPECT_EQ(tree()->header()->offset(), place) << "the headings stay over their columns";
    }
}

TEST_F(ListPlace, EachRowIsAsTallAsItsNote) {
    const std::string long_line = QString("молоко ").repeated(30).toStdString();
    store({{"2024-01-01 10:00:00", "одна строка"},
           {"2024-01-02 10:00:00", long_line},
           {"2024-01-03 10:00:00", "Позвонить маме\nв субботу"}});
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const auto index = [this](int row) { return tree()->model()->index(row, NoteListModel::NoteColumn); };
    const auto height = [this, index](int row) { return tree()->visualRect(index(row)).height(); };
    // The newest note, on top, has two lines; the others one, as tall as each other.
    const int line = tree()->fontMetrics().lineSpacing();
    EXPECT_EQ(height(1), height(2));
    EXPECT_LT(height(1), 2 * line) << "a one-line note takes one line";
    EXPECT_GE(height(0), height(1) + line) << "the two-line note takes a line more";
    // The rows follow each other without gaps or overlaps.
    for (int row = 1; row < 3; ++row) {
        EXPECT_EQ(tree()->visualRect(index(row)).top(), tree()->visualRect(index(row - 1)).bottom() + 1);
    }

    // What the style itself makes of each cell when asked for its whole size: one-line rows are as
    // tall as it makes them, and fitting the note column to its contents measures the whole note.
    QStyleOptionViewItem option;
    option.initFrom(tree()->viewport());
    option.widget = tree();
    for (int row : {1, 2}) {
        EXPECT_EQ(tree()->itemDelegateForIndex(index(row))->sizeHint(option, index(row)).height(), height(row)) << row;
    }
    tree()->resizeColumnToContents(NoteListModel::NoteColumn);
    EXPECT_GT(tree()->columnWidth(NoteListModel::NoteColumn),
              tree()->fontMetrics().horizontalAdvance(QString::fromStdString(long_line).trimmed()));
}

} // namespace
