#pragma once
// Starts nelo-simpty beside the benchmark and reads the device path it serves.

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

// The pseudo-terminal path the simulator prints first, or an empty string
// when it did not start. The process runs until `simulator` is destroyed.
inline QString startSimPty(QProcess &simulator, const QStringList &args = {})
{
    simulator.setProgram(QCoreApplication::applicationDirPath() + "/../apps/nelo-simpty");
    simulator.setArguments(args);
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator.start();
    if (!simulator.waitForStarted(5000) || !simulator.waitForReadyRead(5000))
        return QString();
    return QString::fromLocal8Bit(simulator.readLine()).trimmed();
}
