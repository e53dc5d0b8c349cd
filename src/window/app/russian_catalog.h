#pragma once

class QCoreApplication;

// Installs Qt's own Russian catalog from the system's Qt translations (on Debian, the package
// qt6-translations-l10n), so that the toolkit's captions (dialog buttons, context menus) are Russian
// whatever the system's locale. When the catalog cannot be loaded it says so in one line on the
// standard error stream and leaves the toolkit's captions as they are: the program still works.
void install_russian_catalog(QCoreApplication& application);
