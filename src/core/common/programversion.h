#pragma once
// The program's version. It has one source, the project's version in the
// top CMakeLists.txt; the windows' titles, every executable's --version, the
// reports and the production runs all take it from here.

#include <QString>

namespace ProgramVersion {

// "0.4.0"
QString full();
// What the windows' titles show: "V" and the major and minor number, the
// patch number only when it is not 0 ("0.4.0" gives "V0.4", "0.4.2" "V0.4.2").
QString title();
QString titleOf(const QString &full);

} // namespace ProgramVersion
