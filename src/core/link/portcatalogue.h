#pragma once
// The serial ports the system lists.

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct PortInfo
{
    QString name;        // system port name, e.g. COM3 or ttyUSB0
    QString description; // the system's description of the device
    QString location = {}; // where the system keeps it, e.g. /dev/ttyUSB0; may be empty
};

// Lists the present serial ports in the system's order.
class PortCatalogue
{
public:
    virtual ~PortCatalogue() = default;
    virtual QList<PortInfo> ports() const = 0;

    // Whether `named`, as an operator names a serial port (the system's name,
    // a device path, or a link to one such as /dev/serial/by-id/...), is the
    // device of `port`.
    static bool sameDevice(const QString &named, const PortInfo &port);
    // Whether `named` is a path (not a bare system name).
    static bool isPath(const QString &named);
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

// The ports the start-up scan tries: the ports an operator named first (a
// serial port or a network tool tcp://HOST:PORT), then the system's serial
// ports, then the network tools of the program's settings. A named serial
// port is listed under the name given while the system lists its device or
// its path leads to one (a pseudo-terminal is in no system list); a device
// is listed once, whatever names it. A network tool
// is listed until its connection drops, so the port watcher notices a lost
// network tool as it notices an unplugged one. Only named tools are ever
// contacted: nothing here looks for tools on the network.
class ToolPortCatalogue : public PortCatalogue
{
public:
    // `lost` tells whether the connection to a network tool has dropped.
    ToolPortCatalogue(std::shared_ptr<PortCatalogue> system, QStringList named,
                      QStringList networkTools,
                      std::function<bool(const QString &)> lost = {});

    QList<PortInfo> ports() const override;

    // The network tools kept in the program's settings (key "NetworkTools",
    // a list of tcp://HOST:PORT names); names of another form are left out.
    static QStringList networkToolsFromSettings();

private:
    std::shared_ptr<PortCatalogue> m_system;
    QStringList m_named;
    QStringList m_network;
    std::function<bool(const QString &)> m_lost;
};
