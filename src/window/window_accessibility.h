#pragma once

// Makes assistive technologies announce a plain top-level QWidget as a window (frame) rather than as
// an anonymous client area, so a screen reader says the notebook's title as a window's. Call once,
// after the QApplication exists.
void announce_plain_windows_as_windows();
