#pragma once

#include <QString>
#include <optional>

class QWidget;

// Tells a screen reader `text` about `widget` as a change of the widget's accessible description:
// a screen reader says the new description of the focused control, and nothing moves the focus or
// shows on screen. From then on the widget's accessible interface reports `text` as its
// description, where it reads announced_description(). Does nothing but remember the text while no
// assistive technology listens.
void announce_as_description(QWidget& widget, const QString& text);

// The text last announced for `widget`, if any.
std::optional<QString> announced_description(const QWidget& widget);
