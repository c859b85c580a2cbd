/*
 * Hands back the one stored port without checking that it exists.
 */
#include "cli/namedportcatalogue.h"

NamedPortCatalogue::NamedPortCatalogue(const QString &name)
    : m_port{name, QStringLiteral("named on the command line")}
{
}

QList<PortInfo> NamedPortCatalogue::ports() const
{
    return {m_port};
}
