#include "portcatalogue.h"

#include <QSerialPortInfo>

QList<PortInfo> SystemPortCatalogue::ports() const
{
    QList<PortInfo> out;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        out.append({info.portName(), info.description()});
    return out;
}
