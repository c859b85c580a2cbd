// nelo-cli: the programming tool's command-line companion for production
// lines and service scripts. It runs the same exchanges as the windows.

#include "clicommands.h"
#include "exitcode.h"
#include "produce.h"
#include "records.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <csignal>
#include <cstring>
#include <memory>

namespace {
// Only the PDF report needs Qt Gui (fonts and the PDF writer). It draws on
// the offscreen platform, so nelo-cli still needs no display.
bool wantsPdf(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pdf") == 0)
            return true;
    }
    return false;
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
    std::unique_ptr<QCoreApplication> app;
    if (wantsPdf(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = app->arguments().mid(1);

    CliCommands::Global global;
    bool portGiven = false;
    // The options of every command, before the command or after it. After
    // `produce` each --port is one of its stations, so only --verbose is
    // taken from there.
    const auto takeGlobal = [&](QStringList &from, bool takePort, QString *error) {
        for (int i = 0; i < from.size();) {
            const QString &option = from.at(i);
            if (option == QLatin1String("--verbose")) {
                global.verbose = true;
                from.removeAt(i);
            } else if (takePort && option == QLatin1String("--port")) {
                if (i + 1 >= from.size()) {
                    *error = QStringLiteral("--port needs a value");
                    return false;
                }
                if (portGiven) {
                    *error = QStringLiteral("--port is given twice");
                    return false;
                }
                portGiven = true;
                global.port = from.at(i + 1);
                from.erase(from.begin() + i, from.begin() + i + 2);
            } else {
                ++i;
            }
        }
        return true;
    };
    const auto usageError = [](const QString &message) {
        QTextStream(stderr) << "nelo-cli: " << message << "\n\n" << CliCommands::usage();
        return ExitCode::Usage;
    };

    QStringList leading;
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            QTextStream(stdout) << CliCommands::usage();
            return ExitCode::Success;
        }
        if (option != QLatin1String("--port") && option != QLatin1String("--verbose"))
            return usageError(QStringLiteral("unknown option or missing value: ") + option);
        leading.append(option);
        if (option == QLatin1String("--port")) {
            if (args.isEmpty())
                return usageError(QStringLiteral("unknown option or missing value: ") + option);
            leading.append(args.takeFirst());
        }
    }
    QString error;
    if (!takeGlobal(leading, true, &error))
        return usageError(error);
    if (args.isEmpty()) {
        QTextStream(stderr) << CliCommands::usage();
        return ExitCode::Usage;
    }

    const QString command = args.takeFirst();
    if (!takeGlobal(args, command != QLatin1String("produce"), &error))
        return usageError(command + ": " + error);
    if (command == QLatin1String("ports"))
        return CliCommands::ports(args);
    if (command == QLatin1String("detect"))
        return CliCommands::detect(global, args);
    if (command == QLatin1String("read"))
        return CliCommands::read(global, args);
    if (command == QLatin1String("apply"))
        return CliCommands::apply(global, args);
    if (command == QLatin1String("flash"))
        return CliCommands::flash(global, args);
    if (command == QLatin1String("hex-info"))
        return CliCommands::hexInfo(args);
    if (command == QLatin1String("produce"))
        return Produce::run(global, args);
    if (command == QLatin1String("records"))
        return Records::run(args);
    QTextStream(stderr) << "nelo-cli: unknown command " << command << "\n\n"
                        << CliCommands::usage();
    return ExitCode::Usage;
}
