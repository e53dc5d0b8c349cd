#include "list/row_height_delegate.h"

#include "list/line_breaks.h"
#include "list/widget_style.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace {

// Whether the text may take more than one line in a cell: any character the toolkit's text layout
// could break a line at. Counting too many only costs a measurement.
bool may_break_lines(const QString& text) {
    return std::ranges::any_of(text, [](QChar c) { return breaks_line(c.unicode()); });
}

} // namespace

RowHeightDelegate::RowHeightDelegate(int note_column, QObject* parent)
    : QStyledItemDelegate(parent), note_column_(note_column) {}

QSize RowHeightDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool height_only = option.rect.width() < 0;
    if (height_only && (index.column() != note_column_ || !may_break_lines(index.data().toString()))) {
        return {0, one_line_height(option)};
    }
    return QStyledItemDelegate::sizeHint(option, index);
}

int RowHeightDelegate::one_line_height(const QStyleOptionViewItem& option) const {
    const QStyle* style = style_of(option);
    if (one_line_height_ < 0 || style != measured_style_ || option.font != measured_font_) {
        QStyleOptionViewItem line = option;
        line.features |= QStyleOptionViewItem::HasDisplay;
        line.text = QStringLiteral("0");
        one_line_height_ = style->sizeFromContents(QStyle::CT_ItemViewItem, &line, QSize(), option.widget).height();
        measured_style_ = style;
        measured_font_ = option.font;
    }
    return one_line_height_;
}
