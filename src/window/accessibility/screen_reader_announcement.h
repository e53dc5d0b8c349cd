#pragma once

#include <QString>
#include <optional>

class QWidget;

// Has a screen reader say `text` about `widget`, the control that has the keyboard focus (in a list,
// about its current row): nothing moves the focus or shows on screen. Does nothing while no
// assistive technology listens.
void announce(QWidget& widget, const QString& text);

// The text last announced for `widget` as its description, if any: where announcements go to the
// screen reader as description changes, a line edit reports it as its description from then on.
std::optional<QString> announced_description(const QWidget& widget);
