/*
 * Starts the current executable again with a private option and reads back one line holding a row
 * count and a peak size. In the parent, window and engine build the arguments and run waits for
 * the answer. In the child, run_if_asked recognises the option, does the work and ends in report,
 * so it has to be called before the ordinary options are parsed.
 */
#include "new_process_start.h"

#include "accessibility/window_accessibility.h"
#include "app/desktop_identity.h"
#include "app/notebook_app.h"
#include "app/russian_catalog.h"
#include "engine_floor.h"
#include "process_memory.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QTreeView>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace new_process_start {

namespace {

constexpr const char* window_option = "--start-window";
constexpr const char* engine_option = "--start-engine";

Started run(const QStringList& arguments, const std::filesystem::path& home) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child gets `home` as its home directory, so a window started there works with the
    // notebook under it rather than the user's own.
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // Only the error channel is forwarded to the parent's; standard output stays captured, because
    // the report is read from it.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    // -1 waits without a time limit, as a start on a large notebook may outlast the default one.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error("a started process failed: " + arguments.join(' ').toStdString());
    }
    std::size_t rows = 0;
    long long peak_bytes = 0;
    // Both numbers must be read: "1000 52428800" means 1000 rows and a peak of 50 MiB.
    if (std::sscanf(process.readAllStandardOutput().constData(), "%zu %lld", &rows, &peak_bytes) != 2) {
        throw std::runtime_error("a started process reported nothing: " + arguments.join(' ').toStdString());
    }
    return {rows, peak_bytes};
}

// Reports and ends the process at once, without taking down what it built.
[[noreturn]] void report(std::size_t rows) {
    std::printf("%zu %lld\n", rows, static_cast<long long>(process_memory::peak_bytes()));
    // _exit does not flush stdio buffers, so without this the line would be lost when the output
    // is a pipe.
    std::fflush(stdout);
    _exit(0);
}

// As the program's entry starts: the toolkit, the window shown and painted with the filled list.
[[noreturn]] void start_window(int argc, char* argv[]) {
    QApplication application(argc, argv);
    present_as_installed_program(application);
    install_russian_catalog(application);
    install_accessibility_interfaces();
    QWidget window;
    NotebookApp notebook(window);
    window.show();
    // No event loop runs here, so the painting is forced at once instead of being left queued.
    window.repaint();
    report(static_cast<std::size_t>(window.findChild<QTreeView*>(QStringLiteral("tree"))->model()->rowCount()));
}

} // namespace

Started window(const std::filesystem::path& home) {
    return run({QString::fromLatin1(window_option)}, home);
}

Started engine(const std::filesystem::path& notebook) {
    return run({QString::fromLatin1(engine_option), QString::fromStdString(notebook.string())}, notebook.parent_path());
}

void run_if_asked(int argc, char* argv[]) {
    // The counts include the program's name: the window option stands alone, the engine option is
    // followed by the notebook's path. Other command lines fall through and return to the caller.
    if (argc == 2 && std::strcmp(argv[1], window_option) == 0) {
        start_window(argc, argv);
    }
    if (argc == 3 && std::strcmp(argv[1], engine_option) == 0) {
        report(EngineFloor(argv[2]).list_all());
    }
}

} // namespace new_process_start
