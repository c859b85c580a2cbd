#pragma once
// `nelo-cli produce`: the production line. One station per DALI interface
// tool programs driver after driver with a profile (and firmware), each
// driver verified and recorded in a CSV log.

#include "cli/clicommands.h"

#include <QString>
#include <QStringList>

struct CliCommand;

namespace Produce {

// The log file used when --log is not given, in the current directory.
extern const char *const DefaultLog;

// The declaration of the command.
CliCommand command();
int run(CliEnvironment &env, const CliCommands::Global &global, const QStringList &args);

} // namespace Produce
