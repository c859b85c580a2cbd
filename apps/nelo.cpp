// The programming tool for DALI LED drivers, on the computer's serial ports
// and on network tools named on the command line or in the settings.

#include "core/common/programversion.h"
#include "core/startup/programoptions.h"
#include "ui/startup/programentry.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    const int printed = printOnly(argc, argv);
    if (printed >= 0)
        return printed;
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
