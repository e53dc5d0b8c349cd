#include "cell_text.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

constexpr QChar ellipsis(0x2026);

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

} // namespace

CellText::CellText(const QStyleOptionViewItem& option, const QRect& text_rect,
                   const QList<QTextLayout::FormatRange>& marks)
    : option_(option), marks_(marks) {
    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    text_rect_ = text_rect.adjusted(margin, 0, -margin, 0);
    text_option_.setWrapMode((option.features & QStyleOptionViewItem::WrapText) != 0 ? QTextOption::WordWrap
                                                                                     : QTextOption::ManualWrap);
    text_option_.setTextDirection(option.direction);
    text_option_.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));

    const QString& text = option.text;
    QTextLayout layout(text, option.font);
    layout.setTextOption(text_option_);
    layout.setFormats(marks_);
    // Centred text that has more lines than fit shows its first lines, not its middle ones.
    const bool show_first_lines = (option.displayAlignment & Qt::AlignVCenter) != 0;
    int last_visible = -1;
    lay_out_lines(layout, text_rect_.width(), show_first_lines ? text_rect_.height() : -1, &last_visible);

    const QRect layout_rect = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                                  layout.boundingRect().size().toSize(), text_rect_);
    position_ = QPointF(text_rect_.x(), layout_rect.top());

    qreal height = 0;
    const int line_count = layout.lineCount();
    for (int i = 0; i < line_count; ++i) {
        const QTextLine line = layout.lineAt(i);
        height += line.height();
        if (height + layout_rect.top() <= text_rect_.top()) {
            // Above the cell.
            position_.ry() += line.height();
            continue;
        }
        const bool too_wide = line.naturalTextWidth() > text_rect_.width();
        bool more_below = last_visible == i;
        if (!too_wide && i + 1 < line_count) {
            // Less than half of the next line would be visible.
            const auto next_height = static_cast<int>(height + layout.lineAt(i + 1).height() / 2);
            if (next_height + layout_rect.top() > text_rect_.height() + text_rect_.top()) {
                more_below = true;
            }
        }
        const QString line_text = text.mid(line.textStart(), line.textLength());
        if (too_wide || more_below) {
            QString cut = line_text;
            if (more_below && cut.endsWith(QChar::LineSeparator)) {
                cut.chop(1);
            }
            append_line(line, cut, more_below);
            if (i < line_count - 1 && !shown_.endsWith(QChar::LineSeparator)) {
                shown_ += QChar::LineSeparator;
            }
        } else {
            shown_marks_ += marks_within(line.textStart(), line.textLength(), static_cast<int>(shown_.size()));
            shown_ += line_text;
        }
        if (height + layout_rect.top() >= text_rect_.bottom() || (last_visible >= 0 && last_visible == i)) {
            break;
        }
    }
    whole_ = shown_ == text;
}

void CellText::append_line(const QTextLine& laid_out, const QString& line, bool add_ellipsis) {
    const int source_start = laid_out.textStart();
    const QString wanted = add_ellipsis ? line + ellipsis : line;
    // The toolkit's own cut, measured in the plain font; TextLongestVariant keeps U+009C in a note
    // from being read as a separator of text variants.
    const QFontMetricsF metrics(option_.font);
    QString cut = metrics.elidedText(wanted, option_.textElideMode, text_rect_.width(), Qt::TextLongestVariant);
    // The part of the line kept in front of an ellipsis, in source characters.
    auto kept = static_cast<int>(std::mismatch(cut.begin(), cut.end(), line.begin(), line.end()).first - cut.begin());
    QList<QTextLayout::FormatRange> formats = marks_within(source_start, kept, 0);
    // Bold marks widen the text: cut further until the marked line fits too. The line is already
    // laid out with its marks, so the widths of its beginnings are read from it.
    if (!formats.isEmpty() && option_.textElideMode == Qt::ElideRight) {
        const qreal ellipsis_width = metrics.horizontalAdvance(ellipsis);
        const qreal left = laid_out.cursorToX(source_start);
        const auto width_of = [&](int characters, bool with_ellipsis) {
            return std::abs(laid_out.cursorToX(source_start + characters) - left) +
                   (with_ellipsis ? ellipsis_width : 0);
        };
        if (width_of(kept, cut.size() > kept) > text_rect_.width()) {
            const qreal room = text_rect_.width() - ellipsis_width;
            kept =
                std::clamp(laid_out.xToCursor(left + room, QTextLine::CursorBetweenCharacters) - source_start, 0, kept);
            while (kept > 0 && width_of(kept, true) > text_rect_.width()) {
                kept -= (kept >= 2 && line.at(kept - 1).isLowSurrogate()) ? 2 : 1;
            }
            cut = line.left(kept) + ellipsis;
            formats = marks_within(source_start, kept, 0);
        }
    }
    for (QTextLayout::FormatRange& range : formats) {
        range.start += static_cast<int>(shown_.size());
    }
    shown_marks_ += formats;
    shown_ += cut;
}

QList<QTextLayout::FormatRange> CellText::marks_within(int source_start, int length, int shown_start) const {
    QList<QTextLayout::FormatRange> within;
    const int source_end = source_start + length;
    for (const QTextLayout::FormatRange& mark : marks_) {
        const int begin = std::max(mark.start, source_start);
        const int end = std::min(mark.start + mark.length, source_end);
        if (begin < end) {
            within.push_back({begin - source_start + shown_start, end - begin, mark.format});
        }
    }
    return within;
}

void CellText::draw(QPainter& painter) const {
    QTextLayout layout(shown_, option_.font);
    layout.setTextOption(text_option_);
    layout.setFormats(shown_marks_);
    lay_out_lines(layout, text_rect_.width());
    layout.draw(&painter, position_);
}
