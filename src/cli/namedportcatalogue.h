#pragma once
// A port list of exactly one port named on the command line.

#include "core/link/portcatalogue.h"

// Lists the one port the operator named, present or not, so the link's
// ordinary scan tries it and only it (a pseudo-terminal path is never among
// the system's serial ports).
class NamedPortCatalogue : public PortCatalogue
{
public:
    explicit NamedPortCatalogue(const QString &name);
    QList<PortInfo> ports() const override;

private:
    PortInfo m_port;
};
