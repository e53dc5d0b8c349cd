/*
 * Converts between Qt's UTF-16 and UTF-8, mending broken surrogate pairs on the way out.
 */
#include "app/utf8_text.h"

std::string to_utf8(const QString& text) {
    QString whole = text;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const QChar c = whole.at(i);
        if (c.isHighSurrogate() && i + 1 < whole.size() && whole.at(i + 1).isLowSurrogate()) {
            ++i; // a complete pair
        } else if (c.isSurrogate()) {
            // One unit replaces one unit, so the size and i stay valid.
            whole[i] = QChar::ReplacementCharacter;
        }
    }
    return whole.toStdString();
}

QString from_utf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
