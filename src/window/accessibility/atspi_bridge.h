#pragma once

#include <QString>

class QAccessibleInterface;
class QWidget;

// What the program assumes of the toolkit's AT-SPI bridge where it speaks to the accessibility bus
// itself (screen_reader_announcement.cpp, before Qt 6.8): the name QtDBus knows the bridge's
// connection by, and how the bridge names an object on the bus. The window tests' recorder stands in
// for the bus with these same names, so a wrong assumption here is wrong there too and passes on
// the offscreen platform: only a real screen reader (tests/gui/orca_transcript.sh, the AT-SPI tests
// under Xvfb) can tell that it does not match the bridge of the Qt in use.
namespace atspi_bridge {

inline const QString connection_name = QStringLiteral("a11y");
inline const QString object_path_prefix = QStringLiteral("/org/a11y/atspi/accessible/");
inline const QString root_path = QStringLiteral("/org/a11y/atspi/accessible/root");
inline const QString event_interface = QStringLiteral("org.a11y.atspi.Event.Object");

} // namespace atspi_bridge

// The part of `widget` that a screen reader has as the focus: the widget itself, or in a list, the
// cell of its current row, which the list reports as its focused child.
QAccessibleInterface* focused_part(QWidget& widget);
