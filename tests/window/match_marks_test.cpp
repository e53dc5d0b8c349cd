// What the list marks while it shows a search: the words the search matched, for the rows painted,
// in a readable colour; nothing after an empty search; the cells' texts unchanged.
#include "list/cell_text.h"
#include "list/marked_note_delegate.h"
#include "list/note_list_model.h"
#include "notebook_fixture.h"

#include <QAccessible>
#include <QAccessibleTableCellInterface>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

using Words = std::vector<std::string>;

// These tests drive the real list: a test stores notes, calls start(), types into the search field
// and then reads the marks back through the view's model. Rows are therefore counted in what the
// list shows at that moment, newest note first.
class MatchMarks : public NotebookFixture {
protected:
    // setText() replaces the whole text in one step, with no key presses. The tests read the list
    // on the next line, so they rely on the search having run by the time this returns.
    void search(const QString& text) { search_field()->setText(text); }

    // The marked stretches of a row's note, as the list's cell asks for them.
    Words marked_words(int row) const {
        // The index is made afresh on each call, because a search refills the list and an index
        // kept from before would no longer point at the same note.
        const QModelIndex cell = tree()->model()->index(row, NoteListModel::NoteColumn);
        const QString shown = cell.data().toString();
        Words words;
        // A cell with no marks may answer with an invalid variant or an empty list. value() turns
        // the first into an empty list, so both read as no words here. Starts and lengths count
        // UTF-16 units, the units mid() cuts by.
        for (const auto& [start, length] : cell.data(NoteListModel::MarkedSpansRole).value<NoteListModel::Spans>()) {
            words.push_back(shown.mid(start, length).toStdString());
        }
        return words;
    }
};

TEST_F(MatchMarks, MarksTheWordsEachSearchMatched) {
    struct Case {
        std::string note;
        QString search;
        Words marked;
    };
    // A mark covers the whole word although the search gave just its beginning: "мол" marks all of
    // "МОЛОТОК". Case and the accent of "Café" are ignored, but "ё" and "е" stay different
    // letters, so "ёл" leaves "елка" unmarked. A hyphenated word is marked as one piece.
    const std::vector<Case> cases = {
        {"Купить молоко и МОЛОТОК", "мол", {"молоко", "МОЛОТОК"}},
        {"Купить молоко и МОЛОТОК", "  куп   мол ", {"Купить", "молоко", "МОЛОТОК"}},
        {"Café au lait", "cafe", {"Café"}},
        {"ёлка и елка", "ёл", {"ёлка"}},
        {"ёлка и елка", "ел", {"елка"}},
        {"северо-запад", "северо-з", {"северо-запад"}},
        // Positions count in the displayed text: emoji take two UTF-16 units before the word.
        {"🙂🙂 привет 👍🏽", "прив", {"привет"}},
        {"первая строка\nвторая строка", "втор", {"вторая"}},
        {"<b>жирный</b>", "жир", {"жирный"}},
        {"東京タワー 見学", "見", {"見学"}},
    };
    for (const Case& c : cases) {
        // The cases share one notebook path within a single test, so the file of the previous case
        // has to go first, or its notes would join this case's.
        std::filesystem::remove(home.notebook());
        // The second note matches none of the searches and is the newer one. It would stand in row
        // 0 if the search had not filtered the list.
        store({{"2024-01-01 10:00:00", c.note}, {"2024-01-02 10:00:00", "другое"}});
        start();
        search(c.search);
        // This has to hold before row 0 is read: with another note on top, the comparison of marks
        // would be about the wrong text.
        ASSERT_EQ(shown_texts(), Words{c.note}) << c.search.toStdString();
        EXPECT_EQ(marked_words(0), c.marked) << c.note << " / " << c.search.toStdString();
    }
}

TEST_F(MatchMarks, NoMarksForAllNotesOrOtherColumns) {
    store({{"2024-01-01 10:00:00", "молоко"}, {"2024-01-02 10:00:00", "молот 2024"}});
    start();
    EXPECT_EQ(marked_words(0), Words{}) << "at start the list shows every note";
    search("мол");
    // Both notes begin with "мол", and the newer one is on top. Its "2024" stays unmarked, so the
    // mark covers the matched word and not the whole note.
    EXPECT_EQ(marked_words(0), Words{"молот"});
    EXPECT_FALSE(tree()->model()->index(0, NoteListModel::DateColumn).data(NoteListModel::MarkedSpansRole).isValid());

    // A null string and one of blanks alone both count as an empty search. Each round searches for
    // "мол" first, so that there are marks to drop and the field's text really changes.
    for (const QString& empty : {QString(), QStringLiteral("   ")}) {
        search("мол");
        search(empty);
        ASSERT_EQ(shown_texts().size(), 2u);
        EXPECT_EQ(marked_words(0), Words{});
        EXPECT_EQ(marked_words(1), Words{});
    }
    // An action that reloads every note drops the marks too.
    search("мол");
    ASSERT_EQ(marked_words(0), Words{"молот"});
    // The new note begins with the searched "мол" as well. If row 0 then has no marks, they were
    // dropped by the reload, and not for want of a match.
    note_input()->setPlainText("молочник");
    button("add_button")->click();
    EXPECT_EQ(shown_texts().size(), 3u);
    EXPECT_EQ(marked_words(0), Words{});
}

TEST_F(MatchMarks, CellTextsStayThePlainNote) {
    // The line break is the risky part: painting needs a line separator in its place, and that
    // replacement must not leak into the cell's text or into what a screen reader is given.
    const std::string note = "Купить молоко\nи хлеб";
    store({{"2024-01-01 10:00:00", note}});
    start();
    window->show();
    search("мол");
    const QModelIndex cell = tree()->model()->index(0, NoteListModel::NoteColumn);
    EXPECT_EQ(cell.data().toString().toStdString(), note);

    tree()->doItemsLayout(); // as the first paint would
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tree());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->tableInterface(), nullptr);
    QAccessibleInterface* accessible_cell = list->tableInterface()->cellAt(0, NoteListModel::NoteColumn);
    ASSERT_NE(accessible_cell, nullptr);
    EXPECT_EQ(accessible_cell->text(QAccessible::Name).toStdString(), note);
}

// Draws one note cell into an image: by the style alone, or the style's background and CellText.
QImage draw_cell(QTreeView* tree, const QString& text, bool selected, bool through_cell_text,
                 const QList<QTextLayout::FormatRange>& marks = {}) {
    // Both ways of drawing start from this one option, so two images of the same text can differ
    // only through the drawing of the text.
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.widget = tree;
    // The cell gets the list's own row height. Without a row to measure, sizeHintForRow() gives
    // -1, and 22 pixels are used instead.
    option.rect = QRect(0, 0, 300, tree->sizeHintForRow(0) > 0 ? tree->sizeHintForRow(0) : 22);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    // Qt's text layout breaks a line at this separator and not at '\n'. Qt's own item delegate
    // makes the same replacement before it hands the text to the style.
    option.text.replace(u'\n', QChar::LineSeparator);
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    option.font = tree->font();
    // initFrom() copies the widget's present state, which depends on whether the window has the
    // focus. Setting both flags keeps the style on the Normal colours, the group the pen below is
    // taken from.
    option.state |= QStyle::State_Enabled | QStyle::State_Active;
    option.showDecorationSelected = true; // as tree views always draw their rows
    if (selected) {
        option.state |= QStyle::State_Selected;
    }
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QStyle* style = tree->style();
    if (!through_cell_text) {
        style->drawControl(QStyle::CE_ItemViewItem, &option, &painter, tree);
        return image;
    }
    // The text's rectangle is asked for while the option still holds the text, since the style may
    // work it out from the text's size. After the clearing below it could come out different.
    const CellText cell =
        lay_out_cell_text(option, style->subElementRect(QStyle::SE_ItemViewItemText, &option, tree), marks);
    QStyleOptionViewItem without_text = option;
    without_text.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &without_text, &painter, tree);
    painter.setClipRect(option.rect);
    // The pen colours the text outside the marks; a mark's format brings its own foreground.
    painter.setPen(option.palette.color(QPalette::Normal, selected ? QPalette::HighlightedText : QPalette::Text));
    draw_cell_text(painter, cell);
    return image;
}

TEST_F(MatchMarks, MarkedCellsAreLaidOutAsTheStyleLaysOutPlainOnes) {
    start();
    window->show();
    // 22 characters repeated 12 times make 264, far too many for a cell 300 pixels wide, so this
    // text compares where the two ways cut and place the ellipsis.
    const QString long_note = QString("очень длинная заметка ").repeated(12);
    for (const QString& text :
         {QStringLiteral("молоко"), long_note, QStringLiteral("первая строка\nвторая строка"),
          QStringLiteral("a\tb  c"), QStringLiteral("שלום עולם"), QStringLiteral("🙂 東京 ok")}) {
        for (const bool selected : {false, true}) {
            const QImage ours = draw_cell(tree(), text, selected, true);
            const QImage styles = draw_cell(tree(), text, selected, false);
            // No marks are passed, so the images must agree in every pixel. A word would otherwise
            // shift when a search starts or ends.
            int differing = 0;
            for (int x = 0; x < ours.width(); ++x) {
                for (int y = 0; y < ours.height(); ++y) {
                    differing += ours.pixel(x, y) != styles.pixel(x, y) ? 1 : 0;
                }
            }
            EXPECT_EQ(differing, 0) << text.toStdString() << (selected ? " (selected)" : "");
        }
    }
}

TEST_F(MatchMarks, MarkedWordsAreBoldAndColouredAndCutToFit) {
    start();
    window->show();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(Qt::red);
    const QString note = QString("молоко ").repeated(40);
    QList<QTextLayout::FormatRange> marks;
    // "молоко " is 7 units long, so the marks start at 0, 7, 14 and on to 273, each 6 long,
    // leaving the spaces between the words unmarked.
    for (int start = 0; start < note.size(); start += 7) {
        marks.push_back({start, 6, bold});
    }
    QStyleOptionViewItem option;
    option.initFrom(tree());
    option.widget = tree();
    option.rect = QRect(0, 0, 300, 22);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = note;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    option.font = tree()->font();
    // The whole rectangle is passed as the text's, without the style's margins, so the width to
    // fit is exactly 300 pixels.
    const CellText cell = lay_out_cell_text(option, option.rect, marks);
    EXPECT_FALSE(cell.whole);
    EXPECT_TRUE(cell.shown.endsWith(QChar(0x2026)));
    // The bold text with its ellipsis fits the cell.
    QTextLayout shown(cell.shown, option.font);
    // The cut text is measured again with its marks on. Bold letters are wider, so a cut worked
    // out from the plain font could pass a plain measurement and still run over the edge.
    shown.setFormats(cell.marks);
    shown.beginLayout();
    // The line is given no width, so endLayout() lets it take all the text, and its natural width
    // is that of the whole cut note.
    shown.createLine();
    shown.endLayout();
    EXPECT_LE(shown.lineAt(0).naturalTextWidth(), option.rect.width());
    const QImage image = draw_cell(tree(), note, false, true, marks);
    bool red = false;
    for (int x = 0; x < image.width() && !red; ++x) {
        for (int y = 0; y < image.height() && !red; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // Smoothed glyph edges blend the red with the background, so a nearly red pixel is
            // accepted instead of exactly Qt::red.
            red = pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80;
        }
    }
    EXPECT_TRUE(red) << "the marked words are drawn in the mark's colour";

    // The same note in a cell wide enough for all of it: drawn whole, the mark where it was.
    const CellText whole = lay_out_cell_text(option, option.rect.adjusted(0, 0, 2000, 0), marks.mid(0, 1));
    EXPECT_TRUE(whole.whole);
    EXPECT_EQ(whole.shown.toStdString(), note.toStdString());
    ASSERT_EQ(whole.marks.size(), 1);
    EXPECT_EQ(whole.marks[0].start, 0);
    EXPECT_EQ(whole.marks[0].length, 6);
    option.text = "молоко";
    const CellText short_note = lay_out_cell_text(option, option.rect, marks.mid(0, 1));
    EXPECT_TRUE(short_note.whole);
    EXPECT_EQ(short_note.shown, "молоко");
}

// The order of the colours does not matter, as the lighter one goes on top of the fraction. White
// on black gives (1 + 0.05) / (0 + 0.05) = 21, two equal colours give 1.
double contrast_of(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        // Colour components are stored gamma-encoded, so each is made linear before the weighted
        // sum.
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(MarkColour, ReadableOnLightDarkAndSelectedRows) {
    QPalette light = QApplication::style()->standardPalette();
    QPalette dark = light;
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Link, QColor(0x00, 0x00, 0xa0)); // a dark link colour a dark theme forgot
    dark.setColor(QPalette::Highlight, QColor(0x30, 0x60, 0xa0));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    for (const QPalette& palette : {light, dark}) {
        const QColor on_row = MarkedNoteDelegate::mark_colour(palette, QPalette::Normal, false);
        EXPECT_GE(contrast_of(on_row, palette.color(QPalette::Base)), 4.5) << on_row.name().toStdString();
        const QColor on_selection = MarkedNoteDelegate::mark_colour(palette, QPalette::Normal, true);
        EXPECT_EQ(on_selection, palette.color(QPalette::Normal, QPalette::HighlightedText));
    }
    // The dark link colour reaches a contrast of about 1.2 against this base, far below 4.5, while
    // the text colour reaches about 12.6. The mark therefore falls back to the text colour.
    EXPECT_EQ(MarkedNoteDelegate::mark_colour(dark, QPalette::Normal, false), dark.color(QPalette::Text));
    EXPECT_EQ(MarkedNoteDelegate::mark_colour(light, QPalette::Normal, false), light.color(QPalette::Link));
}

} // namespace
