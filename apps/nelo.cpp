// The programming tool for DALI LED drivers, on the computer's serial ports
// and on network tools named on the command line or in the settings.

#include "startup/programentry.h"

#include <QStringList>

int main(int argc, char **argv)
{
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
