#pragma once

class QApplication;

// Makes every window of the program known to the desktop as the installed notebook: the desktop
// entry's id names the windows (the Wayland app_id; X11 sessions match the entry's StartupWMClass),
// and they carry the icon of the user's icon theme, or the installed drawing where the theme has none.
void present_as_installed_program(QApplication& application);
