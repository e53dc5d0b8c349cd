#include "app/desktop_identity.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QString>

void present_as_installed_program(QApplication& application) {
    // Shells look a window up by its app_id among the desktop entries; Qt's default would be the
    // executable's name, "notebook", which no entry of ours is called.
    QGuiApplication::setDesktopFileName(QStringLiteral(NOTEBOOK_APP_ID));
    // On X11, docks and switchers read the icon the window carries. The theme's comes first, so that
    // a user's icon theme can draw it differently; the drawing the package installs serves where no
    // theme is found (a session without hicolor). A program run from its build folder has neither
    // and carries no icon, without a warning.
    const QString drawing = QStringLiteral(NOTEBOOK_INSTALLED_ICON);
    application.setWindowIcon(
        QIcon::fromTheme(QStringLiteral(NOTEBOOK_APP_ID), QFile::exists(drawing) ? QIcon(drawing) : QIcon()));
}
