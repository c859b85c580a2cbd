#pragma once
// The serial ports the system lists.

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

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

// The ports QSerialPortInfo reports. A full enumeration costs milliseconds,
// and the port watcher asks five times a second for the whole run, so the
// list is enumerated again only when a cheap look at the system's device
// entries shows a change.
class SystemPortCatalogue : public PortCatalogue
{
public:
    QList<PortInfo> ports() const override;

private:
    static QStringList deviceFingerprint();

    mutable QMutex m_mutex;
    mutable bool m_valid = false;
    mutable QStringList m_fingerprint;
    mutable QList<PortInfo> m_ports;
};
