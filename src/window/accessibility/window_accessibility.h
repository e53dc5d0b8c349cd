#pragma once

// Installs the program's own accessibility interfaces, each in place of the toolkit's for one kind
// of widget: a plain top-level QWidget is announced as a window (frame) rather than as an anonymous
// client area, so a screen reader says the notebook's title as a window's; every QLineEdit reads as
// LineEditAccessible (line_edit_accessible.h); a label with selectable text, as a message box's,
// reads as SelectableLabelAccessible (selectable_label_accessible.h); an item view's header widget
// names the view's parent as its own (window_accessibility.cpp says why). Call once, after the QApplication exists.
void install_accessibility_interfaces();

// Tells assistive technology that the tool tip on screen has just appeared or changed its text.
// The toolkit reports neither (QWidgetPrivate::show_helper leaves tool-tip windows out of its
// report that a widget is shown), so a screen reader set to speak tool tips says nothing of them.
void announce_shown_tool_tip();
