#pragma once
// The commands of nelo-cli, one file each in commands/. Each takes its own
// arguments (after the command name) and the run's environment, and returns
// the process's exit status; its declaration says so to the registry.

#include <QString>
#include <QStringList>

struct CliEnvironment;
struct CliCommand;

namespace CliCommands {

// Options before the command name.
struct Global
{
    QString port;         // empty: scan the system's ports
    bool verbose = false; // the link's log and detection steps on stderr
};

// Each command's declaration, with the function that runs it.
CliCommand portsCommand();
CliCommand detectCommand();
CliCommand readCommand();
CliCommand applyCommand();
CliCommand flashCommand();
CliCommand hexInfoCommand();
CliCommand initDbCommand();

} // namespace CliCommands
