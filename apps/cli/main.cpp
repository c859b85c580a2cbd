// nelo-cli: the programming tool's command-line companion for production
// lines and service scripts. It runs the same exchanges as the windows.

#include "clicommands.h"
#include "exitcode.h"
#include "produce.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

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
    std::unique_ptr<QCoreApplication> app;
    if (wantsPdf(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = app->arguments().mid(1);

    CliCommands::Global global;
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--port") && !args.isEmpty()) {
            global.port = args.takeFirst();
        } else if (option == QLatin1String("--verbose")) {
            global.verbose = true;
        } else if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            QTextStream(stdout) << CliCommands::usage();
            return ExitCode::Success;
        } else {
            QTextStream(stderr) << "nelo-cli: unknown option or missing value: " << option
                                << "\n\n"
                                << CliCommands::usage();
            return ExitCode::Usage;
        }
    }
    if (args.isEmpty()) {
        QTextStream(stderr) << CliCommands::usage();
        return ExitCode::Usage;
    }

    const QString command = args.takeFirst();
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
    QTextStream(stderr) << "nelo-cli: unknown command " << command << "\n\n"
                        << CliCommands::usage();
    return ExitCode::Usage;
}
