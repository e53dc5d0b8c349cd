#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

class QPainter;
class QRect;
class QStyleOptionViewItem;

// A list cell's text as the list draws it: the lines that fit the cell's height, each cut with "…"
// where it is too wide, and "…" after the last visible line when more lines follow.
//
// The rules are the toolkit's own for item views in its common style, so that a cell drawn here
// looks exactly like one the style draws: Qt 6.4's qtbase/src/widgets/styles/qcommonstyle.cpp,
// viewItemTextLayout(), QCommonStylePrivate::calculateElidedText() and
// QCommonStylePrivate::viewItemDrawText(). Compare with them when the toolkit changes. Marks (ranges
// of the full text, drawn in their formats) are what the style does not have; they count in the
// widths.
struct CellText {
    QString shown;                         // what is drawn
    QList<QTextLayout::FormatRange> marks; // the marks, moved onto `shown`
    bool whole = true;                     // every character of the text is drawn: nothing cut, no line hidden
    // How `shown` is drawn.
    QFont font;
    QTextOption text_option;
    qreal line_width = 0;
    QPointF position;
};

// `text_rect` is the style's text rectangle for the cell, before the text margins.
CellText lay_out_cell_text(const QStyleOptionViewItem& option, const QRect& text_rect,
                           const QList<QTextLayout::FormatRange>& marks);

// Draws the text in the painter's current pen, as the style would, plus the marks.
void draw_cell_text(QPainter& painter, const CellText& text);
