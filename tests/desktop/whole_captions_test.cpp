// Every caption whole at the scale the environment sets (QT_SCALE_FACTOR): each control is at least
// as large as the toolkit says its text needs, so nothing is cut off.
#include "notebook_fixture.h"

#include <QHeaderView>
#include <QTest>

namespace {

double expected_scale() {
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

class WholeCaptions : public NotebookFixture {
protected:
    void start_shown() {
        store({{"2024-01-01 10:00:00", "заметка"}});
        start();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Proves the factor took effect, so the checks below ran at the scale they claim.
        ASSERT_DOUBLE_EQ(window->devicePixelRatio(), expected_scale());
        ASSERT_EQ(window->size(), QSize(640, 480));
    }
};

TEST_F(WholeCaptions, EveryButtonIsAtLeastAsLargeAsItsCaptionNeeds) {
    start_shown();
    const auto buttons = window->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 4);
    for (const QPushButton* b : buttons) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_GE(b->width(), b->sizeHint().width());
        EXPECT_GE(b->height(), b->sizeHint().height());
        // The caption itself, in the button's own font, inside the button's face.
        EXPECT_LT(b->fontMetrics().horizontalAdvance(b->text()), b->width());
    }
}

TEST_F(WholeCaptions, EveryHeadingFitsItsColumn) {
    start_shown();
    const QHeaderView* header = tree()->header();
    ASSERT_EQ(header->count(), 3);
    for (int column = 0; column < header->count(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
    }
    EXPECT_GE(header->height(), header->sizeHint().height());
}

TEST_F(WholeCaptions, TheFieldsShowTheirTextAtFullHeight) {
    start_shown();
    EXPECT_GE(search_field()->height(), search_field()->sizeHint().height());
    // Three whole lines of the note input are visible.
    EXPECT_GE(note_input()->viewport()->height(), 3 * note_input()->fontMetrics().lineSpacing());
    // The list's row shows its date whole in the date column.
    const QModelIndex date = tree()->model()->index(0, NoteListModel::DateColumn);
    EXPECT_GE(tree()->columnWidth(NoteListModel::DateColumn), tree()->sizeHintForIndex(date).width());
}

} // namespace
