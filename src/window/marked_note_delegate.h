#pragma once

#include <QStyledItemDelegate>

// Draws the note column of the list (the list gives it that column alone): what the current search
// matched in bold, in a colour that reads well on the row's background; and shows the whole note in
// a tool tip when the cell cannot show it whole. Cells without marks are drawn by the style itself.
class MarkedNoteDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit MarkedNoteDelegate(QObject* parent = nullptr);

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
