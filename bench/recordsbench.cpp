// The records database at a plant's scale, and what a record costs.
//
// First the commit of one record as a station makes it (SQLite in WAL mode
// with full sync; PostgreSQL on a throwaway server that syncs its commits),
// with one station writing and with four at once, each on its own
// connection and thread as the stations do: the time per record and how
// much longer a record takes with four stations than with one.
//
// Then a year of one plant (`--scale N` records, default 2,000,000: a
// driver every 10 s on one of four lines, 16 hours a day) made with SQL in an SQLite
// file and in a throwaway PostgreSQL database, read back by `nelo-cli
// records --csv`, `--json` and `--html` run as processes: for each the wall
// time, the peak resident memory of the process, and the ratio to the
// database's own export of the same rows (`sqlite3 -csv`, psql's `\copy`).
// NELO_CLI=/path/to/nelo-cli measures another build.

#include "production/recorddatabase.h"
#include "support/pgcluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const int RecordsPerStation = 200;

class Station : public QThread
{
public:
    Station(const DatabaseTarget &target, int index) : m_target(target), m_index(index) {}
    QString error;
    qint64 ms = 0;

protected:
    void run() override
    {
        ProductionDatabase db;
        qint64 runId = 0;
        RunInfo info;
        info.start = QDateTime::currentDateTime();
        info.stations = QStringList{QStringLiteral("S%1").arg(m_index)};
        if (!db.open(m_target, &error) || !db.beginRun(info, &runId, &error))
            return;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < RecordsPerStation; ++i) {
            DriverRecord r;
            r.recordId = ProductionDatabase::newRecordId();
            r.runId = runId;
            r.station = info.stations.first();
            r.time = QDateTime::currentDateTime();
            r.identification = QStringLiteral("%1-%2").arg(m_index).arg(i);
            r.identityKnown = true;
            r.result = RecordResult::Pass;
            bool seen = false;
            if (!db.identificationPassed(r.identification, &seen, &error)
                || !db.addRecord(r, &error))
                return;
        }
        ms = timer.elapsed();
    }

private:
    DatabaseTarget m_target;
    int m_index;
};

// Milliseconds per record with `stations` writing at once; -1 on a failure.
double perRecord(const DatabaseTarget &target, int stations, QString *error)
{
    std::vector<std::unique_ptr<Station>> all;
    for (int i = 0; i < stations; ++i)
        all.push_back(std::make_unique<Station>(target, i));
    for (auto &s : all)
        s->start();
    qint64 slowest = 0;
    for (auto &s : all) {
        s->wait();
        if (!s->error.isEmpty()) {
            *error = s->error;
            return -1;
        }
        slowest = std::max(slowest, s->ms);
    }
    return double(slowest) / RecordsPerStation;
}

void measure(QTextStream &out, const QString &name, const DatabaseTarget &one,
             const DatabaseTarget &four)
{
    QString error;
    const double single = perRecord(one, 1, &error);
    const double shared = single < 0 ? -1 : perRecord(four, 4, &error);
    if (shared < 0) {
        out << name << ": " << error << '\n';
        return;
    }
    out << QStringLiteral("%1: %2 ms per record with one station, %3 ms with four "
                          "(ratio %4)\n")
               .arg(name)
               .arg(single, 0, 'f', 2)
               .arg(shared, 0, 'f', 2)
               .arg(shared / single, 0, 'f', 2);
}

// --- A year of records -----------------------------------------------------

// The rows: a driver every 10 s, 16 hours a day, record i on line i % 4 (a
// run per line and day, a work order per week). About one in 29 fails, at steps of
// uneven frequency; one in 50 is a retest of the line's driver before it;
// one in 997 has no identity; one in 10007 is a duplicate.
QString recordColumns(const QString &i, const QString &timeUtc, const QString &timeLocal)
{
    return QStringLiteral(
               "'rec-' || %1, 1 + (%1 / 5760) * 4 + %1 % 4, 'Line ' || (1 + %1 % 4), "
               "%3, %2, 'R3C', '129', '4012345678901', "
               "CASE WHEN %1 % 997 = 0 THEN '' WHEN %1 % 50 = 7 THEN CAST(%1 - 4 AS TEXT) "
               "ELSE CAST(%1 AS TEXT) END, "
               "'2.7', '2.7', CASE WHEN %1 % 997 = 0 THEN 0 ELSE 1 END, "
               "CASE WHEN %1 % 29 = 0 THEN 'fail' ELSE 'pass' END, "
               "CASE WHEN %1 % 29 <> 0 THEN '' WHEN %1 % 7 < 4 THEN 'verify' "
               "WHEN %1 % 7 < 6 THEN 'apply' WHEN %1 % 3 = 0 THEN 'detect' ELSE 'download' END, "
               "CASE WHEN %1 % 29 = 0 THEN 'the driver did not keep the setting' ELSE '' END, "
               "9.5, CASE WHEN %1 % 10007 = 5 THEN 1 ELSE 0 END")
        .arg(i, timeUtc, timeLocal);
}

const char *const RecordList =
    "INSERT INTO records (record_id, run_id, station, time, time_utc, family, product_index, "
    "gtin, identification, firmware_version, firmware_file_version, identity_known, result, "
    "step, message, duration_s, duplicate) ";

// Seconds since the epoch of record i: 2026-01-01 06:00 UTC on, 16 hours a day.
const char *const Epoch = "(1767247200 + (%1 / 5760) * 86400 + (%1 % 5760) * 10)";

bool fill(ProductionDatabase &db, bool postgres, qint64 records, QString *error)
{
    // The runs through the program, the records through SQL.
    const qint64 days = records / 5760 + 1;
    RunInfo info;
    info.host = "line-pc";
    info.programVersion = "0.1.0";
    info.operatorName = "M. Rossi";
    info.profileFile = "configNELO_R3C.ini";
    info.stations = QStringList{"Line 1", "Line 2", "Line 3", "Line 4"};
    const DatabaseTarget target = db.target();
    for (qint64 day = 0; day < days; ++day) {
        for (int line = 0; line < 4; ++line) {
            info.start = QDateTime(QDate(2026, 1, 1).addDays(day), QTime(6, 0), Qt::UTC);
            info.workOrder = QStringLiteral("WO-%1").arg(1000 + day / 7);
            qint64 id = 0;
            if (!db.beginRun(info, &id, error))
                return false;
        }
    }
    const QString name = QStringLiteral("bench-fill");
    bool ok = false;
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(postgres ? "QPSQL" : "QSQLITE", name);
        if (postgres) {
            raw.setHostName(target.host);
            raw.setUserName(target.user);
            raw.setDatabaseName(target.databaseName);
        } else {
            raw.setDatabaseName(target.file);
        }
        QSqlQuery q(raw);
        const QString epoch = QString::fromLatin1(Epoch).arg("i");
        QString sql;
        if (postgres) {
            sql = QString::fromLatin1(RecordList) + QStringLiteral("SELECT ")
                  + recordColumns("i",
                                  QStringLiteral("to_char(to_timestamp(%1) AT TIME ZONE 'UTC', "
                                                 "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")
                                      .arg(epoch),
                                  QStringLiteral("to_char(to_timestamp(%1 + 3600) AT TIME ZONE "
                                                 "'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS') || '+01:00'")
                                      .arg(epoch))
                  + QStringLiteral(" FROM generate_series(0, %1) AS i").arg(records - 1);
        } else {
            sql = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < %1) ")
                      .arg(records - 1)
                  + QString::fromLatin1(RecordList) + QStringLiteral("SELECT ")
                  + recordColumns(
                      "i",
                      QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S.000Z', %1, 'unixepoch')").arg(epoch),
                      QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S', %1 + 3600, 'unixepoch') || "
                                     "'+01:00'")
                          .arg(epoch))
                  + QStringLiteral(" FROM n");
        }
        ok = raw.open() && q.exec(sql) && q.exec(postgres ? "ANALYZE" : "ANALYZE");
        if (!ok)
            *error = q.lastError().text() + raw.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

struct Measured
{
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
    double cpuSeconds = 0; // user and system: the wall time's share of a machine others share
    int status = -1;
};

// Runs a program with stdout into `out` and waits; its own peak resident memory.
Measured runProcess(const QStringList &command, const QString &out)
{
    Measured m;
    std::vector<QByteArray> args;
    for (const QString &a : command)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray outPath = QFile::encodeName(out);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return m;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return m;
    m.seconds = timer.nsecsElapsed() / 1e9;
    m.peakMb = usage.ru_maxrss / 1024.0; // kB on Linux
    m.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
                   + usage.ru_stime.tv_usec / 1e6;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.ok = m.status == 0;
    return m;
}

const char *const SameRows =
    "SELECT r.*, u.operator, u.work_order, u.firmware_checksum FROM records r "
    "JOIN runs u ON u.id = r.run_id ORDER BY r.time_utc, r.id";

// `ownExport` writes its CSV to stdout or, with ownOut /dev/null, to dir/own.csv itself.
void exports(QTextStream &out, const QString &name, const QString &dbArgument,
             const QStringList &ownExport, const QString &ownOut, const QString &dir)
{
    const QString cli = qEnvironmentVariableIsSet("NELO_CLI")
                            ? qEnvironmentVariable("NELO_CLI")
                            : QCoreApplication::applicationDirPath() + "/../apps/nelo-cli";
    const Measured own = runProcess(ownExport, ownOut);
    out << QStringLiteral("%1: the database's own export: %2 s (%3 s CPU), %4 MB peak (%5)\n")
               .arg(name)
               .arg(own.seconds, 0, 'f', 2)
               .arg(own.cpuSeconds, 0, 'f', 2)
               .arg(own.peakMb, 0, 'f', 1)
               .arg(ownExport.first());
    out.flush();
    const struct
    {
        const char *label;
        QStringList args;
        QString stdoutFile;
    } commands[] = {
        {"--csv", {"--csv", dir + "/out.csv"}, "/dev/null"},
        {"--json", {"--json"}, dir + "/out.json"},
        {"--html", {"--html", dir + "/out.html"}, "/dev/null"},
    };
    for (const auto &c : commands) {
        const Measured m = runProcess(QStringList{cli, "records", "--db", dbArgument} + c.args,
                                      c.stdoutFile);
        out << QStringLiteral("%1: records %2: %3 s (%7 s CPU), %4 MB peak, %5x of the "
                              "database's own export%6\n")
                   .arg(name, c.label)
                   .arg(m.seconds, 0, 'f', 2)
                   .arg(m.peakMb, 0, 'f', 1)
                   .arg(own.ok && own.seconds > 0 ? m.seconds / own.seconds : 0.0, 0, 'f', 2)
                   .arg(m.ok ? QString() : QStringLiteral(" (FAILED, exit %1)").arg(m.status))
                   .arg(m.cpuSeconds, 0, 'f', 2);
        out.flush();
    }
    QFile::remove(dir + "/out.csv");
    QFile::remove(dir + "/out.json");
    QFile::remove(dir + "/own.csv");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    qint64 scale = 2000000;
    const QStringList args = app.arguments().mid(1);
    const bool help = args == QStringList{"--help"} || args == QStringList{"-h"};
    bool ok = args.isEmpty();
    if (args.size() == 2 && args.first() == QLatin1String("--scale"))
        scale = args.at(1).toLongLong(&ok);
    if (help || !ok || scale < 1) {
        QTextStream(help ? stdout : stderr)
            << "Usage: nelo-bench-records [--scale RECORDS]\n"
               "Measures a record's cost to a station (SQLite and a throwaway PostgreSQL\n"
               "server), then makes RECORDS records (default 2000000, a plant's year) with\n"
               "SQL in both and runs nelo-cli records --csv, --json and --html on them: wall\n"
               "time, CPU time, peak memory and the ratio to the database's own export.\n"
               "Everything it writes goes into a temporary folder.\n";
        return help ? 0 : 2;
    }
    QTemporaryDir dir;
    QString error;

    DatabaseTarget one, four;
    parseDatabaseArgument(dir.filePath("one.db"), &one, &error);
    parseDatabaseArgument(dir.filePath("four.db"), &four, &error);
    out << RecordsPerStation << " records per station, each looked up and committed\n";
    measure(out, "SQLite", one, four);
    out.flush();

    out << scale << " records made with SQL, read back by nelo-cli records\n";
    out.flush();
    DatabaseTarget year;
    parseDatabaseArgument(dir.filePath("year.db"), &year, &error);
    {
        QElapsedTimer made;
        made.start();
        ProductionDatabase db;
        if (!db.open(year, &error) || !fill(db, false, scale, &error)) {
            out << "SQLite: not measured: " << error << '\n';
            return 1;
        }
        out << QStringLiteral("SQLite: made in %1 s, %2 MB\n")
                   .arg(made.elapsed() / 1000.0, 0, 'f', 1)
                   .arg(QFileInfo(year.file).size() / 1e6, 0, 'f', 0);
    }
    exports(out, "SQLite", year.file,
            {"sqlite3", "-csv", "-header", year.file, QString::fromLatin1(SameRows)},
            dir.filePath("own.csv"), dir.path());

    PgCluster pg;
    pg.setDurable(true);
    if (!pg.start(&error) || !pg.createDatabase("one", &error)
        || !pg.createDatabase("four", &error) || !pg.createDatabase("year", &error)) {
        out << "PostgreSQL: not measured: " << error << '\n';
        return 0;
    }
    parseDatabaseArgument(pg.url("one"), &one, &error);
    parseDatabaseArgument(pg.url("four"), &four, &error);
    measure(out, "PostgreSQL", one, four);
    out.flush();
    parseDatabaseArgument(pg.url("year"), &year, &error);
    {
        QElapsedTimer made;
        made.start();
        ProductionDatabase db;
        if (!db.open(year, &error) || !fill(db, true, scale, &error)) {
            out << "PostgreSQL: not measured: " << error << '\n';
            return 1;
        }
        out << QStringLiteral("PostgreSQL: made in %1 s\n").arg(made.elapsed() / 1000.0, 0, 'f', 1);
    }
    exports(out, "PostgreSQL", pg.url("year"),
            {"psql", "-q", "-h", pg.socketDirectory(), "-U", PgCluster::user(), "-d", "year", "-c",
             QStringLiteral("\\copy (%1) to '%2' with csv header")
                 .arg(QString::fromLatin1(SameRows), dir.filePath("own.csv"))},
            "/dev/null", dir.path());
    return 0;
}
