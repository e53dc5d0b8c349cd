// Adds notes through a real notebook window, as a user pressing «Добавить заметку» would.
// Usage: add_notes_driver COUNT PREFIX
// Each note is "PREFIX N". Any dialog is a failure: it is printed and the driver exits with 3.
#include "app/notebook_app.h"
#include "scripted_dialogs.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fputs("usage: add_notes_driver COUNT PREFIX\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int count = std::atoi(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    try {
        QWidget window;
        NotebookApp notebook(window, std::make_unique<ScriptedDialogs>(ScriptedDialogs::Notices::Unexpected));
        auto* input = window.findChild<QPlainTextEdit*>("note_input");
        auto* add = window.findChild<QPushButton*>("add_button");
        for (int i = 0; i < count; ++i) {
            input->setPlainText(prefix + ' ' + QString::number(i));
            add->click();
            if (!input->toPlainText().isEmpty()) {
                std::fprintf(stderr, "note %d was not added\n", i);
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "driver: %s\n", e.what());
        return 1;
    }
    return 0;
}
