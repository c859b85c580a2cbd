// Measures a line that outlives its database: four stations of `nelo-cli
// produce`, each on a nelo-simpty of its own, record into a throwaway
// PostgreSQL server for a fixed time while the benchmark plays the operator
// (a driver off when its station shows the result, the next on when it
// waits, by SIGUSR1 to that station's simulator). Three runs of the same
// length: the server up throughout; the server stopped for 60 s in the
// middle; a primary with a streaming standby, the primary stopped in the
// middle and the standby promoted 10 s later, the line's URL naming both.
// Each run ends with Ctrl-C (SIGINT). Prints per run: drivers programmed,
// records in the CSV log, records in the database after the run, drivers
// stored twice, runs left without an end, the longest gap between two
// drivers of a station, and the drivers per minute against the run without
// an outage. Everything it writes goes into a temporary folder.

#include "simptyprocess.h"
#include "production/recorddatabase.h"
#include "support/pgcluster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Stations = 4;
constexpr qint64 RunMs = 180000;
constexpr qint64 OutageFromMs = 50000;
constexpr qint64 OutageMs = 60000;
constexpr qint64 PromoteAfterMs = 10000;

QString cliPath()
{
    const QByteArray other = qgetenv("NELO_CLI");
    return other.isEmpty() ? QCoreApplication::applicationDirPath() + "/../apps/nelo-cli"
                           : QString::fromLocal8Bit(other);
}

struct Figures
{
    int exitCode = -1;
    int programmed = 0; // passed or failed, as the stations showed them
    int logged = 0;     // rows in the CSV log
    int stored = 0;     // records in the database
    int twice = 0;      // drivers (station and start time) stored more than once
    int unended = 0;    // run rows without an end
    qint64 longestGapMs = 0;
    double perMinute = 0;
    QByteArray output;
};

// One run of RunMs against `db`; `at(ms)` is called as time goes by, for the
// server's outage.
Figures runLine(const QString &dir, const QString &name, const QString &db,
                const std::function<void(qint64)> &at)
{
    Figures f;
    std::vector<std::unique_ptr<QProcess>> simulators;
    QStringList args{"produce", "--profile", "configNELO_R1D.ini", "--log", name + ".csv",
                     "--db", db};
    for (int i = 0; i < Stations; ++i) {
        simulators.push_back(std::make_unique<QProcess>());
        const QString port = startSimPty(*simulators.back(), {"--family", "r1c"});
        if (port.isEmpty())
            return f;
        args << "--port" << QStringLiteral("S%1=%2").arg(i).arg(port);
    }
    QProcess cli;
    cli.setWorkingDirectory(dir);
    cli.setProgram(cliPath());
    cli.setArguments(args);
    cli.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    cli.start();
    QVector<bool> plugged(Stations, true);
    QVector<qint64> lastDriver(Stations, -1);
    bool interrupted = false;
    while (cli.state() != QProcess::NotRunning || cli.canReadLine()) {
        at(clock.elapsed());
        if (!interrupted && clock.elapsed() >= RunMs) {
            ::kill(pid_t(cli.processId()), SIGINT);
            interrupted = true;
        }
        if (!cli.canReadLine())
            cli.waitForReadyRead(100);
        while (cli.canReadLine()) {
            const QByteArray raw = cli.readLine();
            f.output += raw;
            const QString line = QString::fromUtf8(raw).trimmed();
            for (int i = 0; i < Stations; ++i) {
                const QString prefix = QStringLiteral("station S%1: ").arg(i);
                if (!line.startsWith(prefix))
                    continue;
                const QString what = line.mid(prefix.size());
                const bool result = what.endsWith(" - remove the driver");
                const bool waiting = what == "waiting for a driver"
                                     || what.endsWith(" - put the next driver on");
                if (what == "detecting the driver") {
                    const qint64 now = clock.elapsed();
                    if (lastDriver[i] >= 0)
                        f.longestGapMs = qMax(f.longestGapMs, now - lastDriver[i]);
                    lastDriver[i] = now;
                }
                if (result && (what.startsWith("PASS") || what.startsWith("DUP")
                               || what.startsWith("FAIL")))
                    ++f.programmed;
                if ((result && plugged[i]) || (waiting && !plugged[i] && !interrupted)) {
                    ::kill(pid_t(simulators.at(i)->processId()), SIGUSR1);
                    plugged[i] = !plugged[i];
                }
            }
        }
    }
    cli.waitForFinished(120000);
    f.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    f.perMinute = f.programmed * 60000.0 / RunMs;
    for (auto &s : simulators) {
        s->terminate();
        s->waitForFinished(3000);
    }
    QFile log(dir + "/" + name + ".csv");
    if (log.open(QIODevice::ReadOnly))
        f.logged = qMax(0, QString::fromUtf8(log.readAll()).count('\n') - 1);
    return f;
}

// What the database holds after the run.
void count(const QString &url, Figures *f)
{
    DatabaseTarget target;
    QString error;
    ProductionDatabase db;
    QVector<DriverRecord> records;
    if (!parseDatabaseArgument(url, &target, &error) || !db.openForReading(target, &error)
        || !db.records(RecordFilter(), &records, &error)) {
        QTextStream(stdout) << "cannot read " << url << ": " << error << '\n';
        return;
    }
    f->stored = records.size();
    QSet<QString> seen;
    QVector<qint64> runIds;
    for (const DriverRecord &r : records) {
        const QString key = r.station + '|' + r.time.toString(Qt::ISODateWithMs);
        if (seen.contains(key))
            ++f->twice;
        seen.insert(key);
        if (!runIds.contains(r.runId))
            runIds.append(r.runId);
    }
    QVector<StoredRun> runs;
    db.runs(runIds, &runs, &error);
    for (const StoredRun &run : runs)
        f->unended += run.end.isValid() ? 0 : 1;
}

void print(QTextStream &out, const QString &title, const Figures &f, double baseline)
{
    out << title << ":\n"
        << "  exit status                    " << f.exitCode << '\n'
        << "  drivers programmed             " << f.programmed << '\n'
        << "  records in the CSV log         " << f.logged << '\n'
        << "  records in the database        " << f.stored << " (lost: "
        << qMax(0, f.logged - f.stored) << ")\n"
        << "  drivers stored twice           " << f.twice << '\n'
        << "  runs without an end            " << f.unended << '\n'
        << "  longest gap between drivers    "
        << QString::number(f.longestGapMs / 1000.0, 'f', 1) << " s\n"
        << "  drivers per minute             " << QString::number(f.perMinute, 'f', 2);
    if (baseline > 0)
        out << " (" << QString::number(f.perMinute / baseline, 'f', 3)
            << " of the run without an outage; target at least 0.95)";
    out << '\n';
    out.flush();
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
            << (help ? "" : "nelo-bench-outage: takes no arguments\n")
            << "Usage: nelo-bench-outage [--help]\n"
               "Four stations against nelo-simpty and a throwaway PostgreSQL server, three\n"
               "runs of 3 minutes: the server up; stopped for 60 s mid-run; a failover to a\n"
               "promoted standby mid-run. Prints drivers, records in the logs and in the\n"
               "database, records stored twice, the longest gap and drivers per minute.\n"
               "  NELO_CLI   the nelo-cli to measure (default: the one of this build)\n"
               "  --help     show this text\n";
        return help ? 0 : 2;
    }
    QTemporaryDir dir;
    QFile profile(dir.filePath("configNELO_R1D.ini"));
    if (!dir.isValid() || !profile.open(QIODevice::WriteOnly)
        || profile.write("[General]\nDALIBusPower=1\nCurrentProgrammingValue=1400\n"
                         "OTPTriggerPoint=95\nCurrentDimLevel=200\nNTCType=1\n")
               <= 0) {
        out << "cannot write the benchmark's files\n";
        return 1;
    }
    profile.close();
    PgCluster primary;
    primary.setDurable(true);
    QString error;
    if (!primary.start(&error) || !primary.createDatabase("baseline", &error)
        || !primary.createDatabase("outage", &error)
        || !primary.createDatabase("failover", &error)) {
        out << "no PostgreSQL server: " << error << '\n';
        return 1;
    }
    bool ok = true;
    const auto check = [&ok](const Figures &f) {
        ok = ok && f.exitCode == 0 && f.logged == f.stored && f.twice == 0 && f.unended == 0;
    };

    Figures baseline = runLine(dir.path(), "baseline", primary.url("baseline"), [](qint64) {});
    count(primary.url("baseline"), &baseline);
    print(out, "without an outage", baseline, 0);
    check(baseline);

    bool down = false, up = false;
    Figures outage = runLine(dir.path(), "outage", primary.url("outage"), [&](qint64 ms) {
        if (!down && ms >= OutageFromMs) {
            down = primary.stop();
        } else if (down && !up && ms >= OutageFromMs + OutageMs) {
            QString why;
            up = primary.start(&why);
        }
    });
    count(primary.url("outage"), &outage);
    print(out, "the server stopped for 60 s", outage, baseline.perMinute);
    check(outage);

    PgCluster standby;
    standby.setStandbyOf(&primary);
    if (!standby.start(&error)) {
        out << "no standby: " << error << '\n';
        return 1;
    }
    const QString both =
        QStringLiteral("postgresql://%1@%2,%3/failover?target_session_attrs=read-write")
            .arg(PgCluster::user(), QUrl::toPercentEncoding(primary.socketDirectory()),
                 QUrl::toPercentEncoding(standby.socketDirectory()));
    bool stopped = false, promoted = false;
    Figures failover = runLine(dir.path(), "failover", both, [&](qint64 ms) {
        if (!stopped && ms >= OutageFromMs) {
            stopped = primary.stop();
        } else if (stopped && !promoted && ms >= OutageFromMs + PromoteAfterMs) {
            QString why;
            promoted = standby.promote(&why);
        }
    });
    count(standby.url("failover"), &failover);
    print(out, "a failover to the promoted standby", failover, baseline.perMinute);
    check(failover);
    if (!ok)
        out << "a target was missed; the runs' output:\n"
            << outage.output.right(4000) << failover.output.right(4000);
    return ok ? 0 : 1;
}
