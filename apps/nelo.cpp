// The programming tool for DALI LED drivers, on the computer's serial ports
// and on network tools named on the command line or in the settings.

#include "core/common/programversion.h"
#include "core/startup/programoptions.h"
#include "ui/startup/programentry.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("Nelo", source);
}

// --help and --version print and end before any window exists, so they work
// without a display. -1: start the program.
int printOnly(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg != "--help" && arg != "-h" && arg != "--version")
            continue;
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        if (arg == "--version") {
            out << "nelo " << ProgramVersion::full() << '\n';
        } else {
            out << neloProgram().helpText();
        }
        return 0;
    }
    return -1;
}

// Said instead of Qt's advice to reinstall when no window can be opened
// (over ssh, from a service, in a container); the usage status.
[[noreturn]] void noGraphicalSession()
{
    const QByteArray message =
        text("nelo: there is no graphical session to open its windows in.\n"
             "nelo needs one (a desktop, or DISPLAY or WAYLAND_DISPLAY set); nelo-cli "
             "runs the same\nexchanges without one (nelo-cli --help).\n")
            .toLocal8Bit();
    std::fputs(message.constData(), stderr);
    std::fflush(stderr);
    std::_Exit(2);
}

// On X11 and Wayland systems a window needs one of the two displays, unless
// another platform is asked for (offscreen, vnc...).
bool displayMissing()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb"))
        && !platform.startsWith(QLatin1String("wayland")))
        return false;
    return qEnvironmentVariableIsEmpty("DISPLAY")
           && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return false;
#endif
}

// A display that is named but cannot be reached ends Qt's start with a
// fatal message about its platform plugin.
QtMessageHandler g_qtDefaultHandler = nullptr;

void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin")))
        noGraphicalSession();
    g_qtDefaultHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    const int printed = printOnly(argc, argv);
    if (printed >= 0)
        return printed;
    if (displayMissing())
        noGraphicalSession();
    g_qtDefaultHandler = qInstallMessageHandler(onQtMessage);
    // --port NAME (or --port=NAME), as often as wanted: the start-up scan
    // tries these ports first, in the order given.
    QStringList named;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--port") && i + 1 < argc)
            named.append(QString::fromLocal8Bit(argv[++i]));
        else if (arg.startsWith(QLatin1String("--port=")))
            named.append(arg.mid(7));
    }
    return runProgram(argc, argv, [named] { return LinkSeams::real(named); });
}
