#include "core/link/portcatalogue.h"

#include "core/link/programsettings.h"
#include "core/link/tcptransport.h"

#include <QDir>
#include <QFileInfo>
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
        out.append({info.portName(), info.description(), info.systemLocation()});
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
    const QList<PortInfo> system = m_system ? m_system->ports() : QList<PortInfo>();
    // What tells two names of one device apart from two devices: the path
    // the links lead to, else the system's location, else the name.
    const auto deviceOf = [](const PortInfo &p) {
        const QString canonical =
            p.location.isEmpty() ? QString() : QFileInfo(p.location).canonicalFilePath();
        return !canonical.isEmpty() ? canonical : !p.location.isEmpty() ? p.location : p.name;
    };
    QList<PortInfo> out;
    QStringList seen; // devices listed
    const auto add = [&](const QString &name, const QString &description, const QString &device) {
        if (name.isEmpty() || seen.contains(device))
            return;
        if (TcpTransport::isNetworkName(name) && m_lost && m_lost(name))
            return;
        seen.append(device);
        out.append({name, description});
    };
    const QString namedText = QStringLiteral("named on the command line");
    for (const QString &name : m_named) {
        // A network tool cannot be seen before it is tried.
        if (TcpTransport::isNetworkName(name)) {
            add(name, namedText, name);
            continue;
        }
        // A named serial port only while its device is there, as any
        // serial port, so the port watcher sees it go.
        const PortInfo *listed = nullptr;
        for (const PortInfo &p : system) {
            if (!listed && PortCatalogue::sameDevice(name, p))
                listed = &p;
        }
        if (listed) {
            add(name, namedText, deviceOf(*listed));
        } else if (PortCatalogue::isPath(name)) {
            const QFileInfo file(name);
            if (file.exists() && !file.isDir())
                add(name, namedText, file.canonicalFilePath());
        }
    }
    for (const PortInfo &p : system)
        add(p.name, p.description, deviceOf(p));
    for (const QString &name : m_network)
        add(name, QStringLiteral("network tool"), name);
    return out;
}

bool PortCatalogue::isPath(const QString &named)
{
    return named.contains(QLatin1Char('/')) || named.contains(QLatin1Char('\\'));
}

bool PortCatalogue::sameDevice(const QString &named, const PortInfo &port)
{
    if (named.isEmpty())
        return false;
    if (named == port.name || named == port.location)
        return true;
    // A bare name is the system's name or nothing; a file of that name in
    // the working folder is no port.
    if (!isPath(named) || port.location.isEmpty())
        return false;
    const QString canonical = QFileInfo(named).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(port.location).canonicalFilePath();
}

QStringList ToolPortCatalogue::networkToolsFromSettings()
{
    const QString key = QStringLiteral("NetworkTools");
    ProgramSettings settings;
    // Earlier versions read the list from an INI file of its own
    // (~/.config/nelo/nelo.ini); a list kept only there still counts.
    QSettings earlier(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("nelo"),
                      QStringLiteral("nelo"));
    const QSettings &from = settings.contains(key) ? settings : earlier;
    QStringList out;
    // A file splits the list at its commas; a registry string is one value.
    const QStringList values = from.value(key).toStringList();
    for (const QString &value : values) {
        for (const QString &name : value.split(QLatin1Char(','))) {
            if (TcpTransport::parseName(name, nullptr, nullptr))
                out.append(name.trimmed());
        }
    }
    return out;
}
