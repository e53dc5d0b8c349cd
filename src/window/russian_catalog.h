#pragma once

class QCoreApplication;

// Installs Qt's own Russian catalog, built into the program, so that the toolkit's captions (dialog
// buttons, context menus) are Russian whatever the system's locale and installed translations.
// Returns false when the catalog could not be loaded.
bool install_russian_catalog(QCoreApplication& application);
