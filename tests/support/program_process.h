#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// The one way tests start another program: the built notebook, a driver, or a system tool. The
// program gets its own HOME and runtime folder when asked, runs on Qt's offscreen platform, has
// its standard output and error captured, is stopped when it outlives its time limit, and reports
// how it ended.

// Whether the locale the environment names (LC_ALL, else LC_CTYPE, else LANG) encodes characters
// in UTF-8, as the C library reads it.
inline bool names_utf8_locale(const QProcessEnvironment& environment) {
    QString name = QStringLiteral("C");
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const QString value = environment.value(variable); !value.isEmpty()) {
            name = value;
            break;
        }
    }
    locale_t locale = newlocale(LC_CTYPE_MASK, name.toLocal8Bit().constData(), nullptr);
    if (locale == nullptr) {
        return false;
    }
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    freelocale(locale);
    return utf8;
}

// The environment a started program gets unless a test says otherwise: the tests' own, with a
// UTF-8 locale where that names none (a shell without LANG, a container). On any other locale Qt
// 6.8 and later switch to C.UTF-8 themselves and say so in four lines on the standard error
// stream, where the tests read what the program itself writes; a desktop session has a UTF-8
// locale anyway.
inline QProcessEnvironment inherited_environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!names_utf8_locale(environment)) {
        environment.insert("LC_ALL", "C.UTF-8");
    }
    return environment;
}

// What a desktop session gives a program: its own home and runtime folder. The program runs on
// Qt's offscreen platform, so no display is needed.
inline QProcessEnvironment desktop_session_environment(const std::filesystem::path& home,
                                                       const std::filesystem::path& runtime_dir) {
    QProcessEnvironment environment = inherited_environment();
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

// What to start and how: Launch("program", {"arguments"}).in_home(home).with_time_limit(...).
class Launch {
public:
    explicit Launch(QString program_to_start, QStringList its_arguments = {})
        : program(std::move(program_to_start)), arguments(std::move(its_arguments)) {}

    // Gives the program a desktop session of its own with this HOME; without it the program
    // inherits the test's environment (with a UTF-8 locale, see inherited_environment).
    Launch& in_home(const std::filesystem::path& path) {
        home = path;
        return *this;
    }
    // The session's runtime folder; by default "runtime" in the home, made when missing.
    Launch& with_runtime_dir(const std::filesystem::path& path) {
        runtime_dir = path;
        return *this;
    }
    Launch& with_variable(const QString& name, const QString& value) {
        environment.emplace_back(name, value);
        return *this;
    }
    // Runs the program as "nobody" when the tests run as root.
    Launch& as_ordinary_user() {
        ordinary_user = true;
        return *this;
    }
    Launch& with_time_limit(std::chrono::milliseconds limit) {
        time_limit = limit;
        return *this;
    }

    QString program;
    QStringList arguments;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> runtime_dir;
    std::vector<std::pair<QString, QString>> environment;
    bool ordinary_user = false;
    std::chrono::milliseconds time_limit{30000};
};

struct Finished {
    bool exited = false;    // ended on its own with an exit status (not by a signal or the time limit)
    int exit_code = -1;     // the exit status when `exited`
    bool timed_out = false; // outlived its time limit and was killed
    QString output;
    QString errors;
    std::chrono::duration<double> took{};
};

// One started program. The destructor kills it if it still runs.
class ProgramProcess {
public:
    explicit ProgramProcess(const Launch& launch) : time_limit_(launch.time_limit) {
        QProcessEnvironment environment = inherited_environment();
        if (launch.home) {
            const std::filesystem::path runtime = launch.runtime_dir.value_or(*launch.home / "runtime");
            if (!launch.runtime_dir && !std::filesystem::exists(runtime)) {
                std::filesystem::create_directory(runtime);
                std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
            }
            environment = desktop_session_environment(*launch.home, runtime);
        }
        for (const auto& [name, value] : launch.environment) {
            environment.insert(name, value);
        }
        process_.setProcessEnvironment(environment);
        started_ = std::chrono::steady_clock::now();
        if (launch.ordinary_user) {
            start_as_ordinary_user(process_, launch.program, launch.arguments);
        } else {
            process_.start(launch.program, launch.arguments);
        }
        if (!process_.waitForStarted(10000)) {
            throw std::runtime_error("cannot start " + launch.program.toStdString() + ": " +
                                     process_.errorString().toStdString());
        }
    }
    ~ProgramProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Writes to the program's standard input and closes it.
    void send_input(const QByteArray& input) {
        process_.write(input);
        process_.closeWriteChannel();
    }

    // Waits until the standard output holds `marker`, at most `limit`; true when it arrived.
    bool wait_for_output(const QString& marker, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!output_.contains(marker)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !process_.waitForReadyRead(static_cast<int>(left.count()))) {
                return output_.contains(marker);
            }
            output_ += QString::fromUtf8(process_.readAllStandardOutput());
        }
        return true;
    }

    // True while the program runs.
    bool running() { return !process_.waitForFinished(0) && process_.state() == QProcess::Running; }

    // Kills the program with SIGKILL, as a power cut or the system's out-of-memory killer would.
    void kill() { process_.kill(); }

    // Waits for the end, killing the program when it outlives its time limit.
    Finished finish() {
        Finished finished;
        const auto left = time_limit_ - std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - started_);
        if (!process_.waitForFinished(static_cast<int>(std::max<long long>(left.count(), 1)))) {
            finished.timed_out = true;
            process_.kill();
            process_.waitForFinished(10000);
        }
        finished.took = std::chrono::steady_clock::now() - started_;
        finished.exited = !finished.timed_out && process_.exitStatus() == QProcess::NormalExit;
        finished.exit_code = finished.exited ? process_.exitCode() : -1;
        finished.output = output_ + QString::fromUtf8(process_.readAllStandardOutput());
        finished.errors = QString::fromUtf8(process_.readAllStandardError());
        return finished;
    }

private:
    QProcess process_;
    std::chrono::milliseconds time_limit_;
    std::chrono::steady_clock::time_point started_;
    QString output_;
};

// Starts a program and waits for its end.
inline Finished run_program(const Launch& launch) {
    return ProgramProcess(launch).finish();
}
