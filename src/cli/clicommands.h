#pragma once
// The commands of nelo-cli. Each takes its own arguments (after the command
// name) and the run's environment, and returns the process's exit status.

#include <QString>
#include <QStringList>

struct CliEnvironment;

namespace CliCommands {

// Options before the command name.
struct Global
{
    QString port;         // empty: scan the system's ports
    bool verbose = false; // the link's log and detection steps on stderr
};

// The overall help and each command's.
QString usage();
// Empty for an unknown command.
QString commandHelp(const QString &command);

int ports(CliEnvironment &env, const QStringList &args);
int detect(CliEnvironment &env, const Global &global, const QStringList &args);
int read(CliEnvironment &env, const Global &global, const QStringList &args);
int apply(CliEnvironment &env, const Global &global, const QStringList &args);
int flash(CliEnvironment &env, const Global &global, const QStringList &args);
int hexInfo(CliEnvironment &env, const QStringList &args);

} // namespace CliCommands
