#pragma once

#include <QFont>
#include <QStyledItemDelegate>

class QStyle;

// Gives the list's cells their sizes so that each row is as tall as its own note, without laying
// out every note on screen after every refill.
//
// With rows of their own heights, QTreeView::indexRowSizeHint asks each cell of every row on screen
// (and of the rows that fill the last screen, for the scroll bar) for its size after each refill,
// and the style answers by laying out the cell's whole text: for a long note that costs more than
// painting it. Every line in the list's font is as tall as any other, so a row whose note holds no
// line break is one line high, and its cells answer that without measuring. The view marks these
// questions by asking with a rect of width -1 and reads only the height; asked for a width (a
// column fitted to its contents) or about a note with a line break, the style measures as usual.
class RowHeightDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit RowHeightDelegate(int note_column, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    int note_column() const { return note_column_; }

private:
    // The height the style gives a cell of one line of text, measured once for each font and style.
    int one_line_height(const QStyleOptionViewItem& option) const;

    int note_column_;
    mutable QFont measured_font_;
    mutable const QStyle* measured_style_ = nullptr;
    mutable int one_line_height_ = -1;
};
