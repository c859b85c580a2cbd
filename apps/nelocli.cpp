// nelo-cli: the programming tool's command-line companion for production
// lines and service scripts. It runs the same exchanges as the windows; this
// front gives the library the process's streams, serial ports, clock and
// signals.

#include "cli/clienvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

bool hasArgument(int argc, char **argv, const char *argument)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], argument) == 0)
            return true;
    }
    return false;
}

// Only the PDF report needs Qt Gui (fonts and the PDF writer). It draws on
// the offscreen platform, so nelo-cli still needs no display.
bool wantsPdf(int argc, char **argv)
{
    return hasArgument(argc, argv, "--pdf");
}

// Qt's own notes (a runtime folder it had to make up, a font it replaced)
// change nothing in a result, and on an operator's terminal or in a
// script's log they read as failures; --verbose shows them. Errors pass.
QtMessageHandler g_qtDefaultHandler = nullptr;

void quietQtNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg)
        return;
    g_qtDefaultHandler(type, context, message);
}

// Set by SIGINT, SIGTERM and SIGHUP (a closed terminal or SSH session) once
// a production run has begun; the stations see it between their steps. A
// second signal asks to end at once: the run closes its records and the
// process ends as that signal ends it by default.
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_endAtOnce{false};
std::atomic<int> g_lastSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void onStopSignal(int signal)
{
    g_lastSignal = signal;
    if (g_interrupted.exchange(true))
        g_endAtOnce = true;
}

const int StopSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

bool isTerminal(FILE *stream)
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

// Columns of the terminal on stdout; a board line that wrapped would throw
// the cursor arithmetic of its redraw off. 0 when it cannot tell.
int terminalColumns()
{
#ifndef Q_OS_WIN
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
        return size.ws_col;
#endif
    return 0;
}

bool syncToDisk(QFile &file)
{
#ifdef Q_OS_WIN
    return file.flush();
#else
    return ::fsync(file.handle()) == 0 || errno == EINVAL; // EINVAL: a device without sync
#endif
}

} // namespace

int main(int argc, char **argv)
{
#ifdef SIGXFSZ
    // A write past the file-size limit must fail as a full disk does, with
    // the command's own message and status, not end the process half-way
    // through a record.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (!hasArgument(argc, argv, "--verbose"))
        g_qtDefaultHandler = qInstallMessageHandler(quietQtNotes);
    std::unique_ptr<QCoreApplication> app;
    if (wantsPdf(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    QFile out, err;
    out.open(stdout, QIODevice::WriteOnly);
    err.open(stderr, QIODevice::WriteOnly);
    CliOutput output(&out, &err, isTerminal(stdout), isTerminal(stderr), terminalColumns);
    CliEnvironment env(output);
    env.interrupted = &g_interrupted;
    env.catchStopSignals = [] {
        for (int signal : StopSignals)
            std::signal(signal, onStopSignal);
    };
    env.endAtOnceRequested = &g_endAtOnce;
    env.endAtOnce = [&out, &err] {
        out.flush();
        err.flush();
        const int signal = g_lastSignal;
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        std::_Exit(128 + signal); // a signal this process does not die of
    };
    env.syncToDisk = syncToDisk;
    return runCli(app->arguments().mid(1), env);
}
