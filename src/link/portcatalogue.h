#pragma once
// The serial ports the system lists.

#include <QList>
#include <QString>

struct PortInfo
{
    QString name;        // system port name, e.g. COM3 or ttyUSB0
    QString description; // the system's description of the device
};

// Lists the present serial ports in the system's order.
class PortCatalogue
{
public:
    virtual ~PortCatalogue() = default;
    virtual QList<PortInfo> ports() const = 0;
};

// The ports QSerialPortInfo reports.
class SystemPortCatalogue : public PortCatalogue
{
public:
    QList<PortInfo> ports() const override;
};
