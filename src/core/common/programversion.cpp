/*
 * Gives the version string and its title form, which adds a V and drops a zero third part: 1.4.0
 * becomes V1.4, 1.4.2 becomes V1.4.2.
 */
#include "core/common/programversion.h"

#include "nelo_version.h"

#include <QStringList>

namespace ProgramVersion {

QString full()
{
    return QStringLiteral(NELO_VERSION);
}

QString title()
{
    return titleOf(full());
}

QString titleOf(const QString &full)
{
    QStringList parts = full.split(QLatin1Char('.'));
    if (parts.size() == 3 && parts.at(2) == QLatin1String("0"))
        parts.removeLast();
    return QLatin1Char('V') + parts.join(QLatin1Char('.'));
}

} // namespace ProgramVersion
