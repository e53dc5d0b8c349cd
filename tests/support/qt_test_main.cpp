// GoogleTest entry for tests that need a QApplication. They run on Qt's offscreen platform unless
// the environment chooses another, so no display is needed. The application is set up as the
// program's entry sets it up: its desktop identity, the Russian catalog and the program's own
// accessibility interfaces.
#include "accessibility/window_accessibility.h"
#include "app/desktop_identity.h"
#include "app/russian_catalog.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    present_as_installed_program(application);
    install_russian_catalog(application);
    install_accessibility_interfaces();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
