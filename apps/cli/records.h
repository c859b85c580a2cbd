#pragma once
// `nelo-cli records`: the production records database read back, as CSV,
// JSON or the HTML yield report.

#include <QString>
#include <QStringList>

namespace Records {

QString help();
int run(const QStringList &args);

} // namespace Records
