// Measures the production line. First the cycle of one station without a
// firmware update, on the simulated link's own pace: the benchmark plays the
// operator (a driver on when the station waits, off when it shows its
// result, by SIGUSR1 to nelo-simpty) and times each step from the station's
// plain status lines: the wait for a driver, detection, the identity, the
// profile's writes, their read-back, and the wait for the removal; then the
// cycle per driver. Then the stations side by side: `nelo-cli produce`
// flashing a full three-channel image (47,104 bytes) and applying a profile,
// first with one station, then with four, each on its own pseudo-terminal of
// one nelo-simpty. Every station has its own link and thread, so four should
// take about as long as one: prints both wall times and their ratio.
//
// NELO_CLI names another nelo-cli to measure (an older build, to compare).

#include "simptyprocess.h"
#include "support/hextext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <QMap>
#include <csignal>

namespace {

// The whole three-channel application window, with an information area of
// layout 10 that gives its size.
QByteArray fullImageHex()
{
    const int size = 47104;
    return HexText::file(HexText::pattern(size), 0x08004000, HexText::infoArea(size, 10));
}

QString cliPath()
{
    const QString other = qEnvironmentVariable("NELO_CLI");
    return other.isEmpty() ? QCoreApplication::applicationDirPath() + "/../apps/nelo-cli" : other;
}

struct Run
{
    qint64 ms = 0;
    int exitCode = -1;
    QByteArray output;
};

// One produce run over `ports`, one driver per station.
Run produce(const QString &dir, const QStringList &ports)
{
    QStringList args{"produce", "--profile", "configNELO_R3C.ini", "--firmware", "fw.hex",
                     "--log", "bench.csv", "--count", QString::number(ports.size())};
    for (const QString &port : ports)
        args << "--port" << port;
    QProcess cli;
    cli.setWorkingDirectory(dir);
    cli.setProgram(cliPath());
    cli.setArguments(args);
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    cli.start();
    Run run;
    if (!cli.waitForFinished(600000))
        cli.kill();
    run.ms = t.elapsed();
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.output = cli.readAllStandardOutput();
    return run;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The step a station's status line begins, by its text.
QString stepOf(const QString &what)
{
    if (what == QLatin1String("waiting for a driver"))
        return QStringLiteral("wait for a driver");
    if (what == QLatin1String("detecting the driver"))
        return QStringLiteral("detect");
    if (what == QLatin1String("reading the identity"))
        return QStringLiteral("identity");
    if (what == QLatin1String("applying the profile"))
        return QStringLiteral("apply");
    if (what == QLatin1String("verifying the profile"))
        return QStringLiteral("read-back");
    if (what.startsWith(QLatin1String("PASS")) || what.startsWith(QLatin1String("FAIL")))
        return QStringLiteral("wait for the removal");
    return QString();
}

struct Cycle
{
    bool ok = false;
    QMap<QString, double> stepMs; // mean per driver
    double cycleMs = 0;           // mean from one detection to the next
    QByteArray output;
};

// One station on `port`, `drivers` drivers one after the other, the
// benchmark as the operator.
Cycle measureCycle(const QString &dir, QProcess &simulator, const QString &port, int drivers)
{
    QProcess cli;
    cli.setWorkingDirectory(dir);
    cli.setProgram(cliPath());
    cli.setArguments({"produce", "--profile", "configNELO_R3C.ini", "--log", "cycle.csv",
                      "--count", QString::number(drivers), "--port", port});
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    cli.start();
    const QString prefix = "station " + port + ": ";
    QMap<QString, double> total;
    QVector<qint64> detections;
    QString step;
    qint64 stepStart = 0;
    bool plugged = true; // the simulator starts with a driver on its bus
    Cycle cycle;
    while (cli.state() != QProcess::NotRunning || cli.canReadLine()) {
        if (!cli.canReadLine() && !cli.waitForReadyRead(20000) && cli.state() != QProcess::Running)
            break;
        while (cli.canReadLine()) {
            const QByteArray raw = cli.readLine();
            cycle.output += raw;
            const QString line = QString::fromUtf8(raw).trimmed();
            if (!line.startsWith(prefix))
                continue;
            const qint64 now = clock.elapsed();
            const QString what = line.mid(prefix.size());
            const QString next = stepOf(what);
            if (next.isEmpty())
                continue;
            if (!step.isEmpty())
                total[step] += now - stepStart;
            step = next;
            stepStart = now;
            if (next == QLatin1String("detect"))
                detections.append(now);
            // The operator.
            const bool result = next == QLatin1String("wait for the removal");
            if ((result && plugged) || (next == QLatin1String("wait for a driver") && !plugged)) {
                ::kill(pid_t(simulator.processId()), SIGUSR1);
                plugged = !plugged;
            }
        }
    }
    cli.waitForFinished(5000);
    if (!plugged)
        ::kill(pid_t(simulator.processId()), SIGUSR1); // the next measure starts with a driver
    cycle.ok = cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0
               && detections.size() == drivers;
    for (auto it = total.begin(); it != total.end(); ++it)
        cycle.stepMs[it.key()] = it.value() / drivers;
    if (detections.size() > 1)
        cycle.cycleMs = double(detections.last() - detections.first()) / (detections.size() - 1);
    return cycle;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QTemporaryDir dir;
    if (!dir.isValid() || !writeFile(dir.filePath("fw.hex"), fullImageHex())
        || !writeFile(dir.filePath("configNELO_R3C.ini"),
                      "[General]\nAddressMode=1\nDALIBusPower=1\nCurrentProgrammingChannel=0\n"
                      "CurrentProgrammingValue=1400\nOTPTriggerPoint=95\nCurrentDimLevel=200\n"
                      "NTCType=1\nChannelState=7\n")) {
        out << "cannot write the benchmark's files\n";
        return 1;
    }

    QProcess simulator;
    QStringList ports{startSimPty(simulator, {"--family", "r3c", "--ports", "4"})};
    while (!ports.first().isEmpty() && ports.size() < 4) {
        if (!simulator.canReadLine() && !simulator.waitForReadyRead(5000))
            break;
        ports.append(QString::fromLocal8Bit(simulator.readLine()).trimmed());
    }
    if (ports.size() < 4 || ports.first().isEmpty()) {
        out << "cannot start nelo-simpty with four ports\n";
        return 1;
    }

    // The cycle: its own simulator with the link's pace (no replies at once).
    {
        QProcess paced;
        const QString port = startSimPty(paced, {"--family", "r3c"});
        if (port.isEmpty()) {
            out << "cannot start nelo-simpty\n";
            return 1;
        }
        const int drivers = 4;
        const Cycle cycle = measureCycle(dir.path(), paced, port, drivers);
        out << "cycle without a firmware update, " << drivers << " drivers, "
            << QFileInfo(cliPath()).canonicalFilePath() << ":\n";
        for (const QString &step : {"wait for a driver", "detect", "identity", "apply",
                                    "read-back", "wait for the removal"})
            out << "  " << QString(step).leftJustified(22)
                << QString::number(cycle.stepMs.value(step) / 1000.0, 'f', 2) << " s\n";
        out << "  per-driver cycle      " << QString::number(cycle.cycleMs / 1000.0, 'f', 2)
            << " s\n";
        out.flush();
        paced.terminate();
        paced.waitForFinished(3000);
        if (!cycle.ok) {
            out << "the cycle's run did not pass every driver:\n" << cycle.output;
            return 1;
        }
    }

    const Run one = produce(dir.path(), ports.mid(0, 1));
    out << "one station:   " << one.ms << " ms, exit " << one.exitCode << "\n";
    out.flush();
    const Run four = produce(dir.path(), ports);
    out << "four stations: " << four.ms << " ms, exit " << four.exitCode << "\n";
    out << "ratio four/one: " << QString::number(double(four.ms) / qMax<qint64>(1, one.ms), 'f', 3)
        << " (target at most 1.1)\n";

    simulator.terminate();
    simulator.waitForFinished(3000);
    const bool ok = one.exitCode == 0 && four.exitCode == 0
                    && four.output.contains("total: 4 passed, 0 failed")
                    && one.output.contains("total: 1 passed, 0 failed");
    if (!ok)
        out << "a run did not pass every driver:\n" << one.output << four.output;
    return ok ? 0 : 1;
}
