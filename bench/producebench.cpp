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
// The cycle is set against the earlier program's, 18.05 s per driver (the
// same measure, taken with the build before the cycle was shortened), and
// the drivers the cycle programmed are checked against the profile: when the
// benchmark takes a driver off, nelo-simpty writes what the run left in it
// (--changes-out), and each must hold exactly the profile's bytes, the
// unlock keys of the banks written and the profile's dim level, and nothing
// else changed. The side-by-side runs are made twice: records into SQLite,
// and into a throwaway PostgreSQL server (as a plant's line PCs would).
//
// NELO_CLI names another nelo-cli to measure (an older build, to compare).

#include "simptyprocess.h"
#include "support/hextext.h"
#include "support/pgcluster.h"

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

// The earlier program's per-driver cycle without a firmware update, seconds.
constexpr double EarlierCycleS = 18.05;

// What the benchmark's three-channel profile must leave in a driver,
// (bank, location) -> byte, worked out here from the profile's values and
// the driver's memory map: the channel mask, 1400 mA on each output, the
// address mode, the bus power, the OTP trigger and end points, the NTC type,
// and 0x55 in the lock byte of every bank written.
QMap<QPair<int, int>, int> expectedBytes()
{
    QMap<QPair<int, int>, int> bytes{
        {{3, 3}, 7},    {{8, 4}, 1},   {{201, 6}, 1}, {{4, 11}, 95},
        {{4, 13}, 105}, {{6, 63}, 1},
    };
    for (int location : {4, 7, 10}) {
        bytes[{3, location}] = 1400 / 256;
        bytes[{3, location + 1}] = 1400 % 256;
    }
    for (int bank : {3, 4, 6, 8, 201})
        bytes[{bank, 2}] = 0x55;
    return bytes;
}
constexpr int ExpectedLevel = 200;

// Checks one --changes-out line against the profile; the empty text when the
// driver holds what the profile asks for and nothing else changed.
QString checkDriver(const QString &line)
{
    const QMap<QPair<int, int>, int> expected = expectedBytes();
    QMap<QString, QString> fields;
    for (const QString &field : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        fields.insert(field.section(QLatin1Char('='), 0, 0), field.section(QLatin1Char('='), 1));
    QStringList problems;
    if (fields.value("level").toInt() != ExpectedLevel)
        problems << "level " + fields.value("level");
    QMap<QPair<int, int>, int> held;
    for (const QString &bank : fields.value("banks").split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int number = bank.section(QLatin1Char(':'), 0, 0).toInt();
        const QString hex = bank.section(QLatin1Char(':'), 1);
        for (int location = 0; 2 * location + 1 < hex.size(); ++location) {
            bool ok = false;
            const int byte = hex.mid(2 * location, 2).toInt(&ok, 16);
            if (ok)
                held.insert({number, location}, byte);
        }
    }
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (held.value(it.key(), -1) != it.value())
            problems << QStringLiteral("%1:%2 holds %3, the profile asks %4")
                            .arg(it.key().first)
                            .arg(it.key().second)
                            .arg(held.value(it.key(), -1))
                            .arg(it.value());
    for (const QString &change : fields.value("changed").split(QLatin1Char(','),
                                                               Qt::SkipEmptyParts)) {
        const QPair<int, int> where{change.section(QLatin1Char(':'), 0, 0).toInt(),
                                    change.section(QLatin1Char(':'), 1).section('=', 0, 0).toInt()};
        if (!expected.contains(where))
            problems << "changed beyond the profile: " + change;
    }
    return problems.join(QStringLiteral("; "));
}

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

// One produce run over `ports`, one driver per station, its records into
// `db` (an SQLite file in `dir`, or a PostgreSQL URL).
Run produce(const QString &dir, const QStringList &ports, const QString &db)
{
    QStringList args{"produce", "--profile", "configNELO_R3C.ini", "--firmware", "fw.hex",
                     "--log", "bench.csv", "--count", QString::number(ports.size()),
                     "--db", db};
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
    if (what.startsWith(QLatin1String("PASS")) || what.startsWith(QLatin1String("DUP"))
        || what.startsWith(QLatin1String("FAIL")))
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
    // The records in the benchmark's folder, never in the one it was started in.
    cli.setArguments({"produce", "--profile", "configNELO_R3C.ini", "--log",
                      QDir(dir).filePath("cycle.csv"), "--db", QDir(dir).filePath("cycle.db"),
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
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty()) {
        const bool help = args == QStringList{"--help"} || args == QStringList{"-h"};
        QTextStream(help ? stdout : stderr)
            << (help ? "" : "nelo-bench-produce: takes no arguments\n")
            << "Usage: nelo-bench-produce [--help]\n"
               "Measures the production line against nelo-simpty (a few minutes): the cycle\n"
               "of one station without a firmware update, step by step, and one station\n"
               "against four flashing and applying, with records in SQLite and, when a\n"
               "PostgreSQL server can be started, in PostgreSQL. Everything it writes goes\n"
               "into a temporary folder.\n"
               "  NELO_CLI   the nelo-cli to measure (default: the one of this build)\n"
               "  --help     show this text\n";
        return help ? 0 : 2;
    }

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
        const QString changes = dir.filePath("changes.txt");
        const QString port = startSimPty(paced, {"--family", "r3c", "--changes-out", changes});
        if (port.isEmpty()) {
            out << "cannot start nelo-simpty\n";
            return 1;
        }
        const int drivers = 4;
        const Cycle cycle = measureCycle(dir.path(), paced, port, drivers);
        out << "cycle without a firmware update, " << drivers << " drivers, "
            << QFileInfo(cliPath()).canonicalFilePath() << ":\n";
        for (const char *step : {"wait for a driver", "detect", "identity", "apply", "read-back",
                                 "wait for the removal"})
            out << "  " << QString(step).leftJustified(22)
                << QString::number(cycle.stepMs.value(QString(step)) / 1000.0, 'f', 2) << " s\n";
        out << "  per-driver cycle      " << QString::number(cycle.cycleMs / 1000.0, 'f', 2)
            << " s\n";
        out << "  against the earlier program's " << QString::number(EarlierCycleS, 'f', 2)
            << " s (measured with the build before the shorter cycle): ratio "
            << QString::number(cycle.cycleMs / 1000.0 / EarlierCycleS, 'f', 3)
            << " (target at most 0.6)\n";
        out.flush();
        paced.terminate();
        paced.waitForFinished(3000);
        if (!cycle.ok) {
            out << "the cycle's run did not pass every driver:\n" << cycle.output;
            return 1;
        }
        // Every driver the cycle programmed, as the simulator saw it taken off.
        QFile file(changes);
        const QStringList lines =
            file.open(QIODevice::ReadOnly)
                ? QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts)
                : QStringList();
        QStringList wrong;
        for (int i = 0; i < lines.size(); ++i) {
            const QString problem = checkDriver(lines.at(i));
            if (!problem.isEmpty())
                wrong << QStringLiteral("driver %1: %2").arg(i + 1).arg(problem);
        }
        if (lines.size() != drivers || !wrong.isEmpty()) {
            out << "the drivers do not hold what the profile asks (" << lines.size() << " of "
                << drivers << " seen):\n  " << wrong.join("\n  ") << '\n';
            return 1;
        }
        out << "  same bytes written and verified: each of the " << drivers
            << " drivers passed its read-back and, as the simulator saw it taken off, holds "
               "the profile's "
            << expectedBytes().size() << " bytes (unlock keys included) and level "
            << ExpectedLevel << ", and nothing else changed\n";
        out.flush();
    }

    // One station against four, flashing and applying, records in `db`.
    const auto sideBySide = [&](const QString &name, const QString &db) {
        const Run one = produce(dir.path(), ports.mid(0, 1), db);
        out << name << ", one station:   " << one.ms << " ms, exit " << one.exitCode << "\n";
        out.flush();
        const Run four = produce(dir.path(), ports, db);
        out << name << ", four stations: " << four.ms << " ms, exit " << four.exitCode << "\n";
        out << name << ", ratio four/one: "
            << QString::number(double(four.ms) / qMax<qint64>(1, one.ms), 'f', 3)
            << " (target at most 1.1)\n";
        out.flush();
        const bool ok = one.exitCode == 0 && four.exitCode == 0
                        && four.output.contains("total: 4 passed, 0 failed")
                        && one.output.contains("total: 1 passed, 0 failed");
        if (!ok)
            out << "a run did not pass every driver:\n" << one.output << four.output;
        return ok;
    };
    bool ok = sideBySide(QStringLiteral("SQLite"), dir.filePath("production.db"));

    PgCluster pg;
    pg.setDurable(true);
    QString error;
    if (pg.start(&error) && pg.createDatabase(QStringLiteral("production"), &error))
        ok = sideBySide(QStringLiteral("PostgreSQL"), pg.url(QStringLiteral("production"))) && ok;
    else
        out << "PostgreSQL: not measured: " << error << '\n';

    simulator.terminate();
    simulator.waitForFinished(3000);
    return ok ? 0 : 1;
}
