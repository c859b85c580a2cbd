// One run of nelo-cli: the options of every command, then the command.

#include "cli/cliargs.h"
#include "cli/clicommand.h"
#include "cli/clienvironment.h"
#include "cli/exitcode.h"
#include "core/common/programversion.h"

int runCli(const QStringList &args, CliEnvironment &env)
{
    CliOutput &io = env.output;
    // A mistyped word gets one line and where to read more, not the whole
    // help: on a terminal the help would push the refusal out of sight.
    const auto usageError = [&io](const QString &message,
                                  const QString &command = QStringLiteral("COMMAND")) {
        io.err() << "nelo-cli: " << message << "\nsee `nelo-cli " << command << " --help`\n";
        return ExitCode::Usage;
    };

    // The options of every command, before the command name...
    CliSyntax leading;
    for (const ProgramOption &o : CliRegistry::globalOptions()) {
        if (o.name == QLatin1String("--help"))
            continue; // read by CliSyntax::help
        (o.value == ProgramOption::Value::None ? leading.flags : leading.valued).append(o.name);
    }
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
        io.out() << CliRegistry::programHelp();
        return ExitCode::Success;
    }
    if (global.has(QStringLiteral("--version"))) {
        io.out() << "nelo-cli " << ProgramVersion::full() << '\n';
        return ExitCode::Success;
    }
    if (global.count(QStringLiteral("--port")) > 1)
        return usageError(QStringLiteral("--port is given twice"));
    if (global.words.isEmpty()) {
        io.err() << CliRegistry::programHelp();
        return ExitCode::Usage;
    }

    // ...or after it. A command with a --port of its own (each one a station
    // of a production run) takes every --port after its name.
    const QString command = global.words.first();
    const CliCommand *declared = CliRegistry::find(command);
    const QStringList rest = global.words.mid(1);
    global.words.clear();
    CliSyntax trailing;
    trailing.command = command;
    trailing.flags = QStringList{"--verbose"};
    if (!declared || !declared->option(QStringLiteral("--port")))
        trailing.valued = QStringList{"--port"};
    trailing.once = QStringList{"--port"};
    trailing.others = CliSyntax::Others::Keep;
    trailing.help = CliSyntax::Help::None;
    if (!CliArgs::read(rest, trailing, &global, &error))
        return usageError(error, declared ? command : QStringLiteral("COMMAND"));

    CliCommands::Global options;
    options.port = global.value(QStringLiteral("--port"));
    options.verbose = global.has(QStringLiteral("--verbose"));
    if (!declared)
        return usageError(QStringLiteral("unknown command ") + command);
    const int status = declared->run(env, options, global.words);
    // The command has said in one line what it refused.
    if (status == ExitCode::Usage)
        io.err() << "see `nelo-cli " << command << " --help`\n";
    return status;
}
