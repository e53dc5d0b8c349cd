#include "list/cell_text.h"

#include "list/screen_prefix.h"
#include "list/widget_style.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Lays out every line at `line_width`. With `max_height`, stops after the last line that fits
// and reports it in `last_visible` when more text follows (the toolkit's rule for centred text).
void lay_out_lines(QTextLayout& layout, qreal line_width, qreal max_height = -1, int* last_visible = nullptr) {
    qreal height = 0;
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(line_width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        if (max_height > 0 && last_visible != nullptr && height + line.height() > max_height) {
            const QTextLine next = layout.createLine();
            *last_visible = next.isValid() ? i : -1;
            break;
        }
    }
    layout.endLayout();
}

// The part of `marks` within [source_start, source_start + length) of the full text, moved to start
// at `shown_start`.
QList<QTextLayout::FormatRange> marks_within(const QList<QTextLayout::FormatRange>& marks, int source_start, int length,
                                             int shown_start) {
    QList<QTextLayout::FormatRange> within;
    const int source_end = source_start + length;
    for (const QTextLayout::FormatRange& mark : marks) {
        const int begin = std::max(mark.start, source_start);
        const int end = std::min(mark.start + mark.length, source_end);
        if (begin < end) {
            within.push_back({begin - source_start + shown_start, end - begin, mark.format});
        }
    }
    return within;
}

// Appends one laid-out line of the text to `cell`, cut to the cell's width, with "…" after it when
// `add_ellipsis` (more lines follow).
void append_cut_line(CellText& cell, const QStyleOptionViewItem& option, const QList<QTextLayout::FormatRange>& marks,
                     const QTextLine& laid_out, const QString& line, bool add_ellipsis) {
    const int source_start = laid_out.textStart();
    const QString wanted = add_ellipsis ? line + ellipsis : line;
    // The toolkit's own cut, measured in the plain font; TextLongestVariant keeps U+009C in a note
    // from being read as a separator of text variants.
    const QFontMetricsF metrics(option.font);
    QString cut = metrics.elidedText(wanted, option.textElideMode, cell.line_width, Qt::TextLongestVariant);
    // The part of the line kept in front of an ellipsis, in source characters.
    auto kept = static_cast<int>(std::mismatch(cut.begin(), cut.end(), line.begin(), line.end()).first - cut.begin());
    QList<QTextLayout::FormatRange> formats = marks_within(marks, source_start, kept, 0);
    // Bold marks widen the text: cut further until the marked line fits too. The line is already
    // laid out with its marks, so the widths of its beginnings are read from it.
    if (!formats.isEmpty() && option.textElideMode == Qt::ElideRight) {
        const qreal ellipsis_width = metrics.horizontalAdvance(ellipsis);
        const qreal left = laid_out.cursorToX(source_start);
        const auto width_of = [&](int characters, bool with_ellipsis) {
            return std::abs(laid_out.cursorToX(source_start + characters) - left) +
                   (with_ellipsis ? ellipsis_width : 0);
        };
        if (width_of(kept, cut.size() > kept) > cell.line_width) {
            const qreal room = cell.line_width - ellipsis_width;
            kept =
                std::clamp(laid_out.xToCursor(left + room, QTextLine::CursorBetweenCharacters) - source_start, 0, kept);
            while (kept > 0 && width_of(kept, true) > cell.line_width) {
                kept -= (kept >= 2 && line.at(kept - 1).isLowSurrogate()) ? 2 : 1;
            }
            cut = line.left(kept) + ellipsis;
            formats = marks_within(marks, source_start, kept, 0);
        }
    }
    for (QTextLayout::FormatRange& range : formats) {
        range.start += static_cast<int>(cell.shown.size());
    }
    cell.marks += formats;
    cell.shown += cut;
}

} // namespace

CellText lay_out_cell_text(const QStyleOptionViewItem& option, const QRect& text_rect,
                           const QList<QTextLayout::FormatRange>& marks) {
    CellText cell;
    const QStyle* style = style_of(option);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const QRect inner = text_rect.adjusted(margin, 0, -margin, 0);
    cell.font = option.font;
    cell.line_width = inner.width();
    cell.text_option.setWrapMode((option.features & QStyleOptionViewItem::WrapText) != 0 ? QTextOption::WordWrap
                                                                                         : QTextOption::ManualWrap);
    cell.text_option.setTextDirection(option.direction);
    cell.text_option.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));

    const QString& text = option.text;
    QTextLayout layout(text, option.font);
    layout.setTextOption(cell.text_option);
    layout.setFormats(marks);
    // Centred text that has more lines than fit shows its first lines, not its middle ones.
    const bool show_first_lines = (option.displayAlignment & Qt::AlignVCenter) != 0;
    int last_visible = -1;
    lay_out_lines(layout, cell.line_width, show_first_lines ? inner.height() : -1, &last_visible);

    const QRect layout_rect = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                                  layout.boundingRect().size().toSize(), inner);
    cell.position = QPointF(inner.x(), layout_rect.top());

    qreal height = 0;
    const int line_count = layout.lineCount();
    for (int i = 0; i < line_count; ++i) {
        const QTextLine line = layout.lineAt(i);
        height += line.height();
        if (height + layout_rect.top() <= inner.top()) {
            // Above the cell.
            cell.position.ry() += line.height();
            continue;
        }
        const bool too_wide = line.naturalTextWidth() > inner.width();
        bool more_below = last_visible == i;
        if (!too_wide && i + 1 < line_count) {
            // Less than half of the next line would be visible.
            const auto next_height = static_cast<int>(height + layout.lineAt(i + 1).height() / 2);
            if (next_height + layout_rect.top() > inner.height() + inner.top()) {
                more_below = true;
            }
        }
        const QString line_text = text.mid(line.textStart(), line.textLength());
        if (too_wide || more_below) {
            QString cut = line_text;
            if (more_below && cut.endsWith(QChar::LineSeparator)) {
                cut.chop(1);
            }
            append_cut_line(cell, option, marks, line, cut, more_below);
            if (i < line_count - 1 && !cell.shown.endsWith(QChar::LineSeparator)) {
                cell.shown += QChar::LineSeparator;
            }
        } else {
            cell.marks += marks_within(marks, line.textStart(), line.textLength(), static_cast<int>(cell.shown.size()));
            cell.shown += line_text;
        }
        if (height + layout_rect.top() >= inner.bottom() || (last_visible >= 0 && last_visible == i)) {
            break;
        }
    }
    cell.whole = cell.shown == text;
    return cell;
}

void draw_cell_text(QPainter& painter, const CellText& text) {
    QTextLayout layout(text.shown, text.font);
    layout.setTextOption(text.text_option);
    layout.setFormats(text.marks);
    lay_out_lines(layout, text.line_width);
    layout.draw(&painter, text.position);
}
