// The whole note in the toolkit's tool tip, for a row whose cell cannot show it whole.
#include "list/note_list_model.h"
#include "notebook_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

namespace {

// What the tool tip's rich text shows, as plain text, with separators as '\n'.
QString shown_text_of(const QString& rich_text) {
    QTextDocument document;
    document.setHtml(rich_text);
    QString text = document.toRawText();
    // The table's frame boundaries are the document's own, not text.
    text.remove(QChar(0xFDD0)).remove(QChar(0xFDD1));
    text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return text;
}

QLabel* tool_tip_label() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible()) {
            return qobject_cast<QLabel*>(widget);
        }
    }
    return nullptr;
}

class NoteToolTip : public NotebookFixture {
protected:
    void TearDown() override { QToolTip::hideText(); }

    QString tool_tip_role(int row) const {
        return tree()->model()->index(row, NoteListModel::NoteColumn).data(Qt::ToolTipRole).toString();
    }

    // Rests the pointer on a row's note cell: the help event the toolkit sends after a pause.
    void hover(int row) {
        const QRect cell = tree()->visualRect(tree()->model()->index(row, NoteListModel::NoteColumn));
        const QPoint at = cell.intersected(tree()->viewport()->rect()).center();
        QHelpEvent event(QEvent::ToolTip, at, tree()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree()->viewport(), &event);
        QTest::qWait(50);
    }
};

const QString multi_line = QStringLiteral("Список:\n  - молоко\n  - хлеб\tи масло");
// Two lines, the first far wider than the note column.
const QString multi_line_cut =
    QStringLiteral("Купить: ") + QString("молоко ").repeated(14) + QStringLiteral("\nи хлеб");
const QString long_note = QString("слово ").repeated(42) + "end"; // 255 characters
const QString markup = QStringLiteral("<b>жирный</b> &amp; <i>курсив</i> <a href=\"x\">ссылка</a>");

TEST_F(NoteToolTip, RoleHoldsTheWholeNoteEscapedWithLineBreaksKept) {
    const std::vector<QString> notes = {multi_line,
                                        long_note,
                                        markup,
                                        QString(255, u'&'),
                                        QString(255, u'<'),
                                        QStringLiteral("a\u00A0b  c\u2028d"),
                                        QStringLiteral("🙂 東京\r\nok")};
    std::vector<std::pair<std::string, std::string>> stored;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        stored.emplace_back("2024-01-0" + std::to_string(notes.size() - i) + " 10:00:00", notes[i].toStdString());
    }
    store(stored);
    start();
    for (int row = 0; row < static_cast<int>(notes.size()); ++row) {
        const QString& note = notes[static_cast<std::size_t>(row)];
        const QString tip = tool_tip_role(row);
        ASSERT_TRUE(Qt::mightBeRichText(tip)) << "rich text, so the toolkit wraps it";
        QString expected = note;
        expected.replace(QChar::LineSeparator, u'\n').replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QString shown = shown_text_of(tip);
        if (note.size() == 255 && !note.contains(u' ')) {
            EXPECT_GE(shown.count(QChar(0x200B)), 3) << "a long run gets places to wrap";
            shown.remove(QChar(0x200B));
        }
        EXPECT_EQ(shown.toStdString(), expected.toStdString());
        EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
        EXPECT_FALSE(tip.contains(QStringLiteral("<a ")));
    }
    EXPECT_FALSE(tree()->model()->index(0, NoteListModel::DateColumn).data(Qt::ToolTipRole).isValid());
}

TEST_F(NoteToolTip, ShownForNotesTheCellCutsAndNotForOnesShownWhole) {
    store({{"2024-01-05 10:00:00", "молоко"},
           {"2024-01-04 10:00:00", multi_line.toStdString()},
           {"2024-01-03 10:00:00", multi_line_cut.toStdString()},
           {"2024-01-02 10:00:00", long_note.toStdString()},
           {"2024-01-01 10:00:00", markup.toStdString()}});
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    hover(0);
    EXPECT_FALSE(QToolTip::isVisible()) << "a short note shown whole gets no tool tip";
    hover(1);
    EXPECT_FALSE(QToolTip::isVisible()) << "short lines, each on a line of the row's own height";

    for (int row : {2, 3}) {
        hover(row);
        ASSERT_TRUE(QToolTip::isVisible()) << "row " << row;
        EXPECT_EQ(QToolTip::text(), tool_tip_role(row));
        QLabel* label = tool_tip_label();
        ASSERT_NE(label, nullptr);
        // What a screen reader announces: a tool tip whose text is the note (the table the text
        // sits in adds a line break before and after it).
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::ToolTip);
        QString heard = accessible->text(QAccessible::Name);
        heard.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
        const QString note = tree()->model()->index(row, NoteListModel::NoteColumn).data().toString();
        EXPECT_EQ(heard.toStdString(), ("\n" + note + "\n").toStdString());
        // Long lines wrap at about 60-80 characters.
        const int average = label->fontMetrics().averageCharWidth();
        EXPECT_LE(label->width(), 85 * average);
        if (row == 3) {
            EXPECT_GE(label->width(), 50 * average);
            EXPECT_GE(label->height(), 3 * label->fontMetrics().lineSpacing());
        }
        QToolTip::hideText();
        // The tool tip goes on a timer of its own.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5'000));
    }

    // The markup-looking note fits a wide window's cell: no tool tip; narrowed, one.
    window->resize(1000, 480);
    QTest::qWait(50);
    hover(4);
    EXPECT_FALSE(QToolTip::isVisible());
    window->resize(300, 480);
    QTest::qWait(50);
    hover(4);
    EXPECT_TRUE(QToolTip::isVisible()) << "cut at the narrower column's edge";
}

TEST_F(NoteToolTip, ALongRunWrapsWithinTheScreen) {
    store({{"2024-01-01 10:00:00", std::string(255, '&')}});
    start();
    window->resize(300, 480);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    hover(0);
    ASSERT_TRUE(QToolTip::isVisible());
    QLabel* label = tool_tip_label();
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->width(), 85 * label->fontMetrics().averageCharWidth());
    EXPECT_LE(label->width(), label->screen()->geometry().width());
    EXPECT_GE(label->height(), 3 * label->fontMetrics().lineSpacing()) << "the 255 characters take several lines";
}

} // namespace
