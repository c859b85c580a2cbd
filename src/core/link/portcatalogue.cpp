#include "core/link/portcatalogue.h"

#include "core/link/tcptransport.h"

#include <QDir>
#include <QSerialPortInfo>
#include <QSettings>

QStringList SystemPortCatalogue::deviceFingerprint()
{
#ifdef Q_OS_WIN
    // Windows keeps the present serial ports in one registry key.
    QSettings map(QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM"),
                  QSettings::NativeFormat);
    QStringList out;
    const QStringList keys = map.allKeys();
    for (const QString &k : keys)
        out << k + QLatin1Char('=') + map.value(k).toString();
    return out;
#else
    // A serial device comes and goes with its node in /dev.
    return QDir(QStringLiteral("/dev"))
        .entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
#endif
}

QList<PortInfo> SystemPortCatalogue::ports() const
{
    QMutexLocker lock(&m_mutex);
    const QStringList fingerprint = deviceFingerprint();
    if (m_valid && !fingerprint.isEmpty() && fingerprint == m_fingerprint)
        return m_ports;
    QList<PortInfo> out;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        out.append({info.portName(), info.description()});
    m_fingerprint = fingerprint;
    m_ports = out;
    m_valid = true;
    return out;
}

ToolPortCatalogue::ToolPortCatalogue(std::shared_ptr<PortCatalogue> system, QStringList named,
                                     QStringList networkTools,
                                     std::function<bool(const QString &)> lost)
    : m_system(std::move(system)), m_named(std::move(named)), m_network(std::move(networkTools)),
      m_lost(std::move(lost))
{
}

QList<PortInfo> ToolPortCatalogue::ports() const
{
    QList<PortInfo> out;
    QStringList seen;
    const auto add = [&](const QString &name, const QString &description) {
        if (name.isEmpty() || seen.contains(name))
            return;
        if (TcpTransport::isNetworkName(name) && m_lost && m_lost(name))
            return;
        seen.append(name);
        out.append({name, description});
    };
    for (const QString &name : m_named) {
        // A named serial port is listed only while the system has it, as
        // any serial port; a network tool cannot be seen before it is tried.
        if (!TcpTransport::isNetworkName(name)) {
            bool present = false;
            if (m_system) {
                const QList<PortInfo> system = m_system->ports();
                for (const PortInfo &p : system)
                    present = present || p.name == name;
            }
            if (!present)
                continue;
        }
        add(name, QStringLiteral("named on the command line"));
    }
    if (m_system) {
        const QList<PortInfo> system = m_system->ports();
        for (const PortInfo &p : system)
            add(p.name, p.description);
    }
    for (const QString &name : m_network)
        add(name, QStringLiteral("network tool"));
    return out;
}

QStringList ToolPortCatalogue::networkToolsFromSettings()
{
    // The program's own settings file (on Linux ~/.config/nelo/nelo.ini).
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("nelo"),
                       QStringLiteral("nelo"));
    QStringList out;
    const QStringList names = settings.value(QStringLiteral("NetworkTools")).toStringList();
    for (const QString &name : names) {
        if (TcpTransport::parseName(name, nullptr, nullptr))
            out.append(name.trimmed());
    }
    return out;
}
