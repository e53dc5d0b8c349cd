// GoogleTest entry for tests that need a QApplication. They run on Qt's offscreen platform unless
// the environment chooses another, so no display is needed.
#include "russian_catalog.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    install_russian_catalog(application);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
