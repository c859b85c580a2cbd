/*
 * Turns the declared commands into usage lines, help texts and the syntax the word reader applies,
 * so that what the help shows and what is accepted come from one declaration. The registry
 * functions hold the command and option tables in static storage, built on the first call and kept
 * until the program ends. Lookups return pointers into these tables, so callers neither copy nor
 * free them.
 */
#include "cli/clicommand.h"

#include "cli/cliargs.h"
#include "cli/exitcode.h"
#include "cli/produce.h"
#include "cli/records.h"

const ProgramOption *CliCommand::option(const QString &optionName) const
{
    // Hidden options are found as well. The pointer refers into this command's own list and is
    // good only while that list is unchanged.
    for (const ProgramOption &o : options) {
        if (o.name == optionName)
            return &o;
    }
    return nullptr;
}

QString CliCommand::usageLine() const
{
    QString lead = QStringLiteral("Usage: nelo-cli");
    if (usesTool) {
        // --help and --version take no value and are left out to keep the line short; --verbose is
        // kept by name. An option the command declares itself is skipped here because it appears
        // among the command's own options below.
        for (const ProgramOption &o : CliRegistry::globalOptions()) {
            if (o.value == ProgramOption::Value::None && o.name != QLatin1String("--verbose"))
                continue;
            if (!option(o.name))
                lead += QLatin1Char(' ') + o.usage();
        }
    }
    lead += QLatin1Char(' ') + name;
    // Required options come first, then arguments, then the optional ones: hex-info shows
    // --family, FILE.hex, --image, --info in that order.
    QStringList words;
    for (const ProgramOption &o : options) {
        if (o.required && !o.hidden)
            words.append(o.usage());
    }
    for (const CliArgument &a : arguments)
        words.append(a.name);
    for (const ProgramOption &o : options) {
        if (!o.required && !o.hidden)
            words.append(o.usage());
    }
    return ProgramText::usageLines(lead, words);
}

QString CliCommand::exitMeaning(const CliExit &exit) const
{
    if (!exit.meaning.isEmpty())
        return exit.meaning;
    for (const ExitCode::Status &s : ExitCode::Table) {
        if (s.code == exit.code)
            return QString::fromLatin1(s.meaning);
    }
    // A status that is neither described by the command nor in the table yields an empty text, not
    // an error.
    return QString();
}

QString CliCommand::helpText() const
{
    QString text = usageLine() + QStringLiteral("\n\n");
    // The summary is declared in lower case without a full stop; "describe a firmware file"
    // becomes "Describe a firmware file." here. It must not be empty, as at(0) needs a first
    // character.
    text += ProgramText::wrap(summary.at(0).toUpper() + summary.mid(1) + QLatin1Char('.'), 0);
    for (const QString &paragraph : description)
        text += QLatin1Char('\n') + ProgramText::wrap(paragraph, 0);
    QVector<ProgramOption> shown;
    // Arguments are recast as options so that both go through one option list, arguments first.
    for (const CliArgument &a : arguments) {
        ProgramOption o;
        o.name = a.name;
        o.description = a.description;
        shown.append(o);
    }
    shown += options;
    if (!shown.isEmpty())
        text += QLatin1Char('\n') + ProgramText::optionList(shown);
    text += QStringLiteral("\nExit status:\n");
    for (const CliExit &exit : exits)
        text += ProgramText::wrap(exitMeaning(exit), 6,
                                  QStringLiteral("  ") + QString::number(exit.code));
    return text;
}

CliSyntax CliCommand::syntax() const
{
    CliSyntax s;
    s.command = name;
    // Hidden options are included, so they are accepted though the usage line omits them. The
    // other syntax fields keep their defaults: help anywhere, unknown options refused, other words
    // kept as positionals.
    for (const ProgramOption &o : options) {
        if (o.value == ProgramOption::Value::None)
            s.flags.append(o.name);
        else
            s.valued.append(o.name);
    }
    return s;
}

namespace CliRegistry {

const QVector<ProgramOption> &globalOptions()
{
    static const QVector<ProgramOption> options = [] {
        const ProgramOption port{
            QStringLiteral("--port"), QStringLiteral("NAME"),
            QStringLiteral("use this port only: a serial device (a device path such as "
                           "/dev/pts/3 works) or a network tool tcp://HOST:PORT; without it "
                           "every serial port is tried as the program does"),
            ProgramOption::Value::Port};
        const ProgramOption verbose{QStringLiteral("--verbose"), QString(),
                                    QStringLiteral("the link's log and the detection steps on "
                                                   "stderr, and each port passed over and why")};
        ProgramOption help{QStringLiteral("--help"), QString(),
                           QStringLiteral("this text; COMMAND --help describes a command")};
        help.aliases = QStringList{QStringLiteral("-h")};
        const ProgramOption version{QStringLiteral("--version"), QString(),
                                    QStringLiteral("the program's version (before a command "
                                                   "only)")};
        return QVector<ProgramOption>{port, verbose, help, version};
    }();
    return options;
}

const QVector<CliCommand> &commands()
{
    // The order here is the order of the command list in the program help. A command must be
    // listed here for find to know it.
    static const QVector<CliCommand> all = {
        CliCommands::portsCommand(), CliCommands::detectCommand(), CliCommands::readCommand(),
        CliCommands::applyCommand(), CliCommands::flashCommand(),  CliCommands::hexInfoCommand(),
        Produce::command(),          Records::command(),          CliCommands::initDbCommand(),
    };
    return all;
}

const CliCommand *find(const QString &name)
{
    for (const CliCommand &c : commands()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

QString programSummary()
{
    return QStringLiteral("read and program DALI LED drivers from a terminal");
}

QStringList programDescription()
{
    return {QStringLiteral(
        "Reads and programs DALI LED drivers through the DALI interface tool, with the same "
        "exchanges as the windows of nelo: for production lines and service scripts.")};
}

QString programHelp()
{
    QStringList words;
    // The same choice as in the commands' usage lines: options with a value, and --verbose.
    for (const ProgramOption &o : globalOptions()) {
        if (o.value != ProgramOption::Value::None || o.name == QLatin1String("--verbose"))
            words.append(o.usage());
    }
    words << QStringLiteral("COMMAND") << QStringLiteral("[ARGS]");
    QString text = ProgramText::usageLines(QStringLiteral("Usage: nelo-cli"), words)
                   + QLatin1Char('\n');
    for (const QString &paragraph : programDescription())
        text += ProgramText::wrap(paragraph, 0);
    text += QStringLiteral("\nCommands:\n");
    // The longest name sets the column: with 8 letters, names are padded to 10 after two leading
    // spaces, so summaries start at column 12, which is column + 4.
    int column = 0;
    for (const CliCommand &c : commands())
        column = qMax(column, c.name.size());
    for (const CliCommand &c : commands())
        text += ProgramText::wrap(c.summary, column + 4,
                                  QStringLiteral("  ") + c.name.leftJustified(column + 2));
    text += QStringLiteral("\nOptions (before or after the command):\n")
            + ProgramText::optionList(globalOptions());
    text += QStringLiteral("\nExit status:\n") + ExitCode::helpList()
            + QStringLiteral("Messages go to stderr, results to stdout.\n");
    return text;
}

} // namespace CliRegistry
