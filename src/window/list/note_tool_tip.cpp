#include "list/note_tool_tip.h"

#include "list/line_breaks.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

constexpr QChar zero_width_space(0x200B);

// The note with a zero-width space inside every unbreakable run wherever it grows wider than
// `limit` pixels.
QString breakable(const QString& note, const QFontMetricsF& metrics, qreal limit) {
    // Measuring a character shapes it: each one is measured once, however often the note holds it.
    QHash<QString, qreal> advances;
    const auto advance_of = [&](const QString& character) {
        const auto found = advances.constFind(character);
        return found != advances.constEnd() ? *found
                                            : *advances.insert(character, metrics.horizontalAdvance(character));
    };
    QString out;
    out.reserve(note.size() + note.size() / 16);
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, note);
    qsizetype run_start = 0;
    while (run_start < note.size()) {
        qsizetype run_end = lines.toNextBoundary();
        if (run_end < 0) {
            run_end = note.size();
        }
        qreal taken = 0;
        for (qsizetype at = run_start; at < run_end; ++at) {
            const QChar c = note.at(at);
            // Never between the two halves of a surrogate pair.
            if (!c.isLowSurrogate()) {
                const qsizetype units = c.isHighSurrogate() && at + 1 < run_end ? 2 : 1;
                const qreal advance = advance_of(note.mid(at, units));
                if (taken > 0 && taken + advance > limit) {
                    out += zero_width_space;
                    taken = 0;
                }
                taken += advance;
            }
            out += c;
        }
        run_start = run_end;
    }
    return out;
}

} // namespace

QString note_tool_tip(const QString& note) {
    QString text = note;
    // A Windows line end is one line break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    // The tool tip's label would narrow a text of few lines to about 35 characters; a table of a
    // set width keeps lines at the width of the note's widest line, up to tool_tip_line_length.
    const QFontMetricsF metrics(QToolTip::font());
    qreal widest = 0;
    qsizetype line_start = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const bool line_end = at == text.size() || breaks_line(text.at(at).unicode());
        if (line_end) {
            widest = std::max(widest, metrics.horizontalAdvance(text.mid(line_start, at - line_start)));
            line_start = at + 1;
        }
    }
    const qreal limit = tool_tip_line_length * metrics.averageCharWidth();
    const int width = static_cast<int>(std::ceil(std::min(widest + metrics.averageCharWidth(), limit)));
    return QStringLiteral("<table width=\"%1\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                          "<td style=\"white-space:pre-wrap\">")
               .arg(width) +
           breakable(text, metrics, limit).toHtmlEscaped() + QStringLiteral("</td></tr></table>");
}
