#include "note_tool_tip.h"

#include <QTextBoundaryFinder>

namespace {

constexpr QChar zero_width_space(0x200B);

// The note with a zero-width space inside every unbreakable run, every so many characters.
QString breakable(const QString& note) {
    QString out;
    out.reserve(note.size() + note.size() / tool_tip_line_length);
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, note);
    qsizetype run_start = 0;
    while (run_start < note.size()) {
        qsizetype run_end = lines.toNextBoundary();
        if (run_end < 0) {
            run_end = note.size();
        }
        qsizetype taken = 0;
        for (qsizetype at = run_start; at < run_end; ++at) {
            // Never between the two halves of a surrogate pair.
            if (taken >= tool_tip_line_length && !note.at(at).isLowSurrogate()) {
                out += zero_width_space;
                taken = 0;
            }
            out += note.at(at);
            ++taken;
        }
        run_start = run_end;
    }
    return out;
}

} // namespace

QString note_tool_tip(const QString& note) {
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + breakable(note).toHtmlEscaped() +
           QStringLiteral("</p>");
}
