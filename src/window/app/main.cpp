#include "accessibility/window_accessibility.h"
#include "app/desktop_identity.h"
#include "app/notebook_app.h"
#include "app/russian_catalog.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    present_as_installed_program(application);
    install_russian_catalog(application);
    install_accessibility_interfaces();

    QWidget window;
    try {
        NotebookApp notebook(window);
        window.show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        // Only a failure at start gets here: handlers stop their own failures at the boundary.
        std::fprintf(stderr, "notebook: %s\n", e.what());
        return 1;
    }
}
