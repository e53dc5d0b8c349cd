#pragma once

#include "list/row_height_delegate.h"

// The list's delegate. Draws the note column: what the current search matched in bold, in a colour
// that reads well on the row's background; and shows the whole note in a tool tip when the cell
// cannot show it whole. Cells without marks, and the other columns, are drawn by the style itself;
// every cell is sized as RowHeightDelegate sizes it.
class MarkedNoteDelegate final : public RowHeightDelegate {
    Q_OBJECT

public:
    explicit MarkedNoteDelegate(int note_column, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Whether the cell, drawn with `option`, shows its whole text (one line, not cut).
    bool shows_whole_note(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The colour of marked text on a row of `palette`, selected or not.
    static QColor mark_colour(const QPalette& palette, QPalette::ColorGroup group, bool selected);

private:
    QStyleOptionViewItem cell_option(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
