#pragma once
// `nelo-cli records`: the production records database read back, as CSV,
// JSON or the HTML yield report.

#include <QString>
#include <QStringList>

struct CliEnvironment;

struct CliCommand;

namespace Records {

// The declaration of the command.
CliCommand command();
int run(CliEnvironment &env, const QStringList &args);

} // namespace Records
