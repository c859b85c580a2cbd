/*
 * Answers repeated requests for the port list from a copy kept under a mutex. Each call compares a
 * fresh fingerprint of the system's device entries with the stored one and enumerates only when
 * they differ or nothing usable is stored.
 */
#include "link/portcatalogue.h"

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
    // Taken before the enumeration: a port that appears in between leaves an outdated fingerprint,
    // so the next call enumerates again.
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
