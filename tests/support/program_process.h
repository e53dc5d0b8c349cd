#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <unistd.h>

// What a desktop session gives a program: its own home and runtime folder. The program runs on
// Qt's offscreen platform, so no display is needed.
inline QProcessEnvironment desktop_session_environment(const std::filesystem::path& home,
                                                       const std::filesystem::path& runtime_dir) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_dir.string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// Starts `program` as the user "nobody" when the tests run as root (as CI does), so that file and
// folder permissions apply to it as they do to any user; otherwise as the current user.
inline void start_as_ordinary_user(QProcess& process, const QString& program, const QStringList& arguments) {
    if (geteuid() == 0) {
        process.start("setpriv",
                      QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", program} + arguments);
    } else {
        process.start(program, arguments);
    }
}
