#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QTextLayout>

class QPainter;
class QStyleOptionViewItem;

// A list cell's text as the list draws it: the lines that fit the cell's height, each cut with "…"
// where it is too wide, and "…" after the last visible line when more lines follow. The rules are
// the toolkit's own for item views, so a cell drawn here looks exactly like one the style draws;
// `marks` (ranges of the full text) are drawn in their formats and count in the widths.
class CellText {
public:
    // `text_rect` is the style's text rectangle for the cell, before the text margins.
    CellText(const QStyleOptionViewItem& option, const QRect& text_rect, const QList<QTextLayout::FormatRange>& marks);

    // Every character of the text is drawn: nothing cut, no line hidden.
    bool shows_whole_text() const { return whole_; }
    // What is drawn, with the marks moved onto it.
    const QString& shown_text() const { return shown_; }
    const QList<QTextLayout::FormatRange>& shown_marks() const { return shown_marks_; }

    // Draws the text in the painter's current pen, as the style would, plus the marks.
    void draw(QPainter& painter) const;

private:
    void append_line(const QTextLine& laid_out, const QString& line, bool add_ellipsis);
    QList<QTextLayout::FormatRange> marks_within(int source_start, int length, int shown_start) const;

    const QStyleOptionViewItem& option_;
    QRect text_rect_;
    QTextOption text_option_;
    QList<QTextLayout::FormatRange> marks_;
    QString shown_;
    QList<QTextLayout::FormatRange> shown_marks_;
    QPointF position_;
    bool whole_ = true;
};
