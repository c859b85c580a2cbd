#pragma once
// One nelo-cli command as declared in one place: its name, summary, options,
// arguments, exit statuses and the function that runs it. The dispatch, the
// usage lines, every --help, the manual page, the shell completion and the
// command reference are all made from these declarations.

#include "cli/clicommands.h"
#include "core/common/programdeclaration.h"

#include <QString>
#include <QStringList>
#include <QVector>

struct CliEnvironment;
struct CliSyntax;

// A word of a command that is no option: a file, most often.
struct CliArgument
{
    QString name; // "PROFILE.ini"
    QString description;
    ProgramOption::Value value = ProgramOption::Value::File;
};

// An exit status a command can end with. An empty meaning takes the
// program's meaning of the status (ExitCode::Table).
struct CliExit
{
    int code;
    QString meaning;
};

struct CliCommand
{
    using Run = int (*)(CliEnvironment &env, const CliCommands::Global &global,
                        const QStringList &args);

    QString name;
    QString summary;              // one line, no full stop
    QVector<ProgramOption> options;
    QVector<CliArgument> arguments;
    QStringList description;      // paragraphs of the help and the manual page
    QVector<CliExit> exits;
    QStringList examples;         // "command line" then its text, pairs
    // Talks to a tool: the options --port and --verbose apply. A command with
    // an option --port of its own takes every --port after its name.
    bool usesTool = false;
    Run run = nullptr;

    const ProgramOption *option(const QString &name) const;
    // "Usage: nelo-cli [--port NAME] [--verbose] read [--all] ...", wrapped.
    QString usageLine() const;
    // COMMAND --help.
    QString helpText() const;
    // The command's syntax for CliArgs: its options, shown or not, with and
    // without a value, the name in the refusals.
    CliSyntax syntax() const;
    // The meaning of each exit status, the program's where none is declared.
    QString exitMeaning(const CliExit &exit) const;
};

namespace CliRegistry {

// The options of every command, before or after the command's name.
const QVector<ProgramOption> &globalOptions();
// Every command, in the order the help lists them.
const QVector<CliCommand> &commands();
// Null for an unknown name.
const CliCommand *find(const QString &name);
// nelo-cli --help.
QString programHelp();
// The manual page's and the README's account of nelo-cli itself.
QString programSummary();
QStringList programDescription();

} // namespace CliRegistry
