#include "list/marked_note_delegate.h"

#include "accessibility/window_accessibility.h"
#include "list/cell_text.h"
#include "list/note_list_model.h"
#include "list/widget_style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// The contrast ratio of two colours as the web's accessibility guidelines define it (1 to 21).
double relative_luminance(const QColor& colour) {
    const auto channel = [](float value) {
        const double c = value;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The guidelines' minimum for normal text.
constexpr double readable_contrast = 4.5;

QPalette::ColorGroup colour_group(const QStyleOptionViewItem& option) {
    if ((option.state & QStyle::State_Enabled) == 0) {
        return QPalette::Disabled;
    }
    return (option.state & QStyle::State_Active) != 0 ? QPalette::Normal : QPalette::Inactive;
}

} // namespace

MarkedNoteDelegate::MarkedNoteDelegate(int note_column, QObject* parent) : RowHeightDelegate(note_column, parent) {}

QColor MarkedNoteDelegate::mark_colour(const QPalette& palette, QPalette::ColorGroup group, bool selected) {
    if (selected) {
        // The selection's own text colour is made to be read on it; the bold weight marks.
        return palette.color(group, QPalette::HighlightedText);
    }
    const QColor accent = palette.color(group, QPalette::Link);
    const QColor background = palette.color(group, QPalette::Base);
    return contrast(accent, background) >= readable_contrast ? accent : palette.color(group, QPalette::Text);
}

QStyleOptionViewItem MarkedNoteDelegate::cell_option(const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    return cell;
}

namespace {

QList<QTextLayout::FormatRange> marks_of(const QModelIndex& index, const QColor& colour) {
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(colour);
    QList<QTextLayout::FormatRange> marks;
    for (const auto& [start, length] : index.data(NoteListModel::MarkedSpansRole).value<NoteListModel::Spans>()) {
        marks.push_back({start, length, bold});
    }
    return marks;
}

} // namespace

void MarkedNoteDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.column() != note_column()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QStyleOptionViewItem cell = cell_option(option, index);
    const QPalette::ColorGroup group = colour_group(cell);
    const bool selected = (cell.state & QStyle::State_Selected) != 0;
    const QList<QTextLayout::FormatRange> marks = marks_of(index, mark_colour(cell.palette, group, selected));
    if (marks.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QStyle* style = style_of(cell);
    const CellText text =
        lay_out_cell_text(cell, style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget), marks);

    // The style draws the row's background, selection and focus; the text is drawn here.
    QStyleOptionViewItem without_text = cell;
    without_text.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &without_text, painter, cell.widget);

    painter->save();
    painter->setClipRect(cell.rect);
    painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    draw_cell_text(*painter, text);
    painter->restore();
}

bool MarkedNoteDelegate::shows_whole_note(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QStyleOptionViewItem cell = cell_option(option, index);
    const QList<QTextLayout::FormatRange> marks = marks_of(index, cell.palette.color(QPalette::Text));
    const QRect text_rect = style_of(cell)->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
    return lay_out_cell_text(cell, text_rect, marks).whole;
}

bool MarkedNoteDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    // A note the cell shows whole needs no tool tip repeating it. What lies past the view's edge
    // is not shown.
    if (event != nullptr && event->type() == QEvent::ToolTip && index.column() == note_column() && view != nullptr) {
        QStyleOptionViewItem visible = option;
        visible.rect.setRight(std::min(option.rect.right(), view->viewport()->rect().right()));
        if (shows_whole_note(visible, index)) {
            QToolTip::hideText();
            return true;
        }
    }
    const bool was_showing = QToolTip::isVisible();
    const QString shown_before = QToolTip::text();
    const bool handled = QStyledItemDelegate::helpEvent(event, view, option, index);
    // Only a tip that appears or changes is told: while the pointer moves over one cell the
    // toolkit asks again and again for the same tip, which a screen reader should say once.
    if (QToolTip::isVisible() && (!was_showing || QToolTip::text() != shown_before)) {
        announce_shown_tool_tip();
    }
    return handled;
}
