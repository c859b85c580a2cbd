#pragma once
// `nelo-cli records`: the production records database read back, as CSV,
// JSON or the HTML yield report.

#include <QString>
#include <QStringList>

struct CliEnvironment;

namespace Records {

QString help();
int run(CliEnvironment &env, const QStringList &args);

} // namespace Records
