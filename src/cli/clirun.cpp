// One run of nelo-cli: the options of every command, then the command.

#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/clienvironment.h"
#include "cli/exitcode.h"
#include "cli/produce.h"
#include "cli/records.h"
#include "core/common/programversion.h"

int runCli(const QStringList &args, CliEnvironment &env)
{
    CliOutput &io = env.output;
    const auto usageError = [&io](const QString &message) {
        io.err() << "nelo-cli: " << message << "\n\n" << CliCommands::usage();
        return ExitCode::Usage;
    };

    // The options of every command, before the command name...
    CliSyntax leading;
    leading.flags = QStringList{"--verbose", "--version"};
    leading.valued = QStringList{"--port"};
    leading.dashWords = true;
    leading.others = CliSyntax::Others::Stop;
    leading.help = CliSyntax::Help::InPlace;
    leading.unknownText = leading.missingValueText =
        QStringLiteral("unknown option or missing value: %2");
    CliArgs global;
    QString error;
    if (!CliArgs::read(args, leading, &global, &error))
        return usageError(error);
    if (global.help) {
        io.out() << CliCommands::usage();
        return ExitCode::Success;
    }
    if (global.has(QStringLiteral("--version"))) {
        io.out() << "nelo-cli " << ProgramVersion::full() << '\n';
        return ExitCode::Success;
    }
    if (global.count(QStringLiteral("--port")) > 1)
        return usageError(QStringLiteral("--port is given twice"));
    if (global.words.isEmpty()) {
        io.err() << CliCommands::usage();
        return ExitCode::Usage;
    }

    // ...or after it. After `produce` each --port is one of its stations, so
    // only --verbose is taken from there.
    const QString command = global.words.first();
    const QStringList rest = global.words.mid(1);
    global.words.clear();
    CliSyntax trailing;
    trailing.command = command;
    trailing.flags = QStringList{"--verbose"};
    if (command != QLatin1String("produce"))
        trailing.valued = QStringList{"--port"};
    trailing.once = QStringList{"--port"};
    trailing.others = CliSyntax::Others::Keep;
    trailing.help = CliSyntax::Help::None;
    if (!CliArgs::read(rest, trailing, &global, &error))
        return usageError(error);

    CliCommands::Global options;
    options.port = global.value(QStringLiteral("--port"));
    options.verbose = global.has(QStringLiteral("--verbose"));
    const QStringList &commandArgs = global.words;
    if (command == QLatin1String("ports"))
        return CliCommands::ports(env, commandArgs);
    if (command == QLatin1String("detect"))
        return CliCommands::detect(env, options, commandArgs);
    if (command == QLatin1String("read"))
        return CliCommands::read(env, options, commandArgs);
    if (command == QLatin1String("apply"))
        return CliCommands::apply(env, options, commandArgs);
    if (command == QLatin1String("flash"))
        return CliCommands::flash(env, options, commandArgs);
    if (command == QLatin1String("hex-info"))
        return CliCommands::hexInfo(env, commandArgs);
    if (command == QLatin1String("produce"))
        return Produce::run(env, options, commandArgs);
    if (command == QLatin1String("records"))
        return Records::run(env, commandArgs);
    io.err() << "nelo-cli: unknown command " << command << "\n\n" << CliCommands::usage();
    return ExitCode::Usage;
}
